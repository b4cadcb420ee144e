// The ping check of the update dialog: does the device answer echo requests?
// The echo client, the clock and the dialog's event processing come in from
// outside, so the loop runs the same against a device and a script.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/icmp_echo.h"

namespace trellan {

// Lets the window repaint and react while the check waits.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void process_events() = 0;
    // True once the window that asked for the check has been closed (from an
    // event handled by process_events); the check then ends at once.
    virtual bool abandoned() const { return false; }
};

enum class PingOutcome { found, not_found, error, abandoned };

// One echo per attempt to `address` (numeric dotted IPv4), the address as its
// data, 400 ms per answer. Stops after the second attempt that ended with an
// answer carrying data, or with the first attempt that finishes more than
// 10 s after the start. The LAST attempt decides: found only if it brought
// data back, so a device that answered early and then went quiet is not
// found. An error of the echo client (no socket) ends the check with
// `error`; a window closed while the check waits ends it with `abandoned`
// before the next request goes out.
PingOutcome ping_check(EchoClient& echo, Clock& clock, EventPump& events,
                       const std::string& address);

// The time limits of the check, in milliseconds.
inline constexpr std::uint32_t ping_answer_timeout_ms = 400;
inline constexpr std::uint32_t ping_check_limit_ms = 10000;
inline constexpr std::uint32_t ping_event_interval_ms = 10;

} // namespace trellan
