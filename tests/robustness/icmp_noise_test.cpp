// ICMP errors that quote our own echo request (destination unreachable, time
// exceeded, parameter problem) reach the pinging socket while it waits. They
// are not an answer: only the echo reply itself may count. Runs in a network
// namespace of its own, where nothing answers but this test.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "child_check.h"
#include "platform/icmp_echo.h"
#include "support/loopback.h"

namespace trellan {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

void write_proc(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool ok =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        throw test::CannotCheckHere{"cannot write " + path + ": " + std::strerror(errno)};
}

// A network namespace with only loopback, up; echo is left to the test.
void enter_quiet_network()
{
    if (::unshare(CLONE_NEWNET) != 0)
        throw test::CannotCheckHere{std::string("no network namespace: ") + std::strerror(errno)};
    if (!test::bring_loopback_up())
        throw test::CannotCheckHere{std::string("cannot bring lo up: ") + std::strerror(errno)};
    write_proc("/proc/sys/net/ipv4/ping_group_range", "0 2147483647");
    write_proc("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1");
}

int raw_icmp_socket()
{
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0)
        throw test::CannotCheckHere{std::string("no raw socket: ") + std::strerror(errno)};
    return fd;
}

void set_checksum(Bytes& icmp)
{
    icmp[2] = icmp[3] = 0;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < icmp.size(); i += 2)
        sum += static_cast<std::uint32_t>(icmp[i] << 8 | (i + 1 < icmp.size() ? icmp[i + 1] : 0));
    while (sum >> 16)
        sum = (sum & 0xffffu) + (sum >> 16);
    icmp[2] = static_cast<std::uint8_t>(~sum >> 8);
    icmp[3] = static_cast<std::uint8_t>(~sum & 0xff);
}

// An ICMP error of `type`/`code` quoting `request` (its IP header and the
// first eight bytes of its ICMP part), as a router would send it.
Bytes icmp_error(std::uint8_t type, std::uint8_t code, const Bytes& request)
{
    const std::size_t ihl = static_cast<std::size_t>(request[0] & 0x0f) * 4;
    // Sized up front: GCC 12 sees a false -Warray-bounds in vector::insert here.
    Bytes p(8 + ihl + 8);
    p[0] = type;
    p[1] = code;
    std::copy(request.begin(), request.begin() + static_cast<long>(ihl + 8), p.begin() + 8);
    set_checksum(p);
    return p;
}

Bytes echo_reply(const Bytes& request, const std::string& payload)
{
    const std::size_t ihl = static_cast<std::size_t>(request[0] & 0x0f) * 4;
    Bytes p(request.begin() + static_cast<long>(ihl), request.begin() + static_cast<long>(ihl + 8));
    p[0] = 0;
    p.insert(p.end(), payload.begin(), payload.end());
    set_checksum(p);
    return p;
}

void send_to_loopback(int fd, const Bytes& packet)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) <
        0)
        throw std::runtime_error(std::string("sendto: ") + std::strerror(errno));
}

// Our echo request as it crossed loopback, IP header included.
Bytes sniff_request(int sniffer, const std::string& payload)
{
    Bytes buf(2048);
    const auto give_up = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < give_up) {
        pollfd pfd{sniffer, POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0)
            continue;
        const ssize_t n = ::recv(sniffer, buf.data(), buf.size(), 0);
        const std::size_t ihl = static_cast<std::size_t>(buf[0] & 0x0f) * 4;
        if (n >= static_cast<ssize_t>(ihl + 8) && buf[ihl] == 8 &&
            std::string(reinterpret_cast<char*>(&buf[ihl + 8]),
                        static_cast<std::size_t>(n) - ihl - 8) == payload)
            return Bytes(buf.begin(), buf.begin() + n);
    }
    return {};
}

class IcmpNoise : public ::testing::TestWithParam<IcmpSocketKind> {};

TEST_P(IcmpNoise, errorsQuotingOurRequest_areNoAnswer_theRealReplyStillCounts)
{
    const IcmpSocketKind kind = GetParam();
    EXPECT_CHILD_CHECK_PASSES([kind]() -> std::string {
        enter_quiet_network();
        const int sniffer = raw_icmp_socket();
        const int forger = raw_icmp_socket();
        const std::string payload = "robustness-probe";

        auto client = make_icmp_echo_client(kind);
        Result<EchoReply> result = Error{"no answer yet"};
        std::thread pinger([&] { result = client->echo("127.0.0.1", payload, 3000); });
        const Bytes request = sniff_request(sniffer, payload);
        if (request.empty()) {
            pinger.join();
            return "the echo request never showed";
        }
        send_to_loopback(forger, icmp_error(3, 1, request)); // host unreachable
        send_to_loopback(forger, icmp_error(3, 3, request)); // port unreachable
        send_to_loopback(forger, icmp_error(11, 0, request)); // time exceeded
        send_to_loopback(forger, icmp_error(12, 0, request)); // parameter problem
        std::this_thread::sleep_for(200ms);
        // The client is still waiting; the real reply carries our 16 bytes
        // back, so a wrongly counted error would show by its size.
        send_to_loopback(forger, echo_reply(request, payload));
        pinger.join();
        ::close(sniffer);
        ::close(forger);
        if (!result)
            return "error: " + result.message();
        if (result->kind != EchoReply::Kind::reply)
            return "timed out";
        if (result->data_bytes != payload.size())
            return "counted a packet of " + std::to_string(result->data_bytes) + " bytes";
        return "";
    });
}

INSTANTIATE_TEST_SUITE_P(Sockets, IcmpNoise,
                         ::testing::Values(IcmpSocketKind::datagram, IcmpSocketKind::raw),
                         [](const auto& param_info) {
                             return param_info.param == IcmpSocketKind::datagram ? "datagram"
                                                                                 : "raw";
                         });

} // namespace
} // namespace trellan
