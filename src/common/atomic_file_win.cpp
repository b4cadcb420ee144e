// Atomic replacement of files, and whole-file reads with a size bound, with
// the Win32 file functions; see atomic_file.h. Names are UTF-16 at every call.
#include "common/atomic_file.h"

// clang-format off
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
// clang-format on

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "common/paths.h"
#include "common/win_handle.h"
#include "common/win_text.h"

namespace trellan {
namespace {

std::string describe(const std::string& what, const std::filesystem::path& path,
                     const std::string& reason)
{
    return what + " \"" + utf8_from_path(path) + "\": " + reason;
}

std::string errno_reason(int err)
{
    return std::strerror(err);
}

// Closes the descriptor and removes the temporary file unless released.
class TempFile {
public:
    TempFile(int fd, std::wstring name) : fd_(fd), name_(std::move(name)) {}
    ~TempFile()
    {
        if (fd_ >= 0)
            ::_close(fd_);
        if (!name_.empty())
            ::DeleteFileW(name_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    const std::wstring& name() const { return name_; }
    int close()
    {
        const int rc = ::_close(fd_);
        fd_ = -1;
        return rc;
    }
    void release() { name_.clear(); }

private:
    int fd_;
    std::wstring name_;
};

DWORD attributes_of(const std::filesystem::path& path)
{
    return ::GetFileAttributesW(win_path(path).c_str());
}

std::string link_refused(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    return "Cannot write \"" + utf8_from_path(path) + "\": \"" + utf8_from_path(folder) +
           "\" is a link, not a folder of the configuration";
}

// A temporary file of a save: `prefix` and eight hexadecimal digits, a
// plain file.
bool is_leftover(const WIN32_FIND_DATAW& entry, const std::wstring& prefix)
{
    const std::wstring name = entry.cFileName;
    return name.size() == prefix.size() + 8 && name.compare(0, prefix.size(), prefix) == 0 &&
           !(entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
           name.find_first_not_of(L"0123456789abcdef", prefix.size()) == std::wstring::npos;
}

// Removes the temporary files that killed saves left in `folder`: `prefix`
// and eight hexadecimal digits. A running save keeps its temporary file open
// without sharing deletion, so the removal fails for it and it stays.
void remove_leftovers(const std::filesystem::path& folder, const std::wstring& prefix)
{
    WIN32_FIND_DATAW entry{};
    const std::wstring pattern = win_path(folder / (prefix + L"*"));
    HANDLE find = ::FindFirstFileW(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (is_leftover(entry, prefix))
            ::DeleteFileW(win_path(folder / entry.cFileName).c_str());
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
}

std::wstring temp_prefix(const std::filesystem::path& path)
{
    return L"." + path.filename().wstring() + L".tmp-";
}

} // namespace

bool has_save_leftovers(const std::filesystem::path& path)
{
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(L".");
    const std::wstring prefix = temp_prefix(path);
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileW(win_path(folder / (prefix + L"*")).c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    do
        found = is_leftover(entry, prefix);
    while (!found && ::FindNextFileW(find, &entry));
    ::FindClose(find);
    return found;
}

Status save_file_atomic(const std::filesystem::path& path, std::string_view data,
                        const WriteFn& write_fn, int real_folders)
{
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(L".");

    // The last `real_folders` folders must be folders of their own, no
    // symbolic link or junction, and they stay open without sharing deletion
    // until the save is done: none of them can be renamed away or replaced by
    // a link while the file is written.
    std::vector<std::filesystem::path> chain;
    std::filesystem::path base = folder;
    for (int i = 0; i < real_folders && base.has_filename(); ++i) {
        chain.insert(chain.begin(), base);
        base = base.parent_path();
    }
    std::vector<WinHandle> held;
    for (const std::filesystem::path& step : chain) {
        WinHandle dir(
            ::CreateFileW(win_path(step).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!dir.valid()) {
            // Worded as the C runtime words a missing folder, as every other
            // save failure for one is.
            const DWORD error = ::GetLastError();
            const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
            return Status::failure(describe(
                "Cannot write", path, missing ? errno_reason(ENOENT) : win_error_text(error)));
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(dir.get(), &info))
            return Status::failure(
                describe("Cannot write", path, win_error_text(::GetLastError())));
        // The handle's attributes name a reparse point on Windows; Wine
        // tells it only by the name's attributes. Either one refuses.
        const DWORD named = attributes_of(step);
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            (named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_REPARSE_POINT)))
            return Status::failure(link_refused(path, step));
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return Status::failure(describe("Cannot write", path, errno_reason(ENOTDIR)));
        held.push_back(std::move(dir));
    }

    const DWORD old = attributes_of(path);
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY))
        return Status::failure(describe("Cannot write", path, errno_reason(EISDIR)));
    // Someone marked the file read-only: it is not ours to replace. (Windows
    // refuses the replace itself too, but not every Windows-like system does.)
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY))
        return Status::failure(
            describe("Cannot replace", path, win_error_text(ERROR_ACCESS_DENIED)));

    const std::wstring prefix = temp_prefix(path);
    remove_leftovers(folder, prefix);

    // A fresh name beside the target, created exclusively. The C runtime
    // opens it without sharing deletion: a save running beside this one
    // cannot take it for a leftover while it is written.
    std::random_device random;
    int fd = -1;
    std::wstring temp_name;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        wchar_t suffix[16];
        ::swprintf(suffix, 16, L"%08x", static_cast<unsigned>(random()));
        temp_name = win_path(folder / (prefix + suffix));
        fd = ::_wopen(temp_name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST)
            return Status::failure(describe("Cannot write", path, errno_reason(errno)));
    }
    if (fd < 0)
        return Status::failure(describe("Cannot write", path, errno_reason(EEXIST)));
    TempFile temp(fd, temp_name);

    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t chunk = std::min<std::size_t>(data.size() - done, 1u << 30);
        const ssize_t n = write_fn ? write_fn(fd, data.data() + done, chunk)
                                   : ::_write(fd, data.data() + done, static_cast<unsigned>(chunk));
        if (n < 0)
            return Status::failure(describe("Cannot write", path, errno_reason(errno)));
        if (n == 0)
            return Status::failure(describe("Cannot write", path, errno_reason(EIO)));
        done += static_cast<std::size_t>(n);
    }
    // _commit is FlushFileBuffers on the file's handle.
    if (::_commit(fd) != 0)
        return Status::failure(describe("Cannot write", path, errno_reason(errno)));
    if (temp.close() != 0)
        return Status::failure(describe("Cannot write", path, errno_reason(errno)));
    // Replaces the target in one step and returns only once the change is
    // on disk; a read-only or locked target refuses and stays as it was.
    if (!::MoveFileExW(temp.name().c_str(), win_path(path).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Status::failure(describe("Cannot replace", path, win_error_text(::GetLastError())));
    temp.release();
    return {};
}

Status create_folder(const std::filesystem::path& path)
{
    if (!::CreateDirectoryW(win_path(path).c_str(), nullptr))
        return Status::failure(win_error_text(::GetLastError()));
    return {};
}

Status create_folder_inside(const std::filesystem::path& parent, const std::filesystem::path& name)
{
    // The parent stays open without sharing deletion while the folder is
    // made, so it cannot be swapped for a link meanwhile.
    const WinHandle dir(
        ::CreateFileW(win_path(parent).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!dir.valid())
        return Status::failure(win_error_text(::GetLastError()));
    if (is_link(parent))
        return Status::failure(win_error_text(ERROR_CANT_ACCESS_FILE));
    return create_folder(parent / name);
}

Status rename_inside(const std::filesystem::path& parent, const std::filesystem::path& from,
                     const std::filesystem::path& to)
{
    // As create_folder_inside: the parent is held open, so it cannot be
    // swapped for a link meanwhile. Without MOVEFILE_REPLACE_EXISTING nothing
    // there is replaced.
    const WinHandle dir(
        ::CreateFileW(win_path(parent).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!dir.valid())
        return Status::failure(win_error_text(::GetLastError()));
    if (is_link(parent))
        return Status::failure(win_error_text(ERROR_CANT_ACCESS_FILE));
    if (!::MoveFileExW(win_path(parent / from).c_str(), win_path(parent / to).c_str(), 0))
        return Status::failure(win_error_text(::GetLastError()));
    return {};
}

std::filesystem::path entry_spelling(const std::filesystem::path& path)
{
    WIN32_FIND_DATAW found{};
    const HANDLE find = ::FindFirstFileExW(win_path(path).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return path.filename();
    ::FindClose(find);
    return std::filesystem::path(found.cFileName);
}

bool is_link(const std::filesystem::path& path)
{
    const DWORD attributes = attributes_of(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::vector<FolderEntry> list_folder(const std::filesystem::path& folder)
{
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = win_path(folder / L"*");
    HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        FolderEntry entry;
        entry.name = name;
        entry.link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.regular_file = !entry.folder && !(found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return entries;
}

bool is_folder(const std::filesystem::path& path)
{
    const DWORD attributes = attributes_of(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_real_folder(const std::filesystem::path& path)
{
    const DWORD attributes = attributes_of(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {

std::filesystem::path name_beside(const std::filesystem::path& path, std::string_view suffix, int n)
{
    std::filesystem::path candidate = path;
    candidate += to_utf16(suffix) + (n == 1 ? std::wstring() : L"-" + std::to_wstring(n));
    return candidate;
}

} // namespace

std::filesystem::path free_name_beside(const std::filesystem::path& path, std::string_view suffix)
{
    for (int n = 1;; ++n) {
        std::filesystem::path candidate = name_beside(path, suffix, n);
        if (attributes_of(candidate) == INVALID_FILE_ATTRIBUTES &&
            (::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND))
            return candidate;
    }
}

Result<std::filesystem::path> keep_beside(const std::filesystem::path& path,
                                          std::string_view suffix)
{
    for (int n = 1; n <= 1000; ++n) {
        std::filesystem::path kept = name_beside(path, suffix, n);
        // Fails rather than replace an existing file.
        if (::CopyFileW(win_path(path).c_str(), win_path(kept).c_str(), TRUE))
            return kept;
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            continue;
        if (error == ERROR_FILE_NOT_FOUND)
            return std::filesystem::path();
        return Error{describe("Cannot keep", path, win_error_text(error))};
    }
    return Error{describe("Cannot keep", path, errno_reason(EEXIST))};
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_size)
{
    // Opening never waits on a pipe's writer or a device: only a file on a
    // disk is read; anything else counts as unreadable.
    const WinHandle file(::CreateFileW(win_path(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        const DWORD attributes = attributes_of(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return Error{describe("Cannot read", path, errno_reason(EISDIR))};
        return Error{describe("Cannot open", path, win_error_text(error))};
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return Error{describe("Cannot read", path, errno_reason(EINVAL))};
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size))
        return Error{describe("Cannot read", path, win_error_text(::GetLastError()))};
    if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > max_size)
        return Error{describe("Cannot read", path, errno_reason(EFBIG))};

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr))
            return Error{describe("Cannot read", path, win_error_text(::GetLastError()))};
        if (n == 0)
            break;
        if (bytes.size() + n > max_size)
            return Error{describe("Cannot read", path, errno_reason(EFBIG))};
        bytes.append(buffer, n);
    }
    return bytes;
}

bool is_regular_file(const std::filesystem::path& path)
{
    // Asked of the opened object, not of the name: "NUL" or "COM1" in any
    // folder is a device whatever its attributes say. No access is asked for,
    // so the open never waits and never needs a right.
    const DWORD attributes = attributes_of(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const WinHandle file(::CreateFileW(win_path(path).c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() && ::GetFileType(file.get()) == FILE_TYPE_DISK;
}

bool is_readable_file(const std::filesystem::path& path)
{
    if (!trellan::is_regular_file(path))
        return false;
    const WinHandle file(::CreateFileW(win_path(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid();
}

} // namespace trellan
