// The adapters of a network namespace of the test's own, listed by the real
// platform service, and the ping hint computed from them.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "robustness/child_check.h"
#include "support/loopback.h"
#include "update/reachability.h"

namespace trellan {
namespace {

std::string describe(const std::vector<AdapterAddress>& list)
{
    std::ostringstream out;
    for (const AdapterAddress& a : list)
        out << a.adapter << ' ' << a.subnet.text() << (a.loopback ? " loopback" : "") << "; ";
    return out.str();
}

TEST(SystemNetworkAdapters, ListsTheUpAdaptersOfANamespaceAndTheHintUsesThem)
{
    // unshare moves the calling process into a new network namespace and nothing here moves it
    // back, so the body is a lambda for the child check instead of running inline. It returns an
    // empty string when all holds and the reason when something does not; CannotCheckHere is
    // thrown when the machine cannot provide the setup.
    const auto check = []() -> std::string {
        if (::unshare(CLONE_NEWNET) != 0)
            throw test::CannotCheckHere{std::string("no network namespace: ") +
                                        std::strerror(errno)};
        if (!test::bring_loopback_up())
            throw test::CannotCheckHere{"cannot bring lo up"};
        // Two veth pairs of our own: one up with addresses, one left down.
        const int rc = std::system(
            "ip link add tv0 type veth peer name tv1 && ip link add tv2 type veth peer name tv3"
            " && ip addr add 10.77.1.2/24 dev tv0 && ip addr add 172.20.5.9/16 dev tv1"
            " && ip addr add 10.99.0.1/24 dev tv2 && ip link set tv0 up && ip link set tv1 up");
        // The commands are joined with &&, so the first one that fails ends the chain and gives a
        // status other than 0.
        if (rc != 0)
            throw test::CannotCheckHere{"ip cannot make veth pairs here"};

        const auto listed = make_system_network_adapters()->addresses();
        if (!listed)
            return "listing failed: " + listed.message();
        const auto has = [&](const char* name, const char* address, int prefix, bool loopback) {
            const AdapterAddress want{
                name,
                {*Ipv4Address::from_dotted(address), Ipv4Address::mask_of_prefix(prefix)},
                loopback};
            return std::find(listed->begin(), listed->end(), want) != listed->end();
        };
        if (!has("lo", "127.0.0.1", 8, true) || !has("tv0", "10.77.1.2", 24, false) ||
            !has("tv1", "172.20.5.9", 16, false) || listed->size() != 3)
            return "unexpected list: " + describe(*listed);

        const Sentence shared =
            reachability_hint(Ipv4Address(10, 77, 1, 50), Ipv4Address::mask_of_prefix(24), listed);
        if (shared != Sentence{Str::HintAdapterInSubnet, {"tv0", "10.77.1.2/24"}})
            return "wrong hint for a device beside tv0";
        const Sentence none =
            reachability_hint(Ipv4Address(192, 0, 2, 1), Ipv4Address::mask_of_prefix(24), listed);
        // The addresses in the system's order, loopback left out.
        std::string addresses;
        for (const AdapterAddress& a : *listed)
            if (!a.loopback)
                addresses +=
                    (addresses.empty() ? "" : ", ") + a.subnet.text() + " (" + a.adapter + ")";
        const std::vector<std::string> expected = {"192.0.2.0/24", addresses, "192.0.2.250"};
        if (addresses.find("10.77.1.2/24 (tv0)") == std::string::npos ||
            addresses.find("172.20.5.9/16 (tv1)") == std::string::npos)
            return "the hint's list lacks an adapter: " + addresses;
        if (none.id != Str::HintNoAdapterInSubnet || none.values != expected)
            return "wrong hint for a device in no adapter's subnet";
        return {};
    };
    EXPECT_CHILD_CHECK_PASSES(check);
}

// A tunnel to one peer and an address with a /0 prefix cover the device's
// address, yet neither is its wire: the hint says no adapter is in its subnet.
TEST(SystemNetworkAdapters, TunnelsAndWidePrefixesAreNotTheDevicesSubnet)
{
    const auto check = []() -> std::string {
        if (::unshare(CLONE_NEWNET) != 0)
            throw test::CannotCheckHere{std::string("no network namespace: ") +
                                        std::strerror(errno)};
        if (!test::bring_loopback_up())
            throw test::CannotCheckHere{"cannot bring lo up"};
        // No program holds tun7 open and tv1 stays down, so neither link has a carrier. The test
        // still expects tun7 in the list: being set up is what counts, not having a working link.
        const int rc = std::system(
            "ip tuntap add dev tun7 mode tun && ip addr add 10.77.1.1 peer 10.77.1.2/24 dev tun7"
            " && ip link set tun7 up && ip link add tv0 type veth peer name tv1"
            " && ip addr add 10.9.9.9/0 dev tv0 && ip link set tv0 up 2>/dev/null");
        if (rc != 0)
            throw test::CannotCheckHere{"ip cannot make a tunnel and a veth pair here"};

        const auto listed = make_system_network_adapters()->addresses();
        if (!listed)
            return "listing failed: " + listed.message();
        const auto tunnel =
            std::find_if(listed->begin(), listed->end(),
                         [](const AdapterAddress& a) { return a.adapter == "tun7"; });
        if (tunnel == listed->end() || !tunnel->point_to_point ||
            tunnel->subnet.text() != "10.77.1.1/24")
            return "the tunnel is not listed as a link to one peer: " + describe(*listed);

        const Sentence hint =
            reachability_hint(Ipv4Address(10, 77, 1, 21), Ipv4Address::mask_of_prefix(24), listed);
        if (hint.id != Str::HintNoAdapterInSubnet)
            return "the tunnel or the /0 address was taken for the device's subnet: " +
                   (hint.values.empty() ? std::string() : hint.values[0]);
        return {};
    };
    EXPECT_CHILD_CHECK_PASSES(check);
}

} // namespace
} // namespace trellan
