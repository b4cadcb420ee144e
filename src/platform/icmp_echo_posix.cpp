// The real ICMP echo client: one IPv4 echo request per call over an ICMP
// datagram socket where the system allows it, a raw socket otherwise.
#include "platform/icmp_echo.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "common/unique_fd.h"
#include "platform/icmp_socket_posix.h"

namespace trellan {
namespace {

constexpr std::uint8_t icmp_echo_reply = 0;
constexpr std::uint8_t icmp_echo_request = 8;
constexpr std::size_t icmp_header_bytes = 8;
// The largest payload an IPv4 datagram can carry behind the ICMP header.
constexpr std::size_t max_data_bytes = 65535 - 20 - icmp_header_bytes;

std::string errno_text(int error)
{
    return std::strerror(error);
}

// Only a numeric dotted IPv4 address is taken. A name would go to the
// resolver, which can block the window for seconds, and would let the host
// checked differ from the one the address fields show.
Result<in_addr> parse_ipv4(const std::string& host)
{
    in_addr address{};
    if (host.find('\0') != std::string::npos || ::inet_pton(AF_INET, host.c_str(), &address) != 1)
        return Error{"Not a numeric IPv4 address: \"" + host + "\""};
    return address;
}

void put_u16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value & 0xff);
}

std::uint16_t get_u16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

class IcmpEchoClient final : public EchoClient {
public:
    explicit IcmpEchoClient(IcmpSocketKind kind) : kind_(kind)
    {
        // Raw sockets share all echo replies of the host, so our identifier
        // must differ from other pingers'; a random start keeps it so.
        std::random_device random;
        identifier_ = static_cast<std::uint16_t>(random());
        sequence_ = static_cast<std::uint16_t>(random());
    }

    Result<EchoReply> echo(const std::string& host, std::string_view data,
                           std::uint32_t timeout_ms) override
    {
        if (data.size() > max_data_bytes)
            return Error{"Echo data too long"};
        const Result<in_addr> target = parse_ipv4(host);
        if (!target)
            return Error{target.message()};
        Result<OpenSocket> sock = open_icmp_socket(kind_);
        if (!sock)
            return Error{sock.message()};

        const std::uint16_t sequence = ++sequence_;
        std::vector<std::uint8_t> request(icmp_header_bytes + data.size());
        request[0] = icmp_echo_request;
        request[1] = 0;
        put_u16(request, 4, identifier_);
        put_u16(request, 6, sequence);
        std::memcpy(request.data() + icmp_header_bytes, data.data(), data.size());
        put_u16(request, 2, internet_checksum(request.data(), request.size()));

        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr = *target;
        ssize_t sent;
        do {
            sent = ::sendto(sock->fd.get(), request.data(), request.size(), 0,
                            reinterpret_cast<const sockaddr*>(&to), sizeof to);
        } while (sent < 0 && errno == EINTR);
        if (sent < 0)
            return Error{"Cannot send the echo request to " + host + ": " + errno_text(errno)};

        return wait_for_reply(*sock, *target, sequence, data, timeout_ms);
    }

private:
    // Takes packets until our own reply arrives or the time is up. Anything
    // else that reaches the socket (other pingers' replies on a raw socket, a
    // late reply to an earlier request, a reply from another address, one
    // that does not carry our data back, one damaged on the way) is passed
    // over and the wait goes on.
    Result<EchoReply> wait_for_reply(const OpenSocket& sock, in_addr target, std::uint16_t sequence,
                                     std::string_view data, std::uint32_t timeout_ms) const
    {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + milliseconds(timeout_ms);
        std::vector<std::uint8_t> buffer(65536);
        for (;;) {
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
            pollfd pfd{sock.fd.get(), POLLIN, 0};
            const int ready = ::poll(&pfd, 1, left > 0 ? static_cast<int>(left) + 1 : 0);
            if (ready < 0 && errno != EINTR)
                return Error{"Waiting for the echo reply failed: " + errno_text(errno)};
            if (ready > 0) {
                for (;;) {
                    sockaddr_in from{};
                    socklen_t from_len = sizeof from;
                    const ssize_t got =
                        ::recvfrom(sock.fd.get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &from_len);
                    if (got < 0) {
                        // EAGAIN: drained. Others are ICMP errors the kernel
                        // queued for the socket; they are not our answer.
                        if (errno == EINTR)
                            continue;
                        break;
                    }
                    if (from.sin_addr.s_addr != target.s_addr)
                        continue;
                    if (const std::optional<std::size_t> data_bytes = our_reply_data_bytes(
                            buffer.data(), static_cast<std::size_t>(got), sock.raw, sequence, data))
                        return EchoReply{EchoReply::Kind::reply, *data_bytes};
                }
            }
            if (steady_clock::now() >= deadline)
                return EchoReply{EchoReply::Kind::timeout};
        }
    }

    // The payload size of `packet` if it is the reply to our request
    // `sequence` carrying `data`, nothing if it is any other packet. A reply
    // longer than the request counts when it starts with our data: some
    // devices pad their answers.
    std::optional<std::size_t> our_reply_data_bytes(const std::uint8_t* packet, std::size_t size,
                                                    bool raw, std::uint16_t sequence,
                                                    std::string_view data) const
    {
        if (raw) {
            // A raw socket hands over the IP header too.
            if (size < 20 || (packet[0] >> 4) != 4)
                return std::nullopt;
            const std::size_t header = static_cast<std::size_t>(packet[0] & 0x0f) * 4;
            if (header < 20 || size < header)
                return std::nullopt;
            packet += header;
            size -= header;
        }
        if (size < icmp_header_bytes || packet[0] != icmp_echo_reply || packet[1] != 0)
            return std::nullopt;
        if (get_u16(packet + 6) != sequence)
            return std::nullopt;
        // A datagram socket's kernel puts its own identifier into the request
        // and delivers only replies that carry it back, so only a raw socket
        // has to check it here.
        if (raw && get_u16(packet + 4) != identifier_)
            return std::nullopt;
        // The kernel checks what it hands to a datagram socket; a raw socket
        // gets packets before any check.
        if (raw && internet_checksum(packet, size) != 0)
            return std::nullopt;
        const std::size_t data_bytes = size - icmp_header_bytes;
        if (data_bytes < data.size() ||
            (!data.empty() &&
             std::memcmp(packet + icmp_header_bytes, data.data(), data.size()) != 0))
            return std::nullopt;
        return data_bytes;
    }

    IcmpSocketKind kind_;
    std::uint16_t identifier_ = 0;
    std::uint16_t sequence_ = 0;
};

} // namespace

std::unique_ptr<EchoClient> make_icmp_echo_client(IcmpSocketKind kind)
{
    return std::make_unique<IcmpEchoClient>(kind);
}

} // namespace trellan
