// Locks between processes on Windows: LockFileEx on a regular file. See
// file_lock.h. The byte locked lies far past the end of the file, so the
// file's text, which names the holder, stays readable by another copy.
#include <windows.h>

#include "common/paths.h"
#include "common/win_handle.h"
#include "common/win_text.h"
#include "platform/file_lock.h"

namespace trellan {

struct FileLock::Impl {
    WinHandle file;
};

FileLock::FileLock() = default;
FileLock::FileLock(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FileLock::~FileLock() = default;
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;

bool FileLock::held() const
{
    return impl_ && impl_->file.valid();
}

int FileLock::native_descriptor() const
{
    return -1;
}

namespace {

constexpr DWORD holder_limit = 4096;
// The locked byte: at 2^62, past any file this program writes.
constexpr DWORD lock_offset_high = 0x40000000;

LockAttempt refused(std::string reason, LockPathKind found = LockPathKind::regular)
{
    LockAttempt attempt;
    attempt.kind = LockAttempt::Kind::refused;
    attempt.reason = std::move(reason);
    attempt.found = found;
    return attempt;
}

LockPathKind kind_of_attributes(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return LockPathKind::link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return LockPathKind::folder;
    return LockPathKind::regular;
}

std::string read_holder(HANDLE file)
{
    std::string text(holder_limit, '\0');
    OVERLAPPED at{};
    DWORD n = 0;
    if (!::ReadFile(file, text.data(), holder_limit, &n, &at))
        n = 0;
    text.resize(n);
    return text;
}

} // namespace

LockAttempt try_lock_file(const std::string& path, std::string_view holder_text)
{
    const std::wstring name = win_path(path_from_utf8(path));
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (const LockPathKind kind = kind_of_attributes(attributes); kind != LockPathKind::regular)
            return refused({}, kind);
    }
    // A reparse point is opened as itself, never followed; a device name is
    // found by its file type before anything is read or written.
    WinHandle file(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr));
    if (!file.valid())
        return refused(win_error_text(::GetLastError()));
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return refused({}, LockPathKind::device);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info))
        return refused(win_error_text(::GetLastError()));
    if (const LockPathKind kind = kind_of_attributes(info.dwFileAttributes);
        kind != LockPathKind::regular)
        return refused({}, kind);

    LockAttempt attempt;
    OVERLAPPED at{};
    at.OffsetHigh = lock_offset_high;
    if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &at)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
            return refused(win_error_text(error));
        attempt.kind = LockAttempt::Kind::busy;
        attempt.holder = read_holder(file.get());
        return attempt;
    }
    // The holder's name, for another copy's message; the lock does not
    // depend on it being written.
    LARGE_INTEGER zero{};
    if (::SetFilePointerEx(file.get(), zero, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.get())) {
        const std::string_view text = holder_text.substr(0, holder_limit);
        DWORD written = 0;
        OVERLAPPED start{};
        ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, &start);
    }
    attempt.kind = LockAttempt::Kind::taken;
    auto impl = std::make_unique<FileLock::Impl>();
    impl->file = std::move(file);
    attempt.lock = FileLock(std::move(impl));
    return attempt;
}

std::string lock_holder_text(const std::string& path)
{
    const std::wstring name = win_path(path_from_utf8(path));
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        kind_of_attributes(attributes) != LockPathKind::regular)
        return {};
    const WinHandle file(::CreateFileW(
        name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK)
        return {};
    return read_holder(file.get());
}

} // namespace trellan
