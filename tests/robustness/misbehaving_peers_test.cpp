// Servers that misbehave on loopback during the version check: each ends as
// "no newer version" within the client's time-outs, and the worker never
// holds up the thread that starts it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "options/version_check.h"
#include "support/http_test_server.h"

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

} // namespace
} // namespace trellan
