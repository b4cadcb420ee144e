// After the updater reports success: does the device answer at the address
// its new settings give it? A device restarts after an update, so the check
// keeps asking until it answers or a bound passes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "context/app_context.h"
#include "platform/clock.h"
#include "platform/icmp_echo.h"
#include "update/ping_check.h"

namespace trellan {

enum class VerifyOutcome { answered, silent, cancelled };

struct VerifyResult {
    VerifyOutcome outcome = VerifyOutcome::silent;
    // From the start of the check to its end.
    std::uint32_t elapsed_ms = 0;
};

// One attempt a second, each waiting this long for its answer.
inline constexpr std::uint32_t verify_interval_ms = 1000;
inline constexpr std::uint32_t verify_answer_timeout_ms = 250;

// Sends one echo to `address` (numeric dotted IPv4) each second until one
// comes back with our data (answered), `bound_ms` have passed (silent), or
// the window that asked is closed or its Cancel pressed (cancelled: the
// pump's abandoned()). Between attempts it processes window events every
// 10 ms and reports the time waited through `progress`. An echo that cannot
// be made (no route while an adapter comes up) counts as no answer.
VerifyResult verify_device(EchoClient& echo, Clock& clock, EventPump& events,
                           const std::string& address, std::uint32_t bound_ms,
                           const std::function<void(std::uint32_t elapsed_ms)>& progress);

} // namespace trellan
