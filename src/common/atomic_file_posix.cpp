// Atomic replacement of files, and whole-file reads with a size bound.
#include "common/atomic_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "common/unique_fd.h"

namespace trellan {
namespace {

std::string describe(const std::string& what, const std::filesystem::path& path, int err)
{
    return what + " \"" + path.string() + "\": " + std::strerror(err);
}

std::string too_large(const std::filesystem::path& path, std::size_t max_size)
{
    return "Cannot read \"" + path.string() + "\": the file is larger than " +
           std::to_string(max_size) + " bytes";
}

std::string link_refused(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    return "Cannot write \"" + path.string() + "\": \"" + folder.string() +
           "\" is a link, not a folder of the configuration";
}

// Closes the descriptor and removes the temporary file unless kept. The file
// is named relative to the folder it was made in.
class TempFile {
public:
    TempFile(int dir_fd, UniqueFd fd, std::string name)
        : dir_fd_(dir_fd), fd_(std::move(fd)), name_(std::move(name))
    {
    }
    ~TempFile()
    {
        fd_.reset();
        if (!name_.empty())
            ::unlinkat(dir_fd_, name_.c_str(), 0);
    }
    TempFile(TempFile&& other) noexcept
        : dir_fd_(other.dir_fd_), fd_(std::move(other.fd_)), name_(std::exchange(other.name_, {}))
    {
    }
    TempFile& operator=(TempFile&&) = delete;

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }
    // The file has been renamed into place: it stays.
    void keep() { name_.clear(); }

private:
    int dir_fd_;
    UniqueFd fd_;
    std::string name_;
};

mode_t default_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool in_group(gid_t gid)
{
    if (gid == ::getegid())
        return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// Whether the file's own permission bits let this program write it. Root
// passes every bit check of the system, so for root a file is read-only
// when nobody may write it: a file somebody marked read-only is kept from
// root too.
bool bits_allow_writing(const struct stat& st)
{
    const uid_t uid = ::geteuid();
    if (uid == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (st.st_uid == uid)
        return (st.st_mode & S_IWUSR) != 0;
    if (in_group(st.st_gid))
        return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

// The temporary files of saves of `name`: "." name ".tmp-" and six letters or
// digits.
std::string temp_prefix(const std::string& name)
{
    std::string prefix = ".";
    prefix.append(name).append(".tmp-");
    return prefix;
}
constexpr std::size_t temp_tag_length = 6;

bool is_temp_of(const std::string& entry, const std::string& prefix)
{
    if (entry.size() != prefix.size() + temp_tag_length || entry.compare(0, prefix.size(), prefix))
        return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the temporary files that killed saves of `name` left in the folder.
// A running save holds a lock on its temporary file; a dead one holds
// nothing any more, so only files whose lock can be taken are removed.
void remove_leftovers(int dir_fd, const std::string& name)
{
    const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0)
        return;
    DIR* dir = ::fdopendir(list_fd);
    if (!dir) {
        ::close(list_fd);
        return;
    }
    const std::string prefix = temp_prefix(name);
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir))
        if (is_temp_of(entry->d_name, prefix))
            found.emplace_back(entry->d_name);
    ::closedir(dir);

    for (const std::string& entry : found) {
        const UniqueFd fd(
            ::openat(dir_fd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the file that was locked, not one a new save put there since.
        if (::fstatat(dir_fd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlinkat(dir_fd, entry.c_str(), 0);
    }
}

// A new temporary file for `name`, created exclusively inside the folder and
// locked for the time of the save.
Result<TempFile> make_temp(int dir_fd, const std::string& name, const std::filesystem::path& path)
{
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp_name = temp_prefix(name);
        for (std::size_t i = 0; i < temp_tag_length; ++i)
            temp_name.push_back(letters[pick(random)]);
        UniqueFd fd(::openat(dir_fd, temp_name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return Error{describe("Cannot write", path, errno)};
        }
        // Between the creation and the lock another save may have taken the
        // file for a leftover and removed it: then this one starts afresh.
        ::flock(fd.get(), LOCK_EX);
        struct stat st {};
        if (::fstat(fd.get(), &st) == 0 && st.st_nlink == 0)
            continue;
        return TempFile(dir_fd, std::move(fd), std::move(temp_name));
    }
    return Error{describe("Cannot write", path, EEXIST)};
}

} // namespace

bool has_save_leftovers(const std::filesystem::path& path)
{
    const std::string prefix = temp_prefix(path.filename().string());
    for (const FolderEntry& entry : list_folder(path.parent_path()))
        if (!entry.link && entry.regular_file && is_temp_of(entry.name.string(), prefix))
            return true;
    return false;
}

Status save_file_atomic(const std::filesystem::path& path, std::string_view data,
                        const WriteFn& write_fn, int real_folders)
{
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string name = path.filename().string();

    // The folder is opened once, from a base that may hold links, through
    // the `real_folders` last folders, none of which may be one. Everything
    // after that happens inside the opened folder.
    std::vector<std::filesystem::path> inner;
    std::filesystem::path base = folder;
    for (int i = 0; i < real_folders && base.has_filename(); ++i) {
        inner.insert(inner.begin(), base.filename());
        base = base.has_parent_path() ? base.parent_path() : std::filesystem::path(".");
    }
    UniqueFd dir(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return Status::failure(describe("Cannot write", path, errno));
    std::filesystem::path reached = base;
    for (const std::filesystem::path& step : inner) {
        reached /= step;
        UniqueFd next(
            ::openat(dir.get(), step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            const int err = errno;
            struct stat st {};
            if (::fstatat(dir.get(), step.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                return Status::failure(link_refused(path, reached));
            return Status::failure(describe("Cannot write", path, err));
        }
        dir = std::move(next);
    }

    struct stat old_stat {};
    if (::fstatat(dir.get(), name.c_str(), &old_stat, 0) == 0 && S_ISDIR(old_stat.st_mode))
        return Status::failure(describe("Cannot write", path, EISDIR));
    // Keep the permission bits (0777) of a regular file being replaced.
    // The rename replaces a link or a device itself, never what it points at,
    // so their modes (0666 of /dev/null, a linked program's set-user-ID bit)
    // say nothing about the new file, which then gets the usual mode; and
    // the special bits are never carried over to a data file.
    mode_t mode = default_mode();
    if (::fstatat(dir.get(), name.c_str(), &old_stat, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old_stat.st_mode)) {
        // The folder may let us replace it, but somebody made the file
        // read-only (or it is another user's): it is not ours to replace.
        if (!bits_allow_writing(old_stat))
            return Status::failure(describe("Cannot replace", path, EACCES));
        mode = old_stat.st_mode & 0777;
    }

    remove_leftovers(dir.get(), name);
    auto made = make_temp(dir.get(), name, path);
    if (!made)
        return made.status();
    TempFile& temp = *made;

    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write_fn ? write_fn(temp.fd(), data.data() + done, data.size() - done)
                                   : ::write(temp.fd(), data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Status::failure(describe("Cannot write", path, errno));
        }
        if (n == 0)
            return Status::failure(describe("Cannot write", path, EIO));
        done += static_cast<std::size_t>(n);
    }
    if (::fchmod(temp.fd(), mode) != 0 || ::fsync(temp.fd()) != 0)
        return Status::failure(describe("Cannot write", path, errno));
    // The file stays open, and so locked, until it has its final name: a
    // save running beside this one must not take it for a leftover.
    if (::renameat(dir.get(), temp.name().c_str(), dir.get(), name.c_str()) != 0)
        return Status::failure(describe("Cannot replace", path, errno));
    temp.keep();

    // Make the rename itself durable; a failure here leaves the new file in place.
    ::fsync(dir.get());
    return {};
}

Status create_folder(const std::filesystem::path& path)
{
    if (::mkdir(path.c_str(), 0777) != 0)
        return Status::failure(std::strerror(errno));
    return {};
}

Status create_folder_inside(const std::filesystem::path& parent, const std::filesystem::path& name)
{
    const UniqueFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid() || ::mkdirat(dir.get(), name.c_str(), 0777) != 0)
        return Status::failure(std::strerror(errno));
    return {};
}

Status rename_inside(const std::filesystem::path& parent, const std::filesystem::path& from,
                     const std::filesystem::path& to)
{
    const UniqueFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid() ||
        ::renameat2(dir.get(), from.c_str(), dir.get(), to.c_str(), RENAME_NOREPLACE) != 0)
        return Status::failure(std::strerror(errno));
    return {};
}

std::filesystem::path entry_spelling(const std::filesystem::path& path)
{
    return path.filename();
}

bool is_link(const std::filesystem::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::vector<FolderEntry> list_folder(const std::filesystem::path& folder)
{
    std::vector<FolderEntry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return entries;
    const int dir_fd = ::dirfd(dir);
    while (const dirent* found = ::readdir(dir)) {
        const std::string name = found->d_name;
        if (name == "." || name == "..")
            continue;
        FolderEntry entry;
        entry.name = name;
        struct stat st {};
        entry.link =
            ::fstatat(dir_fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        if (::fstatat(dir_fd, found->d_name, &st, 0) == 0) {
            entry.folder = S_ISDIR(st.st_mode);
            entry.regular_file = S_ISREG(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

bool is_folder(const std::filesystem::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_real_folder(const std::filesystem::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// `suffix`, then "-n" from the second name on. Appended piece by piece:
// GCC 12 at -O3 warns falsely about overlapping copies in `"-" + string`.
std::string numbered_suffix(std::string_view suffix, int n)
{
    std::string out(suffix);
    if (n != 1) {
        out += '-';
        out += std::to_string(n);
    }
    return out;
}

} // namespace

std::filesystem::path free_name_beside(const std::filesystem::path& path, std::string_view suffix)
{
    for (int n = 1;; ++n) {
        std::filesystem::path candidate = path;
        candidate += numbered_suffix(suffix, n);
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT)
            return candidate;
    }
}

Result<std::filesystem::path> keep_beside(const std::filesystem::path& path,
                                          std::string_view suffix)
{
    for (int n = 1; n <= 1000; ++n) {
        std::filesystem::path kept = path;
        kept += numbered_suffix(suffix, n);
        // A second name for the same file: its bytes and its mode exactly,
        // and never in place of an existing name.
        if (::link(path.c_str(), kept.c_str()) == 0)
            return kept;
        if (errno == EEXIST)
            continue;
        if (errno == ENOENT && !trellan::is_regular_file(path))
            return std::filesystem::path();
        if (errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP)
            return Error{describe("Cannot keep", path, errno)};
        // A file system without hard links: a copy, made exclusively.
        auto bytes = read_file(path, std::numeric_limits<std::size_t>::max());
        if (!bytes)
            return Error{bytes.message()};
        const UniqueFd fd(
            ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return Error{describe("Cannot keep", path, errno)};
        }
        std::size_t done = 0;
        while (done < bytes->size()) {
            const ssize_t w = ::write(fd.get(), bytes->data() + done, bytes->size() - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                const int err = w < 0 ? errno : EIO;
                ::unlink(kept.c_str());
                return Error{describe("Cannot keep", path, err)};
            }
            done += static_cast<std::size_t>(w);
        }
        if (::fsync(fd.get()) != 0) {
            const int err = errno;
            ::unlink(kept.c_str());
            return Error{describe("Cannot keep", path, err)};
        }
        return kept;
    }
    return Error{describe("Cannot keep", path, EEXIST)};
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_size)
{
    // O_NONBLOCK: opening a FIFO without a writer, or some devices, would
    // otherwise wait for ever. Only a regular file is read, judged by the
    // descriptor actually opened, so a link swapped in between cannot slip by.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return Error{describe("Cannot open", path, errno)};

    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return Error{describe("Cannot read", path, errno)};
    if (!S_ISREG(st.st_mode))
        return Error{describe("Cannot read", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL)};
    if (static_cast<std::size_t>(st.st_size) > max_size)
        return Error{too_large(path, max_size)};

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Error{describe("Cannot read", path, errno)};
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<std::size_t>(n) > max_size)
            return Error{too_large(path, max_size)};
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

bool is_regular_file(const std::filesystem::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_readable_file(const std::filesystem::path& path)
{
    return trellan::is_regular_file(path) && ::access(path.c_str(), R_OK) == 0;
}

} // namespace trellan
