// Brings the loopback device up inside a freshly created network namespace,
// where it starts down. Tests that run in their own namespace call it.
#pragma once

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace trellan::test {

// True when `lo` is up; on failure errno says why.
inline bool bring_loopback_up()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &req) == 0;
    if (up) {
        req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
        up = ::ioctl(fd, SIOCSIFFLAGS, &req) == 0;
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return up;
}

} // namespace trellan::test
