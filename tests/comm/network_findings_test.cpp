// The network findings of the communication settings, and the IPv4 value
// they are computed with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/network_findings.h"
#include "common/ipv4.h"
#include "context/app_context.h"
#include "i18n/language.h"

namespace trellan {
namespace {

// Checks which findings a set of communication values gives, and the address arithmetic beneath
// them. Each table row holds dotted strings; values_of turns them into octet texts,
// network_findings judges these, and the result must equal the expected sentence ids with their
// values, order included. The tests after the table take what its rows leave out: other number
// notations, adapter addresses and translated text. The last two check parsing and subnets alone,
// so a failure there can explain one in the table.
struct FindingCase {
    const char* name;
    const char* ip;
    const char* mask;
    const char* gateway; // nullptr: the gateway is off
    std::vector<NetFinding> expected;
};

// googletest finds this by argument-dependent lookup and prints the row's name in a failure, not
// the bytes of the struct.
void PrintTo(const FindingCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds on the defaults, so with a null gateway the gateway octets keep their default texts and
// only the switch is off.
ParGenValues values_of(const FindingCase& c)
{
    ParGenValues v = pargen_defaults();
    const auto put = [&](std::size_t offset, const char* dotted) {
        const auto parts = split_dotted(dotted);
        // Text that does not split, such as "x", puts "bad" into all four octets, which makes the
        // whole address unreadable rather than one part of it.
        for (std::size_t i = 0; i < octets_per_address; ++i)
            v.octets[offset + i] = parts ? (*parts)[i] : std::string("bad");
    };
    put(ip_offset, c.ip);
    put(mask_offset, c.mask);
    v.gateway_enabled = c.gateway != nullptr;
    if (c.gateway)
        put(gateway_offset, c.gateway);
    return v;
}

const FindingCase finding_cases[] = {
    {"soundValues_noFinding", "192.168.0.5", "255.255.255.0", "192.168.0.1", {}},
    {"gatewayOff_notJudged", "192.168.0.5", "255.255.255.0", nullptr, {}},
    {"maskWithHole_namesNearestMask",
     "10.0.0.5",
     "255.255.0.255",
     nullptr,
     {{Str::MaskHasGap, {"255.255.0.255", "255.255.0.0", "16"}}}},
    {"maskTypoInSecondOctet_nearestIsLonger",
     "10.0.0.5",
     "255.254.255.0",
     nullptr,
     {{Str::MaskHasGap, {"255.254.255.0", "255.255.255.0", "24"}}}},
    {"maskTie_takesTheWiderSubnet",
     "10.0.0.5",
     "255.255.254.128",
     nullptr,
     {{Str::MaskHasGap, {"255.255.254.128", "255.255.254.0", "23"}}}},
    {"maskZero", "10.0.0.5", "0.0.0.0", nullptr, {{Str::MaskZero, {}}}},
    {"addressIsNetwork",
     "192.168.0.0",
     "255.255.255.0",
     nullptr,
     {{Str::AddressIsNetwork, {"192.168.0.0", "192.168.0.0/24"}}}},
    {"addressIsBroadcast",
     "10.1.255.255",
     "255.255.0.0",
     nullptr,
     {{Str::AddressIsBroadcast, {"10.1.255.255", "10.1.0.0/16"}}}},
    {"slash31_bothAddressesUsable", "10.0.0.1", "255.255.255.254", nullptr, {}},
    {"slash32_usable", "10.0.0.0", "255.255.255.255", nullptr, {}},
    {"thisNetwork", "0.1.2.3", "255.0.0.0", nullptr, {{Str::AddressThisNetwork, {"0.1.2.3"}}}},
    {"loopback", "127.0.0.5", "255.255.255.0", nullptr, {{Str::AddressLoopback, {"127.0.0.5"}}}},
    {"linkLocal",
     "169.254.7.9",
     "255.255.0.0",
     nullptr,
     {{Str::AddressLinkLocal, {"169.254.7.9"}}}},
    {"multicast", "239.1.2.3", "255.255.255.0", nullptr, {{Str::AddressMulticast, {"239.1.2.3"}}}},
    {"reserved", "250.1.2.3", "255.255.255.0", nullptr, {{Str::AddressReserved, {"250.1.2.3"}}}},
    {"gatewayOutside_namesSubnet",
     "192.168.0.5",
     "255.255.255.0",
     "192.168.1.1",
     {{Str::GatewayOutside, {"192.168.1.1", "192.168.0.0/24"}}}},
    {"gatewayIsAddress",
     "192.168.0.5",
     "255.255.255.0",
     "192.168.0.5",
     {{Str::GatewayIsAddress, {"192.168.0.5"}}}},
    {"gatewayIsNetwork",
     "192.168.0.5",
     "255.255.255.0",
     "192.168.0.0",
     {{Str::GatewayIsNetwork, {"192.168.0.0", "192.168.0.0/24"}}}},
    {"gatewayIsBroadcast",
     "192.168.0.5",
     "255.255.255.0",
     "192.168.0.255",
     {{Str::GatewayIsBroadcast, {"192.168.0.255", "192.168.0.0/24"}}}},
    {"severalAtOnce_inFieldOrder",
     "127.0.0.0",
     "255.255.255.0",
     "10.0.0.1",
     {{Str::AddressLoopback, {"127.0.0.0"}},
      {Str::AddressIsNetwork, {"127.0.0.0", "127.0.0.0/24"}},
      {Str::GatewayOutside, {"10.0.0.1", "127.0.0.0/24"}}}},
    {"unreadableMask_leftToTheCheck", "192.168.0.0", "x", "10.0.0.1", {}},
    {"unreadableAddress_maskStillJudged",
     "x",
     "255.0.255.0",
     nullptr,
     {{Str::MaskHasGap, {"255.0.255.0", "255.0.0.0", "8"}}}},
};

class NetworkFindings : public testing::TestWithParam<FindingCase> {};

TEST_P(NetworkFindings, AreTheSentencesWithTheirValues)
{
    EXPECT_EQ(network_findings(values_of(GetParam())), GetParam().expected);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, NetworkFindings, testing::ValuesIn(finding_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(NetworkFindings, ReadOctetsAsTheCheckDoes)
{
    // Hex and leading blanks are octets to the check, so they are here.
    ParGenValues v = pargen_defaults();
    v.octets = {" 0x7F", "0", "0", "1", "$FF", "255", "255", "0", "0", "0", "0", "0"};
    EXPECT_EQ(network_findings(v),
              (std::vector<NetFinding>{{Str::AddressLoopback, {"127.0.0.1"}}}));
}

// An address one of this computer's adapters holds: no device could be told
// apart from the computer there. Loopback keeps its own finding alone.
TEST(NetworkFindings, AnAddressOfThisComputer)
{
    const std::vector<AdapterAddress> adapters = {
        {"lo", {Ipv4Address(127, 0, 0, 1), Ipv4Address::mask_of_prefix(8)}, true},
        {"eth0", {Ipv4Address(10, 77, 1, 5), Ipv4Address::mask_of_prefix(24)}, false}};
    ParGenValues v = pargen_defaults();
    v.octets = {"10", "77", "1", "5", "255", "255", "255", "0", "0", "0", "0", "0"};
    EXPECT_EQ(network_findings(v, adapters),
              (std::vector<NetFinding>{{Str::FindingOwnAddress, {"10.77.1.5", "eth0"}}}));
    v.octets[3] = "6";
    EXPECT_TRUE(network_findings(v, adapters).empty());
    // Although the adapter "lo" holds this address, passing the adapters must add nothing to the
    // loopback finding.
    v.octets = {"127", "0", "0", "1", "255", "0", "0", "0", "0", "0", "0", "0"};
    EXPECT_EQ(network_findings(v, adapters), network_findings(v));
}

TEST(NetworkFindings, TextFillsTheTranslationsPlaceholdersInItsOrder)
{
    AppContext ctx;
    Set_Default_Lang(ctx);
    // Set after the default language is loaded, so this one text differs while MaskZero keeps its
    // default. It swaps the two values and has a %3 for which the finding has no value; that one
    // stays as written.
    ctx.Lang_Strings[static_cast<std::size_t>(Str::GatewayOutside)] = "%2 lacks %1 %3";
    const std::vector<NetFinding> findings = {{Str::GatewayOutside, {"10.0.0.1", "127.0.0.0/24"}},
                                              {Str::MaskZero, {}}};
    EXPECT_EQ(sentences_text(ctx, findings),
              "127.0.0.0/24 lacks 10.0.0.1 %3\n" + default_text(Str::MaskZero));
}

TEST(Ipv4, SplitsAndReadsDottedTextAsTheAddressFieldsDo)
{
    // Blanks around a part are dropped, but its digits stay as typed: "040" keeps its leading
    // zero.
    EXPECT_EQ(split_dotted("  10 . 20.30 .040 "),
              (std::array<std::string, 4>{"10", "20", "30", "040"}));
    // $A is 10 and 0x14 is 20; a leading zero does not mean octal, so 040 is 40 and not 32.
    EXPECT_EQ(Ipv4Address::from_dotted("$A.0x14.30.040")->text(), "10.20.30.40");
    for (const char* bad : {"10.20.30", "10.20.30.40.50", "10.20.30.256", "a.b.c.d", ""})
        EXPECT_FALSE(split_dotted(bad)) << bad;
}

TEST(Ipv4, MasksAndSubnets)
{
    EXPECT_EQ(Ipv4Address(255, 255, 255, 0).prefix_length(), 24);
    EXPECT_EQ(Ipv4Address(0, 0, 0, 0).prefix_length(), 0);
    EXPECT_EQ(Ipv4Address(255, 255, 255, 255).prefix_length(), 32);
    EXPECT_FALSE(Ipv4Address(255, 0, 255, 0).prefix_length());
    EXPECT_FALSE(Ipv4Address(0, 0, 0, 1).prefix_length());

    const Ipv4Subnet s{Ipv4Address(10, 1, 2, 3), Ipv4Address(255, 255, 252, 0)};
    EXPECT_EQ(s.network().text(), "10.1.0.0");
    EXPECT_EQ(s.broadcast().text(), "10.1.3.255");
    EXPECT_EQ(s.network_text(), "10.1.0.0/22");
    EXPECT_EQ(s.text(), "10.1.2.3/22");
    EXPECT_TRUE(s.contains(Ipv4Address(10, 1, 3, 200)));
    EXPECT_FALSE(s.contains(Ipv4Address(10, 1, 4, 0)));
}

} // namespace
} // namespace trellan
