// The check of a device after its update; see verify.h.
#include "update/verify.h"

namespace trellan {

VerifyResult verify_device(EchoClient& echo, Clock& clock, EventPump& events,
                           const std::string& address, std::uint32_t bound_ms,
                           const std::function<void(std::uint32_t elapsed_ms)>& progress)
{
    const std::uint32_t t0 = clock.tick_ms();
    const auto elapsed = [&] { return static_cast<std::uint32_t>(clock.tick_ms() - t0); };
    for (std::uint32_t next_attempt = verify_interval_ms;; next_attempt += verify_interval_ms) {
        const Result<EchoReply> reply = echo.echo(address, address, verify_answer_timeout_ms);
        if (reply && reply->kind == EchoReply::Kind::reply && reply->data_bytes > 0)
            return {VerifyOutcome::answered, elapsed()};
        // No request goes out once the bound has passed: the last one is the
        // one made before it.
        while (elapsed() < next_attempt && elapsed() < bound_ms) {
            clock.sleep_ms(ping_event_interval_ms);
            events.process_events();
            if (events.abandoned())
                return {VerifyOutcome::cancelled, elapsed()};
            if (progress)
                progress(elapsed());
        }
        if (elapsed() >= bound_ms)
            return {VerifyOutcome::silent, elapsed()};
    }
}

} // namespace trellan
