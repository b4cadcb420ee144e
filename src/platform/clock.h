// The millisecond tick counter and sleeping, behind an interface so that tests
// can run time-dependent loops on a fake clock.
#pragma once

#include <cstdint>

namespace trellan {

class Clock {
public:
    virtual ~Clock() = default;
    // A millisecond counter that wraps at 2^32; take differences as unsigned.
    virtual std::uint32_t tick_ms() = 0;
    virtual void sleep_ms(std::uint32_t ms) = 0;
};

// The system's monotonic clock.
Clock& system_clock();

} // namespace trellan
