// What the single echo and the batch of echoes share on POSIX: the ICMP
// socket (a datagram socket where the system allows one, otherwise a raw
// one that sees only echo replies) and the internet checksum. Included only
// by the *_posix.cpp files of this folder.
#pragma once

#include <linux/icmp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/result.h"
#include "common/unique_fd.h"
#include "platform/icmp_echo.h"

namespace trellan {

struct OpenSocket {
    UniqueFd fd;
    bool raw = false;
};

// Both kinds in one place so that a failure can name why each was refused.
inline Result<OpenSocket> open_icmp_socket(IcmpSocketKind kind)
{
    std::string why;
    if (kind != IcmpSocketKind::raw) {
        UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
        if (fd.valid())
            return OpenSocket{std::move(fd), false};
        why = std::string("datagram socket: ") + std::strerror(errno);
    }
    if (kind != IcmpSocketKind::datagram) {
        UniqueFd fd(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
        if (fd.valid()) {
            // A raw socket sees every ICMP packet the host receives; let the
            // kernel drop all but echo replies before they wake us.
            icmp_filter filter{};
            filter.data = ~(1u << ICMP_ECHOREPLY);
            ::setsockopt(fd.get(), SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
            return OpenSocket{std::move(fd), true};
        }
        why += (why.empty() ? "" : "; ") + std::string("raw socket: ") + std::strerror(errno);
    }
    return Error{"Cannot open an ICMP socket (" + why + ")"};
}

// Over a packet whose checksum field is filled in, a correct checksum gives 0.
inline std::uint16_t internet_checksum(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (size % 2 != 0)
        sum += static_cast<std::uint32_t>(bytes[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xffffu) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

} // namespace trellan
