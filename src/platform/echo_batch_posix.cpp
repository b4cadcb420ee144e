// Echo requests in flight at once over one ICMP socket: a datagram socket
// where net.ipv4.ping_group_range admits us, a raw one otherwise.
#include "platform/echo_batch.h"

#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>

#include "common/unique_fd.h"
#include "platform/icmp_socket_posix.h"

namespace trellan {
namespace {

// Sends many pings through one ICMP socket and recognises the answers without keeping a list of
// open requests. send() writes the batch's random token, the request's index and the target into
// the packet; collect() waits once, drains the socket and passes what it reads to our_reply(),
// which rebuilds those bytes from the reply's own index and source address and compares them.
// Retries and timeouts are therefore left to the caller. A raw socket needs extra checks, since it
// delivers the IP header and also ICMP traffic meant for other programs.
constexpr std::uint8_t icmp_echo_reply = 0;
constexpr std::uint8_t icmp_echo_request = 8;
constexpr std::size_t icmp_header_bytes = 8;
// Our data: the batch's token, the request's index and its target.
constexpr std::size_t data_bytes = 16;

// High byte first: 0x0A000005 is stored as 0A 00 00 05.
void put_u32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The reverse of put_u32(). Bytes are widened to 32 unsigned bits before the shift, as a plain int
// would overflow for a first byte of 0x80 or more.
std::uint32_t get_u32(const std::uint8_t* at)
{
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

class PosixEchoBatch final : public EchoBatch {
public:
    PosixEchoBatch(UniqueFd fd, bool raw) : fd_(std::move(fd)), raw_(raw)
    {
        std::random_device random;
        token_[0] = random();
        token_[1] = random();
        identifier_ = static_cast<std::uint16_t>(random());
        // Room for the answers of a whole range arriving at once.
        const int buffer = 1 << 20;
        ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    }

    // The timeout is ignored because the socket keeps no request open; how long to go on
    // collecting is up to the caller.
    BatchSend send(std::uint32_t index, Ipv4Address target, std::uint32_t) override
    {
        std::array<std::uint8_t, icmp_header_bytes + data_bytes> packet{};
        packet[0] = icmp_echo_request;
        packet[4] = static_cast<std::uint8_t>(identifier_ >> 8);
        packet[5] = static_cast<std::uint8_t>(identifier_);
        // Wraps to 0 after 65535, which does no harm: replies are matched by the index in the
        // data, and the sequence is not compared.
        const std::uint16_t sequence = ++sequence_;
        packet[6] = static_cast<std::uint8_t>(sequence >> 8);
        packet[7] = static_cast<std::uint8_t>(sequence);
        put_data(packet.data() + icmp_header_bytes, index, target);
        // The checksum covers the whole message with its own field still zero, so it is computed
        // after the other bytes are filled in and before bytes 2 and 3 are written.
        const std::uint16_t sum = internet_checksum(packet.data(), packet.size());
        packet[2] = static_cast<std::uint8_t>(sum >> 8);
        packet[3] = static_cast<std::uint8_t>(sum);

        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(target.bits());
        ssize_t sent;
        do {
            sent = ::sendto(fd_.get(), packet.data(), packet.size(), MSG_DONTWAIT,
                            reinterpret_cast<const sockaddr*>(&to), sizeof to);
        } while (sent < 0 && errno == EINTR);
        if (sent >= 0)
            return BatchSend::sent;
        if (errno == ENOBUFS || errno == EAGAIN || errno == EWOULDBLOCK)
            return BatchSend::busy;
        return BatchSend::refused;
    }

    Result<std::vector<std::uint32_t>> collect(std::uint32_t wait_ms) override
    {
        std::vector<std::uint32_t> answered;
        pollfd pfd{fd_.get(), POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(wait_ms));
        if (ready < 0 && errno != EINTR)
            return Error{std::string("Waiting for echo replies failed: ") + std::strerror(errno)};
        // A timeout and an interrupted wait both give an empty list rather than an error, so the
        // caller can simply collect again.
        if (ready <= 0)
            return answered;
        std::array<std::uint8_t, 2048> buffer;
        for (;;) {
            sockaddr_in from{};
            socklen_t from_len = sizeof from;
            const ssize_t got = ::recvfrom(fd_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &from_len);
            if (got < 0) {
                // EAGAIN: drained. Anything else is an ICMP error the kernel
                // queued for the socket (an unreachable host): no answer.
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                continue;
            }
            if (const auto index = our_reply(buffer.data(), static_cast<std::size_t>(got),
                                             Ipv4Address(ntohl(from.sin_addr.s_addr))))
                answered.push_back(*index);
        }
        return answered;
    }

private:
    // Shared by send() and our_reply() so that both use one layout: token in bytes 0 to 7, index
    // in 8 to 11, target in 12 to 15. our_reply() reads the index at offset 8, so the two must
    // change together.
    void put_data(std::uint8_t* at, std::uint32_t index, Ipv4Address target) const
    {
        put_u32(at, token_[0]);
        put_u32(at + 4, token_[1]);
        put_u32(at + 8, index);
        put_u32(at + 12, target.bits());
    }

    // The index of the request that `packet` from `from` answers, when it is
    // one of ours: an echo reply, from the address asked, carrying our data.
    std::optional<std::uint32_t> our_reply(const std::uint8_t* packet, std::size_t size,
                                           Ipv4Address from) const
    {
        if (raw_) {
            if (size < 20 || (packet[0] >> 4) != 4)
                return std::nullopt;
            // The low four bits give the header length in 32-bit words: a first byte of 0x45 means
            // version 4 and 5 * 4 = 20 bytes.
            const std::size_t header = static_cast<std::size_t>(packet[0] & 0x0f) * 4;
            if (header < 20 || size < header)
                return std::nullopt;
            packet += header;
            size -= header;
        }
        if (size < icmp_header_bytes + data_bytes || packet[0] != icmp_echo_reply || packet[1] != 0)
            return std::nullopt;
        // Checked on raw sockets only: on a datagram socket Linux puts in its own identifier and
        // delivers just the replies that carry it.
        if (raw_ && (packet[4] << 8 | packet[5]) != identifier_)
            return std::nullopt;
        // Summing an intact message together with its stored checksum gives 0.
        if (raw_ && internet_checksum(packet, size) != 0)
            return std::nullopt;
        const std::uint8_t* data = packet + icmp_header_bytes;
        const std::uint32_t index = get_u32(data + 8);
        std::array<std::uint8_t, data_bytes> expected;
        put_data(expected.data(), index, from);
        if (std::memcmp(data, expected.data(), data_bytes) != 0)
            return std::nullopt;
        return index;
    }

    UniqueFd fd_;
    // Whether received packets start with an IP header; it must match the kind of socket in fd_.
    bool raw_;
    std::array<std::uint32_t, 2> token_{};
    std::uint16_t identifier_ = 0;
    std::uint16_t sequence_ = 0;
};

} // namespace

Result<std::unique_ptr<EchoBatch>> open_echo_batch(IcmpSocketKind kind)
{
    Result<OpenSocket> sock = open_icmp_socket(kind);
    if (!sock)
        return Error{sock.message()};
    // With the automatic kind only the opened socket tells which sort it is.
    const bool raw = sock->raw;
    return std::unique_ptr<EchoBatch>(std::make_unique<PosixEchoBatch>(std::move(sock->fd), raw));
}

} // namespace trellan
