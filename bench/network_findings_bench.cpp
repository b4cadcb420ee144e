// Timing of the network findings, which the communication settings dialog
// computes at every keystroke: sound values, and values that give every kind
// of finding at once.
#include <benchmark/benchmark.h>

#include "comm/network_findings.h"

namespace trellan {
namespace {

ParGenValues values_of(const ParGenOctets& octets)
{
    ParGenValues v = pargen_defaults();
    v.octets = octets;
    v.gateway_enabled = true;
    return v;
}

void BM_NetworkFindings(benchmark::State& state, ParGenOctets octets)
{
    const ParGenValues values = values_of(octets);
    for (auto _ : state)
        benchmark::DoNotOptimize(network_findings(values));
}

BENCHMARK_CAPTURE(BM_NetworkFindings, sound,
                  ParGenOctets{"192", "168", "0", "5", "255", "255", "255", "0", "192", "168", "0",
                               "1"});
BENCHMARK_CAPTURE(BM_NetworkFindings, suspect,
                  ParGenOctets{"127", "0", "0", "0", "255", "255", "255", "0", "10", "0", "0",
                               "1"});
BENCHMARK_CAPTURE(BM_NetworkFindings, maskWithHole,
                  ParGenOctets{"10", "0", "0", "5", "255", "0", "255", "0", "10", "0", "0", "1"});

} // namespace
} // namespace trellan
