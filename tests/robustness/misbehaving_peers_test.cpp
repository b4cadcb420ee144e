// Servers that misbehave on loopback during the version check: each ends as
// "no newer version" within the client's time-outs, and the worker never
// holds up the thread that starts it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_check.h"
#include "options/version_check.h"
#include "support/http_test_server.h"
#include "support/loopback.h"

namespace trellan {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;
using test::HttpTestServer;
using test::ScriptedReply;

// Every case would be a newer version if it were read as one.
const std::string newer = "VER. 9.999";

struct BadPeer {
    const char* name;
    ScriptedReply reply;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const BadPeer& c, std::ostream* os)
{
    *os << c.name;
}

class MisbehavingServer : public ::testing::TestWithParam<BadPeer> {};

TEST_P(MisbehavingServer, endsAsNotNewer_withinTheTimeouts_withoutBlockingTheCaller)
{
    HttpTestServer server(GetParam().reply);
    const HttpOptions options{1000, 3000, 64 * 1024};
    const auto http = make_curl_http_client(options);
    VersionCheckWorker worker(*http, server.url("/home/download/GetversionSW.asp?nomesw=SW48213"));

    std::promise<bool> done;
    const auto start = steady_clock::now();
    ASSERT_TRUE(worker.start([&done](bool result) { done.set_value(result); }));
    EXPECT_LT(steady_clock::now() - start, 100ms) << "start() waited for the network";

    auto answer = done.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::milliseconds(options.total_timeout_ms) + 2s),
              std::future_status::ready)
        << "the check outlived its time-out";
    EXPECT_FALSE(answer.get());
}

INSTANTIATE_TEST_SUITE_P(
    Peers, MisbehavingServer,
    ::testing::Values(
        BadPeer{"oneByteASecond", ScriptedReply::trickle("HTTP/1.0 200 OK\r\n\r\n" + newer, 1s)},
        BadPeer{"closesInsideTheHeaders", ScriptedReply::raw("HTTP/1.0 200 OK\r\nContent-Le")},
        BadPeer{"invalidStatusLine", ScriptedReply::raw("HELLO WORLD\r\n\r\n" + newer)},
        BadPeer{"noStatusLineAtAll", ScriptedReply::raw(newer + "\r\n")},
        BadPeer{"bodyCutShort",
                ScriptedReply::raw("HTTP/1.0 200 OK\r\nContent-Length: 400\r\n\r\n" + newer)},
        BadPeer{"hugeHeaderLine",
                ScriptedReply::raw("HTTP/1.0 200 OK\r\nX-Fill: " + std::string(1 << 20, 'x') +
                                   "\r\n\r\n" + newer)},
        BadPeer{"neverAnswers", ScriptedReply::silent()}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A listener whose queue of connections is full: a connection to it never
// completes, it only waits for the connect time-out.
class FullListener {
public:
    FullListener()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // Connections that are never accepted fill the queue.
        for (int i = 0; i < 8; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers_.push_back(c);
        }
    }
    ~FullListener()
    {
        for (const int c : fillers_)
            ::close(c);
        if (listener_ >= 0)
            ::close(listener_);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    std::string url() const
    {
        return "http://127.0.0.1:" + std::to_string(port_) +
               "/home/download/GetversionSW.asp?nomesw=SW48213";
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// The program ends while a check is out: its worker goes with the windows,
// and nothing the server does (or fails to do) may hold up the end.
TEST_P(MisbehavingServer, theProgramsEnd_isNotHeldUpByTheCheck)
{
    HttpTestServer server(GetParam().reply);
    const auto http = make_curl_http_client(); // the program's own time-outs
    std::optional<VersionCheckWorker> worker(
        std::in_place, *http, server.url("/home/download/GetversionSW.asp?nomesw=SW48213"));
    ASSERT_TRUE(worker->start([](bool) {}));
    for (int i = 0; i < 300 && server.requests().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(100ms);
    const auto start = steady_clock::now();
    worker.reset();
    EXPECT_LT(steady_clock::now() - start, 500ms);
}

TEST(MisbehavingPeer, aServerThatNeverAccepts_doesNotHoldUpTheProgramsEnd)
{
    const FullListener full;
    const auto http = make_curl_http_client();
    std::optional<VersionCheckWorker> worker(std::in_place, *http, full.url());
    ASSERT_TRUE(worker->start([](bool) {}));
    std::this_thread::sleep_for(300ms);
    const auto start = steady_clock::now();
    worker.reset();
    EXPECT_LT(steady_clock::now() - start, 500ms);
}

// The name server stalls: the lookup of the maker's host hangs in the
// system's resolver for as long as it waits for an answer (tens of seconds
// with a few servers listed). The end of the program must not wait for it.
// Runs in mount and network namespaces of its own, whose resolv.conf names a
// loopback server that takes the question and never answers.
TEST(MisbehavingPeer, aNameServerThatNeverAnswers_doesNotHoldUpTheProgramsEnd)
{
    const auto check = []() -> std::string {
        if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
            throw test::CannotCheckHere{std::string("no namespaces: ") + std::strerror(errno)};
        if (!test::bring_loopback_up())
            throw test::CannotCheckHere{std::string("cannot bring lo up: ") + std::strerror(errno)};
        const std::string conf = "/tmp/trellan-stalling-resolv-" + std::to_string(::getpid());
        {
            std::ofstream out(conf);
            out << "nameserver 127.0.0.1\noptions timeout:10 attempts:2\n";
        }
        const bool mounted =
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
        ::unlink(conf.c_str());
        if (!mounted)
            throw test::CannotCheckHere{std::string("cannot replace resolv.conf: ") +
                                        std::strerror(errno)};
        // Takes every question and answers none.
        const int dns = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (dns < 0 || ::bind(dns, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw test::CannotCheckHere{std::string("no name server socket: ") +
                                        std::strerror(errno)};

        const auto http = make_curl_http_client();
        std::optional<VersionCheckWorker> worker(
            std::in_place, *http, "http://www.maker-stall.test/home/download/GetversionSW.asp");
        if (!worker->start([](bool) {}))
            return "the check did not start";
        char question[512];
        pollfd pfd{dns, POLLIN, 0};
        if (::poll(&pfd, 1, 5000) != 1 || ::recv(dns, question, sizeof question, 0) <= 0)
            return "the name server was never asked";
        const auto start = steady_clock::now();
        worker.reset();
        const auto took = steady_clock::now() - start;
        ::close(dns);
        if (took > 500ms)
            return "the end waited " +
                   std::to_string(
                       std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
                   " ms for the name lookup";
        return "";
    };
    EXPECT_CHILD_CHECK_PASSES(check);
}

} // namespace
} // namespace trellan
