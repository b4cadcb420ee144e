// The real clock: CLOCK_MONOTONIC in milliseconds, truncated to 32 bits.
#include "platform/clock.h"

#include <time.h>

namespace trellan {
namespace {

class SystemClock final : public Clock {
public:
    std::uint32_t tick_ms() override
    {
        timespec ts{};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                        static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
        return static_cast<std::uint32_t>(ms);
    }
    void sleep_ms(std::uint32_t ms) override
    {
        timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        while (::nanosleep(&ts, &ts) != 0) {
        }
    }
};

} // namespace

Clock& system_clock()
{
    static SystemClock clock;
    return clock;
}

} // namespace trellan
