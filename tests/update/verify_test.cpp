// The check after an update: one echo a second until the device answers, the
// bound passes or the window gives up; on a fake clock and on loopback.
#include "update/verify.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/counting_pump.h"
#include "support/fake_clock.h"
#include "support/scripted_echo.h"

namespace trellan {
namespace {

using test::CountingPump;
using test::EchoAnswer;
using test::FakeClock;
using test::ScriptedEcho;

// The reply carries 11 bytes of data, and the trailing 2 is the time in ms it takes on the fake
// clock, which is why answered rows end in 2, such as 3002.
const EchoAnswer answers{EchoReply{EchoReply::Kind::reply, 11}, 2};
const EchoAnswer silent{EchoReply{EchoReply::Kind::timeout}};
const EchoAnswer empty_reply{EchoReply{EchoReply::Kind::reply, 0}, 2};
// An error instead of a reply; the check must treat it like silence and ask again.
const EchoAnswer no_route{Error{"Network is unreachable"}};

struct VerifyCase {
    const char* name;
    // The wrap row starts at 0xFFFFFFFF - 2000, so the tick passes zero after 2001 ms, in the
    // middle of the 5 s bound.
    std::uint32_t start_tick;
    // Requests count from 1: with n < 4 silent, the fourth is the one answered.
    std::function<EchoAnswer(int request)> script;
    // 0 means the window does not give up.
    int cancel_at_call;
    VerifyOutcome outcome;
    int requests;
    std::uint32_t elapsed_ms;
};

// Found by GoogleTest through the argument's namespace; without it a failing row would be printed
// as raw bytes.
void PrintTo(const VerifyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Bound 5 s: requests go out at 0, 1, 2, 3 and 4 s, then at 5 s the bound
// has passed.
const VerifyCase verify_cases[] = {
    {"answersAtOnce", 1000, [](int) { return answers; }, 0, VerifyOutcome::answered, 1, 2},
    {"answersAfterRestart", 1000, [](int n) { return n < 4 ? silent : answers; }, 0,
     VerifyOutcome::answered, 4, 3002},
    {"neverAnswers_silentAtTheBound", 1000, [](int) { return silent; }, 0, VerifyOutcome::silent, 5,
     5000},
    {"replyWithoutData_isNoAnswer", 1000, [](int) { return empty_reply; }, 0, VerifyOutcome::silent,
     5, 5000},
    {"noRouteWhileTheAdapterComesUp_keepsAsking", 1000,
     [](int n) { return n < 3 ? no_route : answers; }, 0, VerifyOutcome::answered, 3, 2002},
    {"cancelWhileWaiting", 1000, [](int) { return silent; }, 100, VerifyOutcome::cancelled, 2,
     1500},
    {"tickWrapsMidCheck", 0xFFFFFFFFu - 2000, [](int) { return silent; }, 0, VerifyOutcome::silent,
     5, 5000},
};

class VerifyTest : public testing::TestWithParam<VerifyCase> {};

// Check, echo and test share one fake clock, so the times can be compared exactly and five seconds
// cost no real waiting.
TEST_P(VerifyTest, OutcomeRequestsAndTime)
{
    const VerifyCase& c = GetParam();
    FakeClock clock(c.start_tick);
    ScriptedEcho echo(clock, c.script);
    CountingPump pump(c.cancel_at_call);
    std::uint32_t last_progress = 0;
    int progress_calls = 0;

    const VerifyResult r =
        verify_device(echo, clock, pump, "10.0.0.7", 5000, [&](std::uint32_t ms) {
            EXPECT_GE(ms, last_progress);
            last_progress = ms;
            ++progress_calls;
        });

    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(echo.requests(), c.requests);
    EXPECT_EQ(r.elapsed_ms, c.elapsed_ms);
    // Unsigned subtraction stays right across the wrap: that row ends at tick 2999, and 2999 minus
    // the start is 5000 again. This also checks the reported time against the clock itself.
    EXPECT_EQ(clock.tick_ms() - c.start_tick, c.elapsed_ms);
    for (const std::string& host : echo.hosts)
        EXPECT_EQ(host, "10.0.0.7");
    // A check answered by its first request has nothing to wait for, so neither calls nor progress
    // are demanded of it.
    if (c.requests > 1) {
        // The window is served every 10 ms while the check waits.
        EXPECT_GE(pump.calls, static_cast<int>(c.elapsed_ms / 20));
        EXPECT_GT(progress_calls, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, VerifyTest, testing::ValuesIn(verify_cases),
                         [](const testing::TestParamInfo<VerifyCase>& row) {
                             // The row name becomes part of the test name, so it must be unique
                             // and hold only letters, digits and underscores.
                             return std::string(row.param.name);
                         });

TEST(VerifyLoopback, DeviceThatAnswersIsFoundAtOnce)
{
    const std::unique_ptr<EchoClient> echo = make_icmp_echo_client();
    // Asks once directly first, so that a machine which doesn't permit or answer echoes leads to a
    // skip and not to a failure of the check.
    const Result<EchoReply> probe = echo->echo("127.0.0.1", "probe", 1000);
    if (!probe || probe->kind != EchoReply::Kind::reply)
        GTEST_SKIP() << "no loopback echo here: " << (probe ? "no answer" : probe.message());
    CountingPump pump;
    const VerifyResult r = verify_device(*echo, system_clock(), pump, "127.0.0.1", 5000, nullptr);
    EXPECT_EQ(r.outcome, VerifyOutcome::answered);
    // The second request would go out after one second, so less than that means the first one was
    // answered.
    EXPECT_LT(r.elapsed_ms, 1000u);
}

} // namespace
} // namespace trellan
