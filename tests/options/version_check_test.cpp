// The version check against answers from a real HTTP server on 127.0.0.1,
// its worker thread, and the timer rules.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <vector>

#include "options/version_check.h"
#include "support/http_test_server.h"

namespace trellan {
namespace {

using namespace std::chrono_literals;
using test::HttpTestServer;
using test::ScriptedReply;

constexpr const char* endpoint_path = "/home/download/GetversionSW.asp?nomesw=SW48213";

HttpOptions short_timeouts()
{
    return {.connect_timeout_ms = 2000, .total_timeout_ms = 3000};
}

struct AnswerCase {
    const char* name;
    int status;
    std::string body;
    int conv; // Conv_Version of the body as it stands, before any trimming
    bool newer; // Check_Version with that answer
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class VersionAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(VersionAnswer, ParsesAndComparesWithOwnVersion)
{
    const AnswerCase& c = GetParam();
    EXPECT_EQ(Conv_Version(c.body), c.conv);

    HttpTestServer server(c.status >= 300 && c.status < 400
                              ? ScriptedReply::http(c.status, c.body, "Location: /elsewhere\r\n")
                              : ScriptedReply::http(c.status, c.body));
    const auto http = make_curl_http_client(short_timeouts());
    // Every row is an answer of the server, an error status or a redirect
    // included: none counts as a server that could not be reached.
    EXPECT_EQ(ask_version(*http, server.url(endpoint_path)),
              c.newer ? VersionOutcome::newer : VersionOutcome::not_newer);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind(std::string("GET ") + endpoint_path + " HTTP/1.0\r\n", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionAnswer,
    ::testing::Values(
        AnswerCase{"newer_1003", 200, "VER. 1.003", 1003, true},
        AnswerCase{"same_1002", 200, "VER. 1.002", 1002, false},
        AnswerCase{"older_0999", 200, "VER. 0.999", 999, false},
        AnswerCase{"unknownLowerCase", 200, "ver. 0.000", 0, false},
        // The leading blank splits the raw text, so Check_Version must trim first.
        AnswerCase{"unknownBetweenBlanksAndLineBreaks", 200, " \r\n VER. 0.000 \r\n", -1, false},
        AnswerCase{"newerAfterLeadingBlank_trimmedBeforeParsing", 200, " VER. 1.003", -1, true},
        AnswerCase{"newerWithLineBreaks", 200, "\r\nVER. 1.003\r\n", 1003, true},
        AnswerCase{"mixedCasePrefix_stillNewer", 200, "Ver. 1.003", 1003, true},
        AnswerCase{"noPrefixNoBlank_wholeText", 200, "1.010", 1010, true},
        AnswerCase{"sixthCharacterIgnored", 200, "VER. 1.0035", 1003, true},
        AnswerCase{"twoDigitMajor_notAnInteger", 200, "VER. 10.02", -1, false},
        AnswerCase{"tooShortAfterBlank", 200, "VER. 2", -1, false},
        AnswerCase{"secondCharacterNotChecked", 200, "VER. 1,003", 1003, true},
        AnswerCase{"charactersCountedNotBytes", 200,
                   "VER. 1\xE2\x82\xAC"
                   "003",
                   1003, true},
        AnswerCase{"errorPage", 200, "<html><body>Error</body></html>", -1, false},
        // Binary bytes: whatever the first characters say, no version.
        AnswerCase{"nulAfterTheVersion", 200, std::string("VER. 1.003\0", 11), 1003, false},
        AnswerCase{"nulAndBinaryAfterTheVersion", 200,
                   std::string("VER. 1.003\0\x01\xff\xfe\x89PNG", 16), 1003, false},
        AnswerCase{"controlCharacterBeforeTheVersion", 200, "\x01VER. 1.003", 1003, false},
        AnswerCase{"escapeSequenceAfterTheVersion", 200, "VER. 1.003\x1b[0m", 1003, false},
        AnswerCase{"invalidUtf8AfterTheVersion", 200, "VER. 1.003\xff", 1003, false},
        AnswerCase{"deleteCharacterInside", 200, "VER. 1.003\x7f", 1003, false},
        AnswerCase{"tabAndLineBreaks_stillText", 200, "\tVER. 1.003\r\n\t", 1003, true},
        AnswerCase{"empty", 200, "", -1, false},
        AnswerCase{"notFound_bodyIgnored", 404, "VER. 9.999", 9999, false},
        AnswerCase{"redirect_bodyIgnored", 302, "VER. 9.999", 9999, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(VersionCheck, UnreachableServerIsNotNewer)
{
    HttpTestServer server(ScriptedReply::silent());
    const auto http = make_curl_http_client({.connect_timeout_ms = 500, .total_timeout_ms = 500});
    EXPECT_FALSE(Check_Version(*http, server.url(endpoint_path)));
    EXPECT_EQ(ask_version(*http, server.url(endpoint_path)), VersionOutcome::unreachable);
}

// An answer slow enough that a second start is sure to find the first running.
ScriptedReply slow_newer_answer()
{
    return ScriptedReply::trickle("HTTP/1.0 200 OK\r\n\r\nVER. 1.003", 20ms);
}

TEST(VersionCheckWorker, SecondStartWhileRunning_joinsIt_bothReported_thenReusable)
{
    HttpTestServer server(slow_newer_answer());
    const auto http = make_curl_http_client(short_timeouts());
    VersionCheckWorker worker(*http, server.url(endpoint_path));

    std::promise<bool> first;
    std::promise<bool> second;
    ASSERT_TRUE(worker.start([&](bool newer) { first.set_value(newer); }));
    EXPECT_FALSE(worker.start([&](bool newer) { second.set_value(newer); })) << "no second request";

    auto done = first.get_future();
    auto second_done = second.get_future();
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(second_done.wait_for(10s), std::future_status::ready)
        << "the one who asked second got no answer";
    EXPECT_TRUE(done.get());
    EXPECT_TRUE(second_done.get());
    EXPECT_EQ(server.requests().size(), 1u);

    // Idle again once the result is out: the next check goes through.
    server.set_reply(ScriptedReply::http(200, "VER. 1.002"));
    std::promise<bool> again;
    ASSERT_TRUE(worker.start([&](bool newer) { again.set_value(newer); }));
    auto again_done = again.get_future();
    ASSERT_EQ(again_done.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(again_done.get());
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(VersionCheckWorker, ReportMayStartTheNextCheck)
{
    HttpTestServer server(ScriptedReply::http(200, "VER. 1.003"));
    const auto http = make_curl_http_client(short_timeouts());
    VersionCheckWorker worker(*http, server.url(endpoint_path));

    std::promise<bool> chained;
    std::atomic<bool> restarted = false;
    ASSERT_TRUE(worker.start(
        [&](bool) { restarted = worker.start([&](bool newer) { chained.set_value(newer); }); }));
    auto done = chained.get_future();
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(done.get());
}

// Closing the program destroys the worker; a server that never answers, or
// one that answers a byte at a time, must not hold that up for the client's
// 30-second time-out, and the cut-short check must not report "no newer".
struct SlowServer {
    const char* name;
    ScriptedReply reply;
};

void PrintTo(const SlowServer& c, std::ostream* os)
{
    *os << c.name;
}

class WorkerShutdown : public ::testing::TestWithParam<SlowServer> {};

TEST_P(WorkerShutdown, DestructionCancelsTheRunningRequest_quicklyAndWithoutCallback)
{
    HttpTestServer server(GetParam().reply);
    const auto http = make_curl_http_client(); // the program's own, 30 s time-out
    std::atomic<int> calls = 0;
    std::optional<VersionCheckWorker> worker(std::in_place, *http, server.url(endpoint_path));
    ASSERT_TRUE(worker->start([&](bool) { ++calls; }));
    // Let the request reach the server before the worker goes away.
    for (int i = 0; i < 500 && server.requests().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.requests().size(), 1u);

    const auto begin = std::chrono::steady_clock::now();
    worker.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
    EXPECT_EQ(calls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    SlowServers, WorkerShutdown,
    ::testing::Values(SlowServer{"neverAnswers", ScriptedReply::silent()},
                      SlowServer{
                          "tricklesTheAnswer",
                          ScriptedReply::trickle("HTTP/1.0 200 OK\r\n\r\nVER. 1.003", 500ms)}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace trellan
