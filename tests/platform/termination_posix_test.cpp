// Requests to end from outside, sent to this very process as real signals.
#include "platform/termination.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "robustness/child_check.h"

namespace trellan {
namespace {

using namespace std::chrono_literals;

bool wait_until(const std::atomic<int>& value, int at_least)
{
    for (int i = 0; i < 500 && value.load() < at_least; ++i)
        std::this_thread::sleep_for(10ms);
    return value.load() >= at_least;
}

// In a child: a signal that the watch misses ends the process, and the
// handlers it leaves behind must not leak into the next test.
TEST(TerminationWatch, eachSignalCallsBack_andDefaultsComeBackAfterwards)
{
    EXPECT_CHILD_CHECK_PASSES([]() -> std::string {
        std::atomic<int> calls{0};
        std::atomic<bool> on_signalled_thread{false};
        const std::thread::id signalled = std::this_thread::get_id();
        {
            const auto watch = watch_termination_requests([&] {
                if (std::this_thread::get_id() == signalled)
                    on_signalled_thread = true;
                ++calls;
            });
            if (!watch)
                return "no watch";
            int expected = 0;
            for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
                ::kill(::getpid(), sig);
                if (!wait_until(calls, ++expected))
                    return "no call for signal " + std::to_string(sig);
            }
            if (on_signalled_thread)
                return "called on the signalled thread, not the watch's own";
        }
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction now {};
            ::sigaction(sig, nullptr, &now);
            if (now.sa_handler != SIG_DFL)
                return "signal " + std::to_string(sig) + " still handled after the watch";
        }
        return "";
    });
}

} // namespace
} // namespace trellan
