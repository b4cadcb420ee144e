// A clock for tests that moves only when told: the code under test sleeping,
// or a stand-in (an echo client's wait) advancing it. Loops bounded by time
// then run in no real time at all, and their timing is exact.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace trellan::test {

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::uint32_t start = 0) : now_(start) {}

    std::uint32_t tick_ms() override { return now_; }
    // Wraps at 2^32 as the real counter does.
    void sleep_ms(std::uint32_t ms) override
    {
        now_ += ms;
        slept_ += ms;
        if (on_sleep)
            on_sleep(ms);
    }

    // Time that passes outside a sleep: not counted in slept().
    void advance(std::uint32_t ms) { now_ += ms; }
    // Every millisecond the code under test slept, across any wrap.
    std::uint64_t slept() const { return slept_; }

    // Called after each sleep with its length, e.g. to give a real child
    // process some real time while fake time runs.
    std::function<void(std::uint32_t ms)> on_sleep;

private:
    std::uint32_t now_;
    std::uint64_t slept_ = 0;
};

} // namespace trellan::test
