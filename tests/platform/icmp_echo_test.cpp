// The real ICMP echo client: loopback in this namespace, and inside network
// namespaces the test creates itself where nothing answers or where the test
// forges the replies.
#include "platform/icmp_echo.h"
#include "support/loopback.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace trellan {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// ---- running a check inside a fresh network namespace -------------------

// A check returns "" when it passed, else what went wrong. Throwing `Skip`
// marks it as impossible here.
struct Skip {
    std::string why;
};

bool write_text(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

void write_sysctl(const std::string& name, const std::string& value)
{
    if (!write_text("/proc/sys/net/ipv4/" + name, value))
        throw Skip{"cannot set net.ipv4." + name + ": " + std::strerror(errno)};
}

// A new network namespace holds only a loopback device, and it starts down.
void enter_network_namespace()
{
    if (::unshare(CLONE_NEWNET) != 0) {
        // Without root, a user namespace of our own grants the rights in it.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            throw Skip{std::string("cannot create a network namespace: ") + std::strerror(errno)};
        write_text("/proc/self/setgroups", "deny");
        write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (!test::bring_loopback_up())
        throw Skip{std::string("cannot bring lo up: ") + std::strerror(errno)};
}

// Runs `check` in a forked child inside a new network namespace, so that
// nothing it sends can leave the machine and sysctls it sets stay there.
void run_in_network_namespace(const std::function<std::string()>& check)
{
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipe_fds[0]);
        int code = 0;
        std::string message;
        try {
            enter_network_namespace();
            message = check();
            code = message.empty() ? 0 : 1;
        } catch (const Skip& skip) {
            message = skip.why;
            code = 77;
        } catch (const std::exception& e) {
            message = e.what();
            code = 1;
        }
        (void)!::write(pipe_fds[1], message.data(), message.size());
        ::_exit(code);
    }
    ::close(pipe_fds[1]);
    std::string message;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;)
        message.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the check crashed";
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "network namespace unavailable: " << message;
    EXPECT_EQ(WEXITSTATUS(status), 0) << message;
}

std::string describe(const Result<EchoReply>& r)
{
    if (!r)
        return "error: " + r.message();
    switch (r->kind) {
    case EchoReply::Kind::reply:
        return "reply with " + std::to_string(r->data_bytes) + " bytes";
    case EchoReply::Kind::timeout:
        return "timeout";
    }
    return "?";
}

const char* kind_name(IcmpSocketKind kind)
{
    return kind == IcmpSocketKind::datagram ? "datagram"
           : kind == IcmpSocketKind::raw    ? "raw"
                                            : "automatic";
}

// Lets anyone open ICMP datagram sockets in the namespace.
void allow_datagram_sockets()
{
    write_sysctl("ping_group_range", "0 2147483647");
}

// ---- tests -----------------------------------------------------------------

TEST(IcmpEcho, loopbackAnswersWithOurData)
{
    auto client = make_icmp_echo_client();
    const Result<EchoReply> r = client->echo("127.0.0.1", "127.0.0.1", 2000);
    if (!r && r.message().find("ICMP socket") != std::string::npos)
        GTEST_SKIP() << "no ICMP socket allowed here: " << r.message();
    EXPECT_EQ(describe(r), "reply with 9 bytes");
}

TEST(IcmpEcho, anythingButANumericAddress_isAnErrorAtOnceWithoutALookup)
{
    // In a namespace of our own the name server is out of reach, so a lookup
    // made by mistake cannot leak onto the network. "localhost" would be
    // found in the hosts file and answered by loopback.
    run_in_network_namespace([] {
        std::string failures;
        auto client = make_icmp_echo_client(IcmpSocketKind::raw);
        for (const char* host : {"localhost", "127.0.0.O", "nonexistent.invalid", "a.b.c.d", "",
                                 "1.2.3.$FF", "0x7f.0.0.1", "127.1"}) {
            const auto t0 = std::chrono::steady_clock::now();
            const Result<EchoReply> r = client->echo(host, host, 300);
            const auto took = std::chrono::steady_clock::now() - t0;
            if (r || r.message().empty())
                failures += std::string(host) + ": " + describe(r) + "\n";
            if (took > std::chrono::milliseconds(50))
                failures += std::string(host) + ": took too long for a refusal\n";
        }
        return failures;
    });
}

class IcmpEchoKind : public testing::TestWithParam<IcmpSocketKind> {};

TEST_P(IcmpEchoKind, loopbackReplyCarriesOurData)
{
    const IcmpSocketKind kind = GetParam();
    run_in_network_namespace([kind] {
        allow_datagram_sockets();
        auto client = make_icmp_echo_client(kind);
        const std::string data = "10.200.30.4";
        // Two in a row: the second request must not take the first's reply.
        for (int i = 0; i < 2; ++i) {
            const Result<EchoReply> r = client->echo("127.0.0.1", data, 2000);
            if (describe(r) != "reply with 11 bytes")
                return "attempt " + std::to_string(i + 1) + ": " + describe(r);
        }
        return std::string();
    });
}

TEST_P(IcmpEchoKind, silentHost_timesOutAfterTheLimit)
{
    const IcmpSocketKind kind = GetParam();
    run_in_network_namespace([kind] {
        allow_datagram_sockets();
        write_sysctl("icmp_echo_ignore_all", "1");
        auto client = make_icmp_echo_client(kind);
        const auto start = steady_clock::now();
        const Result<EchoReply> r = client->echo("127.0.0.1", "127.0.0.1", 300);
        const auto took = steady_clock::now() - start;
        if (!r || r->kind != EchoReply::Kind::timeout)
            return describe(r);
        if (took < milliseconds(300) || took > milliseconds(1500))
            return "took " +
                   std::to_string(std::chrono::duration_cast<milliseconds>(took).count()) + " ms";
        return std::string();
    });
}

// An ICMP packet as a raw socket sends it (the kernel adds the IP header).
std::vector<std::uint8_t> icmp_packet(std::uint8_t type, const std::uint8_t id_seq[4],
                                      const std::string& payload)
{
    std::vector<std::uint8_t> p(8 + payload.size());
    p[0] = type;
    std::memcpy(&p[4], id_seq, 4);
    std::memcpy(p.data() + 8, payload.data(), payload.size());
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < p.size(); i += 2)
        sum += static_cast<std::uint32_t>(p[i] << 8 | (i + 1 < p.size() ? p[i + 1] : 0));
    while (sum >> 16)
        sum = (sum & 0xffffu) + (sum >> 16);
    p[2] = static_cast<std::uint8_t>(~sum >> 8);
    p[3] = static_cast<std::uint8_t>(~sum & 0xff);
    return p;
}

int raw_socket(const char* bind_to = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0)
        throw Skip{std::string("no raw socket: ") + std::strerror(errno)};
    if (bind_to) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, bind_to, &a.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
    }
    return fd;
}

void send_to_loopback(int fd, const std::vector<std::uint8_t>& packet)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) <
        0)
        throw std::runtime_error(std::string("sendto: ") + std::strerror(errno));
}

TEST_P(IcmpEchoKind, onlyTheReplyToOurOwnRequestCounts)
{
    const IcmpSocketKind kind = GetParam();
    run_in_network_namespace([kind]() -> std::string {
        allow_datagram_sockets();
        // Nothing answers but this test, which sees the request on the wire
        // (with the identifier the kernel put in, for a datagram socket) and
        // forges replies that differ from the right one in one respect each.
        write_sysctl("icmp_echo_ignore_all", "1");
        const int sniffer = raw_socket();
        const int forger = raw_socket();
        const int other_source = raw_socket("127.0.0.2");

        auto client = make_icmp_echo_client(kind);
        Result<EchoReply> result = Error{"no answer yet"};
        std::thread pinger([&] { result = client->echo("127.0.0.1", "127.0.0.1", 3000); });

        std::uint8_t id_seq[4] = {};
        bool seen = false;
        std::vector<std::uint8_t> buf(2048);
        const auto give_up = steady_clock::now() + milliseconds(2000);
        while (!seen && steady_clock::now() < give_up) {
            pollfd pfd{sniffer, POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0)
                continue;
            const ssize_t n = ::recv(sniffer, buf.data(), buf.size(), 0);
            const std::size_t ihl = static_cast<std::size_t>(buf[0] & 0x0f) * 4;
            if (n >= static_cast<ssize_t>(ihl + 8) && buf[ihl] == 8 &&
                std::string(reinterpret_cast<char*>(&buf[ihl + 8]),
                            static_cast<std::size_t>(n) - ihl - 8) == "127.0.0.1") {
                std::memcpy(id_seq, &buf[ihl + 4], 4);
                seen = true;
            }
        }
        if (!seen) {
            pinger.join();
            return "the request never showed; client said " + describe(result);
        }

        std::uint8_t other_id[4], other_seq[4];
        std::memcpy(other_id, id_seq, 4);
        std::memcpy(other_seq, id_seq, 4);
        other_id[0] ^= 0x5a;
        other_seq[3] ^= 0x01;
        // Each decoy differs from the right reply in one respect and has a
        // payload size of its own, so a wrongly accepted one shows by its
        // byte count.
        const std::string ours = "127.0.0.1";
        struct Decoy {
            int fd;
            std::uint8_t type;
            const std::uint8_t* id_seq;
            std::string payload;
            bool bad_checksum;
        };
        const Decoy decoys[] = {
            {forger, 0, other_seq, ours + "a", false}, // other sequence
            {forger, 0, other_id, ours + "bb", false}, // other identifier
            {other_source, 0, id_seq, ours + "ccc", false}, // other address
            {forger, 8, id_seq, ours + "dddd", false}, // a request, not a reply
            {forger, 0, id_seq, "127.0.0.2eeeee", false}, // other data
            {forger, 0, id_seq, "127.0.0.", false}, // our data cut short
            {forger, 0, id_seq, "", false}, // no data at all
            {forger, 0, id_seq, ours + "ffffffff", true}, // damaged on the way
        };
        for (const Decoy& d : decoys) {
            // The kernel drops damaged packets before a datagram socket.
            if (d.bad_checksum && kind != IcmpSocketKind::raw)
                continue;
            std::vector<std::uint8_t> packet = icmp_packet(d.type, d.id_seq, d.payload);
            if (d.bad_checksum)
                packet[2] ^= 0x01;
            send_to_loopback(d.fd, packet);
        }
        std::this_thread::sleep_for(milliseconds(200));
        // Padded by the device: still our answer.
        send_to_loopback(forger, icmp_packet(0, id_seq, ours + "-padded-")); // 17 bytes
        pinger.join();
        ::close(sniffer);
        ::close(forger);
        ::close(other_source);
        return describe(result) == "reply with 17 bytes" ? "" : describe(result);
    });
}

INSTANTIATE_TEST_SUITE_P(Sockets, IcmpEchoKind,
                         testing::Values(IcmpSocketKind::datagram, IcmpSocketKind::raw),
                         [](const testing::TestParamInfo<IcmpSocketKind>& row) {
                             return std::string(kind_name(row.param));
                         });

// As an ordinary user: the datagram socket when the system admits our group,
// otherwise no way to ping at all.
TEST(IcmpEcho, unprivilegedUser_usesDatagramSocketOrReportsWhyNot)
{
    for (const bool admitted : {true, false}) {
        SCOPED_TRACE(admitted ? "group admitted" : "group not admitted");
        run_in_network_namespace([admitted]() -> std::string {
            write_sysctl("ping_group_range", admitted ? "65534 65534" : "1 0");
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                throw Skip{"cannot become an ordinary user here"};
            const Result<EchoReply> r =
                make_icmp_echo_client()->echo("127.0.0.1", "127.0.0.1", 2000);
            if (admitted)
                return describe(r) == "reply with 9 bytes" ? "" : describe(r);
            if (r || r.message().find("ICMP socket") == std::string::npos)
                return describe(r);
            return std::string();
        });
    }
}

} // namespace
} // namespace trellan
