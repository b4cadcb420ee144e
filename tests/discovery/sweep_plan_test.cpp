// What a search asks: ranges as typed, the default range of an adapter, the
// limits, known addresses first, and this computer's own addresses.
#include <gtest/gtest.h>

#include <filesystem>

#include "comm/pargen_file.h"
#include "discovery/known_addresses.h"
#include "discovery/sweep_plan.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

// The result is dereferenced unchecked, so it takes only well-formed dotted literals. Text that
// may be malformed goes through parse_range instead.
Ipv4Address ip(const char* dotted)
{
    return *Ipv4Address::from_dotted(dotted);
}

AdapterAddress adapter(const char* name, const char* address, int prefix, bool loopback = false)
{
    return {name, {ip(address), Ipv4Address::mask_of_prefix(prefix)}, loopback};
}

// Shared by plan_of and the refusal test, whose expected texts depend on these addresses. The /16
// is there because it is wider than the default range may be.
const std::vector<AdapterAddress> adapters = {
    adapter("lo", "127.0.0.1", 8, true),
    adapter("eth0", "10.1.2.3", 24),
    adapter("wide", "172.16.5.9", 16),
};

// On a refusal, ADD_FAILURE records the sentence's id and carries on; std::get then throws and
// ends the test, so the log still says which refusal it was.
SweepPlan plan_of(const std::string& name, const std::string& range,
                  const KnownAddresses& known = {})
{
    auto planned = make_sweep_plan(adapters, name, range, known);
    if (const Sentence* refusal = std::get_if<Sentence>(&planned))
        ADD_FAILURE() << "refused: " << static_cast<int>(refusal->id);
    return std::get<SweepPlan>(planned);
}

TEST(AddressRange, ReadsSubnetsAndSpansAndRefusesTheRest)
{
    struct Case {
        const char* text;
        std::optional<AddressRange> range;
        std::uint64_t size;
    };
    // The flag is true for subnets and false for spans. A subnet loses its network and broadcast
    // address: /24 gives 256 - 2 = 254, /20 gives 4096 - 2 = 4094. A /31 or /32 has none to lose
    // and keeps 2 and 1. A span keeps both ends: .250 to .255 and .0 to .5 make 12.
    const Case cases[] = {
        {"10.1.2.77/24", AddressRange{ip("10.1.2.0"), ip("10.1.2.255"), true}, 254},
        {" 10.1.2.0/29 ", AddressRange{ip("10.1.2.0"), ip("10.1.2.7"), true}, 6},
        {"10.1.2.4/31", AddressRange{ip("10.1.2.4"), ip("10.1.2.5"), true}, 2},
        {"10.1.2.4/32", AddressRange{ip("10.1.2.4"), ip("10.1.2.4"), true}, 1},
        {"10.0.0.0/20", AddressRange{ip("10.0.0.0"), ip("10.0.15.255"), true}, 4094},
        {"10.1.2.250-10.1.3.5", AddressRange{ip("10.1.2.250"), ip("10.1.3.5"), false}, 12},
        {"10.1.2.9 - 10.1.2.9", AddressRange{ip("10.1.2.9"), ip("10.1.2.9"), false}, 1},
        {"10.1.2.9", AddressRange{ip("10.1.2.9"), ip("10.1.2.9"), false}, 1},
        {"10.1.2.9-10.1.2.8", std::nullopt, 0},
        {"10.1.2.0/33", std::nullopt, 0},
        {"10.1.2.0/", std::nullopt, 0},
        {"10.1.2/24", std::nullopt, 0},
        {"10.1.2.256/24", std::nullopt, 0},
        {"host.example/24", std::nullopt, 0},
        {"", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const std::optional<AddressRange> range = parse_range(c.text);
        // Two empty optionals compare equal, so this line also checks the rows that must be
        // refused.
        EXPECT_EQ(range, c.range) << c.text;
        if (range) {
            EXPECT_EQ(range->size(), c.size) << c.text;
            // The computed size and the expanded list must agree, as the size limit can only be
            // trusted if they do.
            EXPECT_EQ(range->addresses().size(), c.size) << c.text;
        }
    }
    // Network and broadcast addresses are never asked.
    const auto addresses = parse_range("10.1.2.0/29")->addresses();
    EXPECT_EQ(addresses.front(), ip("10.1.2.1"));
    EXPECT_EQ(addresses.back(), ip("10.1.2.6"));
    EXPECT_EQ(parse_range("10.1.2.77/24")->text(), "10.1.2.0/24");
    EXPECT_EQ(parse_range("10.1.2.250-10.1.3.5")->text(), "10.1.2.250-10.1.3.5");
}

TEST(SweepPlan, WithoutARangeTheAdaptersSubnetAtMostA24)
{
    const SweepPlan narrow = plan_of("eth0", "");
    EXPECT_EQ(narrow.range.text(), "10.1.2.0/24");
    EXPECT_EQ(narrow.targets.size(), max_default_addresses);
    EXPECT_EQ(narrow.adapter, "eth0");
    EXPECT_EQ(narrow.adapter_address, ip("10.1.2.3"));
    // A /16 adapter: the /24 around its own address, never beyond its network.
    const SweepPlan wide = plan_of("wide", "");
    EXPECT_EQ(wide.range.text(), "172.16.5.0/24");
    EXPECT_EQ(wide.targets.size(), max_default_addresses);
}

TEST(SweepPlan, RefusesWhatCannotBeSearched)
{
    // Gives nothing when a plan was made, so one helper checks both sides of a limit.
    const auto refusal = [](const std::string& name, const std::string& range) {
        auto planned = make_sweep_plan(adapters, name, range, {});
        const Sentence* s = std::get_if<Sentence>(&planned);
        return s ? std::optional<Sentence>(*s) : std::nullopt;
    };
    // Without an adapter or a range there is nothing to derive addresses from; a range alone is
    // enough, as the later rows show.
    EXPECT_EQ(refusal("", ""), (Sentence{Str::FindChooseAdapter, {}}));
    EXPECT_EQ(refusal("eth9", ""), (Sentence{Str::FindUnknownAdapter, {"eth9"}}));
    EXPECT_EQ(refusal("", "10.1.2"), (Sentence{Str::FindBadRange, {"10.1.2"}}));
    EXPECT_EQ(refusal("", "10.0.0.0/19"),
              (Sentence{Str::FindRangeTooLarge, {"10.0.0.0/19", "8190", "4096"}}));
    EXPECT_EQ(refusal("", "10.0.0.1-10.0.16.1"),
              (Sentence{Str::FindRangeTooLarge, {"10.0.0.1-10.0.16.1", "4097", "4096"}}));
    EXPECT_EQ(refusal("", "10.0.0.1-10.0.16.0"), std::nullopt);
}

TEST(SweepPlan, KnownAddressesFirstButOnlyInsideTheRange)
{
    KnownAddresses known;
    // One address lies outside the range and one comes twice.
    known.candidates = {ip("10.1.2.200"), ip("192.168.2.205"), ip("10.1.2.9"), ip("10.1.2.200")};
    const SweepPlan plan = plan_of("eth0", "", known);
    // Known addresses move forward within the list; they add nothing to its length.
    ASSERT_EQ(plan.targets.size(), max_default_addresses);
    EXPECT_EQ(plan.targets[0], ip("10.1.2.200"));
    EXPECT_EQ(plan.targets[1], ip("10.1.2.9"));
    // After the known ones the range starts from its lowest address.
    EXPECT_EQ(plan.targets[2], ip("10.1.2.1"));
    EXPECT_EQ(std::count(plan.targets.begin(), plan.targets.end(), ip("10.1.2.200")), 1);
    EXPECT_EQ(std::count(plan.targets.begin(), plan.targets.end(), ip("192.168.2.205")), 0);
}

TEST(SweepPlan, ThisComputersAddressesAndLoopbackAreOwn)
{
    const SweepPlan plan = plan_of("eth0", "");
    EXPECT_TRUE(plan.is_own(ip("10.1.2.3")));
    EXPECT_FALSE(plan.is_own(ip("10.1.2.4")));
    // A loopback range: every address is this computer's.
    const SweepPlan loopback = plan_of("", "127.0.0.0/29");
    EXPECT_EQ(loopback.targets.size(), 6u);
    EXPECT_TRUE(loopback.is_own(ip("127.0.0.5")));
    EXPECT_EQ(loopback.adapter, "") << "no ARP on loopback";
    // A range on eth0's network names eth0 for the ARP requests.
    EXPECT_EQ(plan_of("", "10.1.2.10-10.1.2.20").adapter, "eth0");
}

TEST(KnownAddresses, OpenConfigurationThenLastAddressThenTheOthers)
{
    test::TempDir dir;
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this lambda, not the
    // test.
    const auto make = [&](const char* name, const char* address) {
        std::filesystem::create_directories(dir / "PROJECTS" / name);
        ParGenValues values = pargen_defaults();
        const auto octets = split_dotted(address);
        for (std::size_t i = 0; i < 4; ++i)
            values.octets[ip_offset + i] = (*octets)[i];
        ASSERT_TRUE(
            write_pargen_file((dir / "PROJECTS" / name / "ParGen.xml").string(), values).ok());
    };
    make("Alpha", "10.1.2.50");
    make("Beta", "10.1.2.60");
    // Shares Alpha's address on purpose: one candidate with two holders.
    make("Gamma", "10.1.2.50");
    // A folder without a ParGen.xml adds no candidate and no holder.
    std::filesystem::create_directories(dir / "PROJECTS" / "Empty");

    const KnownAddresses known = known_addresses((dir / "PROJECTS").string(), "Beta", "10.1.2.70");
    EXPECT_EQ(known.candidates, (std::vector{ip("10.1.2.60"), ip("10.1.2.70"), ip("10.1.2.50")}));
    EXPECT_EQ(known.holders.at(ip("10.1.2.50")), (std::vector<std::string>{"Alpha", "Gamma"}));
    EXPECT_EQ(known.holders.at(ip("10.1.2.60")), (std::vector<std::string>{"Beta"}));
    EXPECT_EQ(known.holders.size(), 2u);
}

} // namespace
} // namespace trellan
