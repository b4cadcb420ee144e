// Owns a POSIX file descriptor and closes it once. Built for POSIX only; the
// Windows counterpart is common/win_handle.h.
#pragma once

#include <unistd.h>

#include <utility>

namespace trellan {

// Any negative value is "no descriptor", as open(2), socket(2) and the like
// return -1 on failure.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes the descriptor held, if any, and takes `fd` in its place.
    void reset(int fd = -1)
    {
        if (valid() && fd != fd_)
            ::close(fd_);
        fd_ = fd;
    }
    // Hands the descriptor to the caller, who closes it from now on.
    [[nodiscard]] int release() { return std::exchange(fd_, -1); }
    // Closes now and returns what close(2) returned (0, or -1 with errno
    // set): where the last write-back can fail, as for a file about to be
    // renamed into place, the caller must see it. Nothing held gives 0.
    int close()
    {
        if (!valid())
            return 0;
        return ::close(std::exchange(fd_, -1));
    }

private:
    int fd_;
};

} // namespace trellan
