// Appending a record with one write and FlushFileBuffers; see append_file.h.
#include <windows.h>

#include <string>

#include "common/append_file.h"
#include "common/paths.h"
#include "common/win_handle.h"
#include "common/win_text.h"

namespace trellan {
namespace {

Status failure(const std::filesystem::path& path, const std::string& reason)
{
    return Status::failure("Cannot append to \"" + utf8_from_path(path) + "\": " + reason);
}

} // namespace

Status append_record(const std::filesystem::path& path, std::string_view first,
                     std::string_view record, std::string_view after_torn)
{
    // A link or junction is not followed: the journal belongs in the
    // configuration.
    WinHandle file(::CreateFileW(path.c_str(), FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                                 FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid())
        return failure(path, win_error_text(::GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info))
        return failure(path, win_error_text(::GetLastError()));
    if (::GetFileType(file.get()) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return failure(path, "not a regular file");
    // Windows refuses to open a read-only file for writing; a system that
    // lets its administrator do so anyway must not change the journal.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return failure(path, win_error_text(ERROR_ACCESS_DENIED));

    const ULONGLONG size = (ULONGLONG{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    std::string out;
    if (size == 0) {
        out = first;
    } else {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(size - 1);
        char last = '\n';
        DWORD got = 0;
        if (!::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) ||
            !::ReadFile(file.get(), &last, 1, &got, nullptr) || got != 1)
            return failure(path, win_error_text(::GetLastError()));
        if (last != '\n')
            out = after_torn;
    }
    out += record;

    DWORD written = 0;
    if (!::WriteFile(file.get(), out.data(), static_cast<DWORD>(out.size()), &written, nullptr))
        return failure(path, win_error_text(::GetLastError()));
    if (written != out.size())
        return failure(path, win_error_text(ERROR_DISK_FULL));
    if (!::FlushFileBuffers(file.get()))
        return failure(path, win_error_text(::GetLastError()));
    return {};
}

} // namespace trellan
