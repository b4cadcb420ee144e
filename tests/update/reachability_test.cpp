// The ping check's hint: why a device does not answer, from this computer's
// adapters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/reachability.h"

namespace trellan {
namespace {

AdapterAddress adapter(const char* name, const char* address, int prefix, bool loopback = false,
                       bool point_to_point = false)
{
    return {name,
            {*Ipv4Address::from_dotted(address), Ipv4Address::mask_of_prefix(prefix)},
            loopback,
            point_to_point};
}

struct HintCase {
    const char* name;
    const char* device;
    const char* device_mask;
    std::vector<AdapterAddress> adapters;
    // Compared whole, so the order of the values matters: the adapter and its address when one
    // shares the subnet, otherwise the device's subnet, the address list if there is one, and the
    // suggested address last.
    Sentence expected;
    // Addresses that the suggestion has to skip. The default lets the other rows leave it out.
    std::vector<Ipv4Address> in_use = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HintCase.
void PrintTo(const HintCase& c, std::ostream* os)
{
    *os << c.name;
}

const HintCase hint_cases[] = {
    {"adapterSharesSubnet_namedWithWhatToCheck",
     "192.168.0.5",
     "255.255.255.0",
     {adapter("lo", "127.0.0.1", 8, true), adapter("eth0", "192.168.0.20", 24)},
     {Str::HintAdapterInSubnet, {"eth0", "192.168.0.20/24"}}},
    {"judgedByTheAdaptersOwnPrefix_notTheDevicesMask",
     "10.1.200.7",
     "255.255.255.0",
     {adapter("eth0", "10.1.0.3", 16)},
     {Str::HintAdapterInSubnet, {"eth0", "10.1.0.3/16"}}},
    {"noAdapterInSubnet_listsAddressesWithoutLoopback_suggestsTopOfRange",
     "192.168.0.1",
     "255.255.255.0",
     {adapter("lo", "127.0.0.1", 8, true), adapter("eth0", "10.0.0.3", 8),
      adapter("wlan0", "172.16.4.2", 22)},
     {Str::HintNoAdapterInSubnet,
      {"192.168.0.0/24", "10.0.0.3/8 (eth0), 172.16.4.2/22 (wlan0)", "192.168.0.250"}}},
    {"slash8Counts",
     "10.200.3.4",
     "255.255.255.0",
     {adapter("eth0", "10.0.0.3", 8)},
     {Str::HintAdapterInSubnet, {"eth0", "10.0.0.3/8"}}},
    {"prefixesShorterThanSlash8AndPointToPointPeers_doNotCount",
     "10.77.1.21",
     "255.255.255.0",
     {adapter("any0", "10.9.9.9", 0), adapter("wide0", "10.1.1.1", 7),
      adapter("ppp0", "10.77.1.1", 24, false, true), adapter("tun0", "10.77.1.9", 32, false, true),
      adapter("eth0", "172.16.0.2", 16)},
     {Str::HintNoAdapterInSubnet,
      {"10.77.1.0/24",
       "10.9.9.9/0 (any0), 10.1.1.1/7 (wide0), 10.77.1.1/24 (ppp0), 10.77.1.9/32 (tun0), "
       "172.16.0.2/16 (eth0)",
       "10.77.1.250"}}},
    {"onlyLoopback_noAddresses",
     "10.0.0.9",
     "255.0.0.0",
     {adapter("lo", "127.0.0.1", 8, true)},
     {Str::HintNoAddresses, {"10.0.0.0/8", "10.255.255.250"}}},
    {"maskWithHole_takenAsNearest",
     "172.20.1.1",
     "255.255.0.255",
     {},
     {Str::HintNoAddresses, {"172.20.0.0/16", "172.20.255.250"}}},
    {"slash32_takenAsSlash24",
     "192.168.7.1",
     "255.255.255.255",
     {},
     {Str::HintNoAddresses, {"192.168.7.0/24", "192.168.7.250"}}},
    // The technician types what the hint offers: it must not be the
    // gateway, the device or a box that already answers there.
    {"suggestion_neverTheGatewayTheDeviceOrOneThatAnswered",
     "10.77.1.250",
     "255.255.255.0",
     {adapter("eth0", "172.16.0.2", 16)},
     {Str::HintNoAdapterInSubnet, {"10.77.1.0/24", "172.16.0.2/16 (eth0)", "10.77.1.247"}},
     {Ipv4Address(10, 77, 1, 249), Ipv4Address(10, 77, 1, 248)}},
};

class ReachabilityHint : public testing::TestWithParam<HintCase> {};

TEST_P(ReachabilityHint, SaysWhatToChange)
{
    const HintCase& c = GetParam();
    EXPECT_EQ(reachability_hint(*Ipv4Address::from_dotted(c.device),
                                *Ipv4Address::from_dotted(c.device_mask), c.adapters, c.in_use),
              c.expected);
}

// The row names become test names, so each must be unique and made of ASCII letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Table, ReachabilityHint, testing::ValuesIn(hint_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// A plain TEST may share the suite name because the table's tests are registered under the prefix
// Table/.
TEST(ReachabilityHint, ListingFailure_givesTheSystemsReason)
{
    // The error takes the place of the adapter list in the same parameter. The hint then carries
    // only its message, with no subnet and no suggestion.
    EXPECT_EQ(reachability_hint(Ipv4Address(10, 0, 0, 1), Ipv4Address::mask_of_prefix(8),
                                Error{"no permission"}),
              (Sentence{Str::HintAdaptersUnknown, {"no permission"}}));
}

TEST(SuggestedFreeAddress, TopOfTheRangeThenDownThenUp_noneInAFullSubnet)
{
    // A /30 has two hosts, .1 and .2. Four below the last one would leave the range, so the search
    // has to stay inside it; with .1 as the device, .2 is the answer, and once .2 is in use
    // nothing is left.
    const Ipv4Subnet s{Ipv4Address(10, 0, 0, 1), Ipv4Address::mask_of_prefix(30)};
    EXPECT_EQ(suggested_free_address(s, {}), Ipv4Address(10, 0, 0, 2));
    EXPECT_EQ(suggested_free_address(s, {Ipv4Address(10, 0, 0, 2)}), std::nullopt);
    const Ipv4Subnet top{Ipv4Address(255, 255, 255, 253), Ipv4Address::mask_of_prefix(30)};
    EXPECT_EQ(suggested_free_address(top, {}), Ipv4Address(255, 255, 255, 254));
    // Six hosts: four below the last is .2, the device; below it .1 is
    // taken, so the search turns upwards.
    const Ipv4Subnet small{Ipv4Address(10, 0, 0, 2), Ipv4Address::mask_of_prefix(29)};
    EXPECT_EQ(suggested_free_address(small, {Ipv4Address(10, 0, 0, 1)}), Ipv4Address(10, 0, 0, 3));
    const Ipv4Subnet none{Ipv4Address(10, 0, 0, 2), Ipv4Address::mask_of_prefix(31)};
    EXPECT_EQ(suggested_free_address(none, {}), std::nullopt);
}

} // namespace
} // namespace trellan
