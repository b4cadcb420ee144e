// The ping-check loop; see ping_check.h.
#include "update/ping_check.h"

namespace trellan {

PingOutcome ping_check(EchoClient& echo, Clock& clock, EventPump& events,
                       const std::string& address)
{
    const std::uint32_t t0 = clock.tick_ms();
    // The latest attempt's answer: the last one decides.
    bool answered_with_data = false;
    int count = 0;
    for (;;) {
        const Result<EchoReply> reply = echo.echo(address, address, ping_answer_timeout_ms);
        if (!reply)
            return PingOutcome::error;
        // A time-out counts as an answer without data.
        answered_with_data = reply->kind == EchoReply::Kind::reply && reply->data_bytes > 0;
        clock.sleep_ms(ping_event_interval_ms);
        events.process_events();
        if (events.abandoned())
            return PingOutcome::abandoned;
        if (answered_with_data && ++count >= 2)
            break;
        // Tick differences are unsigned 32-bit so that a wrap of the counter
        // neither ends the check early nor stretches it.
        if (static_cast<std::uint32_t>(clock.tick_ms() - t0) > ping_check_limit_ms)
            break;
    }
    return answered_with_data ? PingOutcome::found : PingOutcome::not_found;
}

} // namespace trellan
