// The search on Windows (run under Wine): ICMP through IcmpSendEcho2 with
// completion routines and the neighbour table through GetIpNetTable2, over a
// loopback range, whose addresses are all this computer's. Hardware
// addresses are checked on Linux, in namespaces of the test's own.
#include <gtest/gtest.h>

#include "discovery/device_sweep.h"

namespace trellan {
namespace {

TEST(DeviceSweepWindows, ALoopbackRangeAnswersAndIsListedAsThisComputer)
{
    const std::vector<AdapterAddress> adapters = {
        {"Loopback", {Ipv4Address(127, 0, 0, 1), Ipv4Address::mask_of_prefix(8)}, true}};
    auto planned = make_sweep_plan(adapters, "", "127.0.0.0/29", {});
    ASSERT_TRUE(std::holds_alternative<SweepPlan>(planned));
    SweepSystem system = system_sweep();
    SweepObserver quiet;
    SweepTiming timing;
    timing.timeout_ms = 500;
    const SweepOutcome outcome = run_sweep(std::get<SweepPlan>(planned), {}, system, quiet, timing);
    ASSERT_FALSE(outcome.error.has_value()) << *outcome.error;
    EXPECT_FALSE(outcome.arp_sent) << "no ARP requests of our own on Windows";
    EXPECT_FALSE(outcome.neighbour_error.has_value()) << *outcome.neighbour_error;
    ASSERT_EQ(outcome.devices.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const FoundDevice& device = outcome.devices[i];
        EXPECT_EQ(device.address, Ipv4Address(127, 0, 0, static_cast<std::uint8_t>(i + 1)));
        EXPECT_TRUE(device.this_computer);
        EXPECT_EQ(device.by, AnsweredBy::echo);
        EXPECT_TRUE(device.hardware_addresses.empty());
    }
    EXPECT_TRUE(read_neighbour_table().ok());
    EXPECT_FALSE(hardware_address_of(Ipv4Address(127, 0, 0, 1)).has_value());
}

} // namespace
} // namespace trellan
