// Locks between processes on POSIX: flock on a regular file. See
// file_lock.h.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/unique_fd.h"
#include "platform/file_lock.h"

namespace trellan {

struct FileLock::Impl {
    UniqueFd fd;
};

FileLock::FileLock() = default;
FileLock::FileLock(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Closing is enough: the lock belongs to the open file, which a forked
// watcher may still share, and must then stay locked until it ends too.
FileLock::~FileLock() = default;
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;

bool FileLock::held() const
{
    return impl_ && impl_->fd.valid();
}

int FileLock::native_descriptor() const
{
    return held() ? impl_->fd.get() : -1;
}

namespace {

constexpr std::size_t holder_limit = 4096;

LockPathKind kind_of(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return LockPathKind::regular;
    if (S_ISDIR(st.st_mode))
        return LockPathKind::folder;
    if (S_ISLNK(st.st_mode))
        return LockPathKind::link;
    if (S_ISFIFO(st.st_mode))
        return LockPathKind::fifo;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return LockPathKind::device;
    return LockPathKind::other;
}

std::string read_holder(int fd)
{
    std::string text(holder_limit, '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

LockAttempt refused(std::string reason, LockPathKind found = LockPathKind::regular)
{
    LockAttempt attempt;
    attempt.kind = LockAttempt::Kind::refused;
    attempt.reason = std::move(reason);
    attempt.found = found;
    return attempt;
}

} // namespace

LockAttempt try_lock_file(const std::string& path, std::string_view holder_text)
{
    // Looked at before it is opened: opening a FIFO could block, and a link
    // could lead the write anywhere.
    struct stat before {};
    if (::lstat(path.c_str(), &before) == 0) {
        if (const LockPathKind kind = kind_of(before); kind != LockPathKind::regular)
            return refused({}, kind);
    } else if (errno != ENOENT) {
        return refused(std::strerror(errno));
    }
    // O_NONBLOCK and O_NOFOLLOW keep a FIFO or link swapped in meanwhile from
    // blocking or leading elsewhere; what was opened is checked again.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
    if (!fd.valid()) {
        if (errno == ELOOP)
            return refused({}, LockPathKind::link);
        return refused(std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return refused(std::strerror(errno));
    if (const LockPathKind kind = kind_of(st); kind != LockPathKind::regular)
        return refused({}, kind);

    LockAttempt attempt;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return refused(std::strerror(errno));
        attempt.kind = LockAttempt::Kind::busy;
        attempt.holder = read_holder(fd.get());
        return attempt;
    }
    // The holder's name, for another copy's message; the lock does not
    // depend on it being written.
    if (::ftruncate(fd.get(), 0) == 0) {
        std::string_view rest = holder_text.substr(0, holder_limit);
        off_t at = 0;
        while (!rest.empty()) {
            const ssize_t n = ::pwrite(fd.get(), rest.data(), rest.size(), at);
            if (n <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(n));
            at += n;
        }
    }
    attempt.kind = LockAttempt::Kind::taken;
    auto impl = std::make_unique<FileLock::Impl>();
    impl->fd = std::move(fd);
    attempt.lock = FileLock(std::move(impl));
    return attempt;
}

std::string lock_holder_text(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid())
        return {};
    return read_holder(fd.get());
}

} // namespace trellan
