// The search against real devices: namespaces of the test's own on a bridge,
// each with its own hardware address; one drops echo, two share an address.
// Every search runs inside the lab's host namespace, whose only adapters are
// lo and the bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>

#include "comm/pargen_file.h"
#include "discovery/device_sweep.h"
#include "discovery/known_addresses.h"
#include "discovery/netns_lab.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

// The result of the parse is dereferenced unchecked, so pass well-formed dotted literals and
// nothing read from outside.
Ipv4Address ip(const char* dotted)
{
    return *Ipv4Address::from_dotted(dotted);
}

// A PROJECTS folder whose configurations hold some of the lab's addresses.
void make_configuration(const test::TempDir& dir, const char* name, const char* address)
{
    // Makes the missing parents too and accepts folders that exist, so several calls can share one
    // PROJECTS folder.
    std::filesystem::create_directories(dir / "PROJECTS" / name);
    // Starting from the defaults leaves the address as the one thing in which the written
    // configurations differ.
    ParGenValues values = pargen_defaults();
    const auto octets = split_dotted(address);
    for (std::size_t i = 0; i < 4; ++i)
        values.octets[ip_offset + i] = (*octets)[i];
    // Throwing ends the test at once; a search without this file would fail later on a missing
    // configuration name, far from the cause.
    if (!write_pargen_file((dir / "PROJECTS" / name / "ParGen.xml").string(), values).ok())
        throw std::runtime_error("cannot write ParGen.xml");
}

// Keeps what run_sweep reports while it runs, for comparison with the outcome it returns, and can
// end a search after a given number of progress reports.
class Recorder final : public SweepObserver {
public:
    void found(const FoundDevice& device) override { seen.push_back(device); }
    void progress(std::size_t asked, std::size_t, std::size_t) override
    {
        last_asked = asked;
        ++reports;
    }
    // Counts calls of progress, not devices found. At 0 the search is never stopped; at 1 the
    // answer turns true after the first report.
    bool stopped() const override { return stop_after_reports && reports >= stop_after_reports; }

    std::vector<FoundDevice> seen;
    std::size_t last_asked = 0;
    int reports = 0;
    int stop_after_reports = 0;
};

std::string describe(const std::vector<FoundDevice>& devices)
{
    std::ostringstream out;
    for (const FoundDevice& d : devices) {
        out << d.address.text() << (d.by == AnsweredBy::echo ? " echo" : " arp")
            << (d.this_computer ? " own" : "");
        for (const auto& mac : d.hardware_addresses)
            out << ' ' << mac;
        for (const auto& name : d.configurations)
            out << " [" << name << ']';
        out << "; ";
    }
    return out.str();
}

TEST(DeviceSweep, FindsExactlyTheLabsDevicesWithTheirHardwareAddressesAndTheConflict)
{
    test::NetnsLab lab;
    SKIP_WITHOUT_LAB(lab);
    test::TempDir dir;
    // Plant A and Plant C share an address, so one device must carry both names. Plant B has the
    // address that two devices hold, and Elsewhere lies outside the bridge's subnet.
    make_configuration(dir, "Plant A", "10.77.0.11");
    make_configuration(dir, "Plant B", test::lab_conflict);
    make_configuration(dir, "Plant C", "10.77.0.11");
    make_configuration(dir, "Elsewhere", "192.0.2.9");

    // Reports by its return value: a text says what went wrong, an empty string means that all
    // passed. Each step returns early, as the later ones build on it.
    const auto check = [&]() -> std::string {
        // Has to come before the adapters are read: listed earlier, they would be those of the
        // machine and not the lab's.
        lab.enter();
        const auto adapters = make_system_network_adapters()->addresses();
        if (!adapters)
            return "adapters: " + adapters.message();
        const KnownAddresses known =
            known_addresses((dir / "PROJECTS").string(), "Plant B", "10.77.0.12");
        // An adapter and an empty range ask for the adapter's whole subnet. A /24 has 256
        // addresses, less the network and broadcast ones: 254 targets.
        auto planned = make_sweep_plan(*adapters, test::lab_bridge, "", known);
        if (!std::holds_alternative<SweepPlan>(planned))
            return "no plan";
        const SweepPlan& plan = std::get<SweepPlan>(planned);
        // Candidates first: the open configuration's, the last one used, the
        // others'; 192.0.2.9 lies outside and is never asked.
        if (plan.targets.size() != 254 || plan.targets[0] != ip(test::lab_conflict) ||
            plan.targets[1] != ip("10.77.0.12") || plan.targets[2] != ip("10.77.0.11") ||
            std::ranges::count(plan.targets, ip("192.0.2.9")) != 0)
            return "wrong order of the plan";

        SweepSystem system = system_sweep();
        Recorder recorder;
        const auto start = std::chrono::steady_clock::now();
        const SweepOutcome outcome = run_sweep(plan, known, system, recorder);
        const auto took = std::chrono::steady_clock::now() - start;
        if (outcome.error)
            return "sweep failed: " + *outcome.error;
        if (!outcome.arp_sent)
            return "no ARP requests as root: " + outcome.arp_reason;

        // In ascending order of address, as the outcome must list them. The own address has no
        // hardware address, and the device that drops echo is known by ARP alone. The shared
        // address is left out here because the order of its two hardware addresses is not fixed.
        const std::vector<FoundDevice> expected = {
            {ip(test::lab_own), {}, AnsweredBy::echo, true, {}},
            {ip("10.77.0.11"), {test::lab_mac(1)}, AnsweredBy::echo, false, {"Plant A", "Plant C"}},
            {ip("10.77.0.12"), {test::lab_mac(2)}, AnsweredBy::echo, false, {}},
            {ip("10.77.0.13"), {test::lab_mac(3)}, AnsweredBy::echo, false, {}},
            {ip(test::lab_drops_echo), {test::lab_mac(4)}, AnsweredBy::arp, false, {}},
        };
        std::vector<FoundDevice> got = outcome.devices;
        // Checked before back() and pop_back(), which need a device to work on. Six entries stand
        // for seven holders of an address: this computer, four single devices and the two that
        // share one.
        if (got.size() != 6)
            return "found: " + describe(got);
        // Both devices that hold the conflicting address, in either order.
        FoundDevice conflict = got.back();
        // The shared address ends in .20, the highest of the lab, so its entry is the last;
        // without it, the other five compare with `expected` as a whole.
        got.pop_back();
        std::ranges::sort(conflict.hardware_addresses);
        if (got != expected || conflict.address != ip(test::lab_conflict) || !conflict.conflict() ||
            conflict.hardware_addresses != std::vector{test::lab_mac(5), test::lab_mac(6)} ||
            conflict.configurations != std::vector<std::string>{"Plant B"} ||
            conflict.by != AnsweredBy::echo)
            return "found: " + describe(outcome.devices);
        // Addresses are counted, not requests: the retry of a silent address does not take the
        // number above 254.
        if (outcome.asked != 254 || recorder.last_asked != 254)
            return "not every address asked";
        // Live: every device was reported while the search ran.
        for (const FoundDevice& d : outcome.devices)
            if (std::ranges::find(recorder.seen, d) == recorder.seen.end())
                return "never reported as found: " + d.address.text();
        // One request a millisecond, 1 s and one retry: about 2.3 s.
        if (took > std::chrono::milliseconds(3500))
            return "took " +
                   std::to_string(
                       std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
                   " ms";
        // The journal's function: the table's hardware address of one address.
        if (hardware_address_of(ip("10.77.0.13")) != test::lab_mac(3) ||
            hardware_address_of(ip("10.77.0.99")).has_value())
            return "hardware_address_of is wrong";
        return {};
    };
    EXPECT_CHILD_CHECK_PASSES(check);
}

TEST(DeviceSweep, StopsWithinItsStepAndAnExplicitRangeStaysInside)
{
    test::NetnsLab lab;
    SKIP_WITHOUT_LAB(lab);
    const auto check = [&]() -> std::string {
        lab.enter();
        const auto adapters = make_system_network_adapters()->addresses();
        if (!adapters)
            return "adapters: " + adapters.message();
        SweepSystem system = system_sweep();

        auto stopped_plan = make_sweep_plan(*adapters, test::lab_bridge, "", {});
        Recorder stopper;
        // The first progress report already asks for the stop, long before the 254 addresses are
        // through.
        stopper.stop_after_reports = 1;
        const auto start = std::chrono::steady_clock::now();
        const SweepOutcome stopped =
            run_sweep(std::get<SweepPlan>(stopped_plan), {}, system, stopper);
        // Both are needed: the flag tells a stopped search from a finished one, and 300 ms is far
        // below the 2 s or so of a full search.
        if (!stopped.stopped ||
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300))
            return "the search did not stop at once";

        // 10.77.0.12 to .13 only: the others answer but are not asked.
        auto planned = make_sweep_plan(*adapters, "", "10.77.0.12-10.77.0.13", {});
        const SweepPlan& plan = std::get<SweepPlan>(planned);
        // No adapter was named, so the plan had to find the one whose subnet holds the range.
        if (plan.adapter != test::lab_bridge)
            return "the range's adapter is " + plan.adapter;
        Recorder recorder;
        SweepTiming quick;
        // Two addresses that both answer need no long wait, and a short one keeps the test quick.
        quick.timeout_ms = 300;
        const SweepOutcome outcome = run_sweep(plan, {}, system, recorder, quick);
        // The size comes first, so the two elements are read only when they exist.
        if (outcome.devices.size() != 2 || outcome.devices[0].address != ip("10.77.0.12") ||
            outcome.devices[1].address != ip("10.77.0.13"))
            return "found: " + describe(outcome.devices);
        return {};
    };
    EXPECT_CHILD_CHECK_PASSES(check);
}

} // namespace
} // namespace trellan
