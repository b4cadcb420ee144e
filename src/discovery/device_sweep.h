// The search itself: ICMP echo to every address of a plan, paced by rate,
// ARP requests of our own where the system allows raw packets, and the
// neighbour table read afterwards for every address's hardware address.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/sweep_plan.h"
#include "platform/arp_probe.h"
#include "platform/echo_batch.h"
#include "platform/neighbour_table.h"

namespace trellan {

enum class AnsweredBy { echo, arp };

// One address that answered.
struct FoundDevice {
    Ipv4Address address;
    // Every hardware address seen for it: the neighbour table's and those
    // that answered our ARP requests. Two or more: an address conflict.
    std::vector<std::string> hardware_addresses;
    // Echo, or ARP alone when it answered ARP but no echo.
    AnsweredBy by = AnsweredBy::echo;
    // One of this computer's own addresses.
    bool this_computer = false;
    // The configurations that hold the address.
    std::vector<std::string> configurations;

    bool conflict() const { return hardware_addresses.size() > 1; }
    bool operator==(const FoundDevice&) const = default;
};

struct SweepTiming {
    // One request every this many microseconds (first requests and retries
    // share the pace).
    std::uint32_t interval_us = 1000;
    // How long each request is waited for.
    std::uint32_t timeout_ms = 1000;
    // Requests sent again to an address that has not answered.
    unsigned retries = 1;
};

// What the search reports while it runs; called on the searching thread.
class SweepObserver {
public:
    virtual ~SweepObserver() = default;
    // `asked` of `total` addresses have had their first request.
    virtual void progress(std::size_t asked, std::size_t total, std::size_t answered)
    {
        (void)asked, (void)total, (void)answered;
    }
    // An address answered, or what is known of it changed (its hardware
    // addresses once the table is read): the whole entry anew.
    virtual void found(const FoundDevice& device) { (void)device; }
    // True once the search is to end; asked at least every 10 ms.
    virtual bool stopped() const { return false; }
};

// The system's services a search uses, opened for each search.
struct SweepSystem {
    std::function<Result<std::unique_ptr<EchoBatch>>()> open_echo;
    // Fails where raw packets are not allowed; the search goes on without.
    std::function<Result<std::unique_ptr<ArpProbe>>(const std::string& adapter)> open_arp;
    std::function<Result<std::vector<NeighbourEntry>>()> neighbours;
    // The neighbour table's limit (0: none known).
    std::uint32_t neighbour_limit = 0;
};

// The real ones.
SweepSystem system_sweep();

struct SweepOutcome {
    // Every address that answered, in address order.
    std::vector<FoundDevice> devices;
    std::size_t asked = 0;
    std::size_t total = 0;
    bool stopped = false;
    // Why no search could run (no ICMP socket); the devices are empty.
    std::optional<std::string> error;
    // Whether ARP requests of our own went out (and why not).
    bool arp_sent = false;
    std::string arp_reason;
    // Whether the neighbour table could be read (and why not).
    std::optional<std::string> neighbour_error;
};

// Runs the search of `plan`. Requests go out one per interval, candidates
// first; an address that has not answered within the time-out is asked
// again `retries` times; the search ends when every address has answered
// or its last request has timed out, or when the observer stops it. When
// the plan holds more addresses than half the neighbour table's room, first
// requests are spread so that no more than that are being resolved within
// any 3 s (the time the system takes to give up on an address).
SweepOutcome run_sweep(const SweepPlan& plan, const KnownAddresses& known, SweepSystem& system,
                       SweepObserver& observer, const SweepTiming& timing = {});

// The hardware address of one address, for a record of an update: the
// neighbour table's, hardware_address_of() in platform/neighbour_table.h.

} // namespace trellan
