// The libcurl client against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/http_get.h"
#include "support/http_test_server.h"

namespace trellan {
namespace {

using namespace std::chrono_literals;
using test::HttpTestServer;
using test::ScriptedReply;

// The value of header `name` in a raw request head, compared without case.
std::optional<std::string> header(const std::string& head, std::string_view name)
{
    // Starting at the first line break skips the request line, which is not a header.
    std::size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
        const std::size_t begin = pos + 2;
        // Without a further line break `end` is npos: substr then takes the rest of the head, and
        // the loop ends after this line.
        const std::size_t end = head.find("\r\n", begin);
        const std::string line = head.substr(begin, end - begin);
        const std::size_t colon = line.find(':');
        // The colon must stand exactly where the name ends, so "Accept" (6 characters) does not
        // match "Accept-Encoding", whose colon is at 15. A line without a colon gives npos and is
        // passed over.
        if (colon == name.size() && strncasecmp(line.c_str(), name.data(), name.size()) == 0)
            return line.substr(line.find_first_not_of(' ', colon + 1));
        pos = end;
    }
    return std::nullopt;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied into a string before setenv, because the pointer from getenv may
        // no longer hold it afterwards.
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value, 1);
    }
    // A variable that was unset before is removed again rather than left empty, since the two can
    // mean different things to a reader of the environment.
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Just the pointer is kept, so the name must outlive this object; the string literals used
    // below do.
    const char* name_;
    // Empty optional: the variable was not set. A variable set to "" is kept as an empty string.
    std::optional<std::string> old_;
};

TEST(HttpGet, SendsPlainHttp10WithFixedHeaders_ignoringProxyVariablesAndCookies)
{
    // A proxy on port 1 refuses every connection: a client that used it fails.
    ScopedEnv p1("http_proxy", "http://127.0.0.1:1");
    ScopedEnv p2("HTTP_PROXY", "http://127.0.0.1:1");
    ScopedEnv p3("all_proxy", "http://127.0.0.1:1");
    ScopedEnv p4("ALL_PROXY", "http://127.0.0.1:1");

    // The cookie is valid for the whole site, so a client that kept cookies would send it back
    // with the second request, made below through the same client.
    HttpTestServer server(
        ScriptedReply::http(200, "VER. 1.003", "Set-Cookie: session=42; Path=/\r\n"));
    const auto client = make_curl_http_client();
    const HttpResponse first = client->get(server.url("/home/x.asp?nomesw=SW48213"));
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.body, "VER. 1.003");
    const HttpResponse second = client->get(server.url("/again"));
    ASSERT_TRUE(second.ok) << second.error;

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The request line carries the bare path and query; a request meant for a proxy would name the
    // full URL here.
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")),
              "GET /home/x.asp?nomesw=SW48213 HTTP/1.0");
    for (const std::string& head : requests) {
        EXPECT_EQ(header(head, "Accept"),
                  "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
        EXPECT_EQ(header(head, "User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
        EXPECT_EQ(header(head, "Cookie"), std::nullopt) << head;
        EXPECT_EQ(header(head, "Proxy-Connection"), std::nullopt) << head;
        EXPECT_EQ(header(head, "Accept-Encoding"), std::nullopt) << head;
    }
}

// One scripted reply and what the client must make of it. `body` is the body expected in the
// HttpResponse, not the one sent: the 404 row sends "VER. 9.999" and expects an empty string.
struct ReplyCase {
    const char* name;
    ScriptedReply reply;
    bool ok;
    // 0 when no valid status line was received; a reply that breaks off later keeps the status
    // already read, as closedInsideHeaders does with 200.
    long status;
    std::string body;
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpGetReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(HttpGetReply, OnlyA2xxWithCompleteBodyIsOk_andNothingIsFollowed)
{
    const ReplyCase& c = GetParam();
    HttpTestServer server(c.reply);
    const HttpResponse r = make_curl_http_client()->get(server.url("/v"));
    EXPECT_EQ(r.ok, c.ok) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    // The error text is empty exactly when the request succeeded, so a failure comes with a
    // reason, an HTTP error status included.
    EXPECT_EQ(r.error.empty(), c.ok);
    // One connection only: no redirect followed, no retry.
    EXPECT_EQ(server.requests().size(), 1u);
}

// The limit is inclusive: 65536 bytes pass, and 65537 in the next string make the request fail
// with an empty body, not a shortened one.
const std::string max_body(64 * 1024, 'a');
const std::string over_max_body(64 * 1024 + 1, 'a');
// Sent without an announced length, so the client can notice the excess just by counting what
// arrives.
const std::string huge_body(1024 * 1024, 'a');

// The rows without an announced length show that closing the connection is a valid end of a body.
// Where a length is given it must be met: closedInsideBody announces 100 bytes, sends the 10 of
// "VER. 1.003" and fails.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpGetReply,
    ::testing::Values(
        ReplyCase{"ok_200", ScriptedReply::http(200, "VER. 1.003"), true, 200, "VER. 1.003"},
        ReplyCase{"ok_200_endedByClose", ScriptedReply::http(200, "VER. 1.003", {}, false), true,
                  200, "VER. 1.003"},
        ReplyCase{"ok_204_empty", ScriptedReply::http(204, ""), true, 204, ""},
        ReplyCase{"ok_bodyExactlyAtLimit", ScriptedReply::http(200, max_body), true, 200, max_body},
        ReplyCase{"notFound_404_bodyDropped", ScriptedReply::http(404, "VER. 9.999"), false, 404,
                  ""},
        ReplyCase{"serverError_500", ScriptedReply::http(500, "VER. 9.999"), false, 500, ""},
        ReplyCase{"redirect_302_notFollowed", ScriptedReply::redirect(302, "/followed"), false, 302,
                  ""},
        ReplyCase{"redirect_301_notFollowed", ScriptedReply::redirect(301, "/followed"), false, 301,
                  ""},
        ReplyCase{"bodyOneOverLimit_announced", ScriptedReply::http(200, over_max_body), false, 200,
                  ""},
        ReplyCase{"hugeBody_unannounced", ScriptedReply::http(200, huge_body, {}, false), false,
                  200, ""},
        ReplyCase{"closedInsideHeaders", ScriptedReply::raw("HTTP/1.0 200 OK\r\nContent-Le"), false,
                  200, ""},
        ReplyCase{"closedInsideBody",
                  ScriptedReply::raw("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nVER. 1.003"),
                  false, 200, ""},
        ReplyCase{"invalidStatusLine", ScriptedReply::raw("HELLO WORLD\r\n\r\nVER. 1.003"), false,
                  0, ""},
        ReplyCase{"bareBodyWithoutStatusLine", ScriptedReply::raw("VER. 1.003\r\n"), false, 0, ""}),
    [](const auto& row) { return std::string(row.param.name); });

// Both servers accept the connection, so the connect time-out does not help; the total one must
// end the request. The trickled reply is 29 bytes long, about 29 seconds at this pace, and its
// steady progress must not extend the limit.
TEST(HttpGet, SlowServersFailWithinTheInjectedTotalTimeout)
{
    const struct {
        const char* name;
        ScriptedReply reply;
    } cases[] = {
        {"never answers", ScriptedReply::silent()},
        {"one byte per second", ScriptedReply::trickle("HTTP/1.0 200 OK\r\n\r\nVER. 1.003", 1s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server(c.reply);
        const auto client =
            make_curl_http_client({.connect_timeout_ms = 1000, .total_timeout_ms = 1500});
        const auto start = std::chrono::steady_clock::now();
        const HttpResponse r = client->get(server.url("/v"));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        // The lower bound, a little under the 1500 ms set above, shows that the time-out ended the
        // request and not some earlier error; the upper one leaves room for a busy machine.
        EXPECT_GE(elapsed, 1400ms);
        EXPECT_LT(elapsed, 4s);
    }
}

TEST(HttpGet, RefusedConnectionFails)
{
    // A bound socket that does not listen: the kernel answers with a reset.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed, so the port is 0 and bind lets the kernel pick a free one; getsockname then reads
    // back which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    // The socket stays open until the request is over, which keeps the port from being given to
    // another program that might answer.
    const HttpResponse r = make_curl_http_client()->get(
        "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/v");
    ::close(fd);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
}

TEST(HttpGet, OtherSchemesAreRefusedWithoutConnecting)
{
    HttpTestServer server;
    const std::string port = std::to_string(server.port());
    // The first two URLs point at the running test server, so a refusal cannot be put down to a
    // missing listener. The file URL involves no server; there the empty body shows that nothing
    // was read.
    for (const std::string& url :
         {"https://127.0.0.1:" + port + "/v", "ftp://127.0.0.1:" + port + "/v",
          std::string("file:///etc/hostname")}) {
        SCOPED_TRACE(url);
        const HttpResponse r = make_curl_http_client()->get(url);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.body.empty());
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpGet, UnusableLibcurlFailsEveryRequestWithTheReason_withoutConnecting)
{
    const struct {
        const char* library;
        const char* reason; // part of what dlopen or dlsym says
    } cases[] = {
        {"libtrellan-no-such-curl.so.4", "cannot open shared object file"},
        // A real library, but not libcurl: opening works, the look-up does not.
        {"libm.so.6", "curl_global_init"},
    };
    HttpTestServer server(ScriptedReply::http(200, "VER. 1.003"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        const auto client = make_curl_http_client({.curl_library = c.library});
        // Stays false throughout, so the failure of the cancellable request comes from the library
        // and not from a cancellation.
        const std::atomic<bool> cancel{false};
        // Twice: a failed load is not remembered as a half-opened library.
        for (const HttpResponse& r :
             {client->get(server.url("/v")), client->get_cancellable(server.url("/v"), cancel)}) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.body.empty());
            EXPECT_TRUE(
                r.error.starts_with("libcurl (" + std::string(c.library) + ") is not available: "))
                << r.error;
            EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

// The objects the dynamic loader maps before main() for this test program,
// which links the platform library as the program does: the loader's own
// listing (what ldd shows), taken by running the program with
// LD_TRACE_LOADED_OBJECTS, which stops it before any code of ours runs.
std::string objects_loaded_at_start()
{
    // The link is resolved here, in the test process, to get a real path that can be passed to the
    // spawned program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int out[2];
    if (::pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child: its standard output becomes the pipe's write end, and the
    // read end it has no use for is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(self.c_str()), nullptr};
    char trace[] = "LD_TRACE_LOADED_OBJECTS=1";
    // This is the child's whole environment, so a variable such as LD_PRELOAD set for the test run
    // cannot add to the listing.
    char* envp[] = {trace, nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself; on anything but 0 there is no child, and the
    // reading and waiting below are skipped.
    const int rc = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string listing;
    char buffer[4096];
    // Reads to end of file, which comes because the parent has closed its own write end. Reading
    // goes before waitpid: a child blocked on a full pipe would not exit, and both would wait
    // forever.
    for (ssize_t n; rc == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        listing.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (rc == 0)
        ::waitpid(pid, nullptr, 0);
    return listing;
}

TEST(HttpGet, LibcurlIsNotLoadedAtStart)
{
    const std::string listing = objects_loaded_at_start();
    // Guards the check below: an empty listing, as returned when the pipe or the spawn fails,
    // holds no "libcurl" either and would pass without having shown anything.
    ASSERT_NE(listing.find("libc.so"), std::string::npos) << "no loader listing:\n" << listing;
    EXPECT_EQ(listing.find("libcurl"), std::string::npos) << listing;
}

} // namespace
} // namespace trellan
