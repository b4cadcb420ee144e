// The ping-check loop; see ping_check.h.
#include "update/ping_check.h"

namespace trellan {
namespace {

// What the last reported answer was.
enum class PingState { none, data, no_data };

} // namespace

PingOutcome ping_check(EchoClient& echo, Clock& clock, EventPump& events,
                       const std::string& address)
{
    const std::uint32_t t0 = clock.tick_ms();
    // Not reset between attempts: it always holds the latest answer.
    PingState state = PingState::none;
    int count = 0;
    for (;;) {
        const std::uint32_t t1 = clock.tick_ms();
        const Result<EchoReply> reply = echo.echo(address, address, ping_answer_timeout_ms);
        if (!reply)
            return PingOutcome::error;
        // A time-out counts as an answer without data.
        state = reply->kind == EchoReply::Kind::reply && reply->data_bytes > 0 ? PingState::data
                                                                               : PingState::no_data;
        // Tick differences are unsigned 32-bit so that a wrap of the counter
        // neither ends a wait early nor stretches it.
        do {
            clock.sleep_ms(ping_event_interval_ms);
            events.process_events();
            if (events.abandoned())
                return PingOutcome::abandoned;
        } while (state == PingState::none &&
                 static_cast<std::uint32_t>(clock.tick_ms() - t1) <= ping_answer_timeout_ms);
        if (state == PingState::data && ++count >= 2)
            break;
        if (static_cast<std::uint32_t>(clock.tick_ms() - t0) > ping_check_limit_ms)
            break;
    }
    return state == PingState::data ? PingOutcome::found : PingOutcome::not_found;
}

} // namespace trellan
