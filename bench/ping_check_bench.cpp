// Timing of the update dialog's ping check against a device that answers at
// once: the real ICMP echo client and clock, pinging 127.0.0.1.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/clock.h"
#include "platform/icmp_echo.h"
#include "update/ping_check.h"

namespace trellan {
namespace {

// The dialog would repaint here; the benchmark has no window.
class NoEvents : public EventPump {
public:
    void process_events() override {}
};

void BM_PingCheckLoopback(benchmark::State& state)
{
    const std::unique_ptr<EchoClient> echo = make_icmp_echo_client();
    NoEvents events;
    for (auto _ : state) {
        const PingOutcome outcome = ping_check(*echo, system_clock(), events, "127.0.0.1");
        if (outcome != PingOutcome::found) {
            state.SkipWithError(outcome == PingOutcome::error
                                    ? "no ICMP socket (needs CAP_NET_RAW or ping_group_range)"
                                    : "127.0.0.1 did not answer");
            break;
        }
    }
}
// Each check waits about 20 ms on purpose; a few dozen runs are plenty.
BENCHMARK(BM_PingCheckLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

} // namespace
} // namespace trellan
