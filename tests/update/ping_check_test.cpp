// The ping-check loop against a scripted echo client on a fake clock.
#include "update/ping_check.h"

#include <functional>
#include <gtest/gtest.h>

#include "support/counting_pump.h"
#include "support/fake_clock.h"
#include "support/scripted_echo.h"

namespace trellan {
namespace {

using test::CountingPump;
using test::EchoAnswer;
using test::FakeClock;
using test::ScriptedEcho;

// What the device (or the client) does on one attempt.
const EchoAnswer answers{EchoReply{EchoReply::Kind::reply, 13}, 3};
const EchoAnswer silent{EchoReply{EchoReply::Kind::timeout}};
const EchoAnswer empty_reply{EchoReply{EchoReply::Kind::reply, 0}, 3};
const EchoAnswer fails{Error{"scripted failure"}};

struct PingCase {
    const char* name;
    std::uint32_t start_tick;
    std::function<EchoAnswer(int attempt)> script;
    PingOutcome outcome;
    int attempts;
    // Time the whole check took on the fake clock.
    std::uint32_t min_elapsed_ms;
    std::uint32_t max_elapsed_ms;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const PingCase& c, std::ostream* os)
{
    *os << c.name;
}

// A silent attempt takes 400 ms plus one 10 ms event pause, so a device that
// never answers is tried 25 times: the 25th attempt ends at 10250 ms, the
// first one past 10 s.
const PingCase ping_cases[] = {
    {"alwaysAnswers_foundAfterSecondAnswer", 1000, [](int) { return answers; }, PingOutcome::found,
     2, 26, 26},
    {"neverAnswers_notFoundJustAfterTenSeconds", 1000, [](int) { return silent; },
     PingOutcome::not_found, 25, 10250, 10250},
    {"answersThenSilent_lastAttemptDecides", 1000, [](int n) { return n == 1 ? answers : silent; },
     PingOutcome::not_found, 26, 10001, 10500},
    {"answerWithoutData_isNoAnswer", 1000, [](int) { return empty_reply; }, PingOutcome::not_found,
     770, 10001, 10020},
    {"answersNeedNotBeConsecutive", 1000, [](int n) { return n == 2 ? silent : answers; },
     PingOutcome::found, 3, 436, 436},
    {"lateAnswersStillFound", 1000, [](int n) { return n <= 10 ? silent : answers; },
     PingOutcome::found, 12, 4126, 4126},
    {"clientError_endsCheckAtOnce", 1000, [](int) { return fails; }, PingOutcome::error, 1, 0, 0},
    {"errorAfterAnAnswer_isStillError", 1000, [](int n) { return n == 1 ? answers : fails; },
     PingOutcome::error, 2, 13, 13},
    {"tickWrapDuringSilence_doesNotEndEarly", 0xFFFFFFFFu - 5000, [](int) { return silent; },
     PingOutcome::not_found, 25, 10250, 10250},
    {"tickWrapWhileAnswering_found", 0xFFFFFFFFu - 10, [](int) { return answers; },
     PingOutcome::found, 2, 26, 26},
};

class PingCheckTest : public testing::TestWithParam<PingCase> {};

TEST_P(PingCheckTest, outcomeAttemptsAndDuration)
{
    const PingCase& c = GetParam();
    FakeClock clock(c.start_tick);
    ScriptedEcho echo(clock, c.script);
    CountingPump pump;

    const PingOutcome outcome = ping_check(echo, clock, pump, "10.1.2.3");

    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(echo.requests(), c.attempts);
    const std::uint32_t elapsed = clock.tick_ms() - c.start_tick;
    EXPECT_GE(elapsed, c.min_elapsed_ms);
    EXPECT_LE(elapsed, c.max_elapsed_ms);
    // The window stays live: events are processed after every attempt that
    // did not fail.
    EXPECT_EQ(pump.calls, c.outcome == PingOutcome::error ? c.attempts - 1 : c.attempts);
    for (int i = 0; i < echo.requests(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        EXPECT_EQ(echo.hosts[at], "10.1.2.3");
        EXPECT_EQ(echo.datas[at], "10.1.2.3") << "the request carries the address text";
        EXPECT_EQ(echo.timeouts[at], 400u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PingCheckTest, testing::ValuesIn(ping_cases),
                         [](const testing::TestParamInfo<PingCase>& row) {
                             return std::string(row.param.name);
                         });

// The window closes while the check waits on a silent device.
TEST(PingCheckAbandoned, closedWindowEndsTheCheckBeforeTheNextRequest)
{
    for (int close_at : {1, 3}) {
        FakeClock clock(1000);
        ScriptedEcho echo(clock, [](int) { return silent; });
        CountingPump pump(close_at);
        EXPECT_EQ(ping_check(echo, clock, pump, "10.1.2.3"), PingOutcome::abandoned);
        EXPECT_EQ(echo.requests(), close_at) << "no request after the window closed";
        EXPECT_LE(clock.tick_ms() - 1000, static_cast<std::uint32_t>(close_at) * 410u);
    }
}

} // namespace
} // namespace trellan
