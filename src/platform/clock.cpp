// The real clock: the monotonic clock in milliseconds, truncated to 32 bits.
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace trellan {
namespace {

class SystemClock final : public Clock {
public:
    std::uint32_t tick_ms() override
    {
        const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
    }
    void sleep_ms(std::uint32_t ms) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

} // namespace

Clock& system_clock()
{
    static SystemClock clock;
    return clock;
}

} // namespace trellan
