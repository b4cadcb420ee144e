// The system's neighbour table (ARP cache): which hardware address answered
// for which IPv4 address. netlink RTM_GETNEIGH on Linux, GetIpNetTable2 on
// Windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ipv4.h"
#include "common/result.h"

namespace trellan {

struct NeighbourEntry {
    Ipv4Address address;
    // "02:00:0a:4d:00:0b": lower case, colons. Empty while the address is
    // not resolved.
    std::string hardware_address;
    // The adapter's index as the system numbers them.
    std::uint32_t adapter_index = 0;
    // The address answered (reachable, stale, being probed, or set by
    // hand); false for an address being resolved or that failed.
    bool resolved = false;
    // The address answered recently (Linux NUD_REACHABLE, Windows
    // NlnsReachable): not an old entry kept from before.
    bool confirmed = false;
};

// Every IPv4 entry of every adapter; the system's reason when the table
// cannot be read.
Result<std::vector<NeighbourEntry>> read_neighbour_table();

// The hardware address the neighbour table holds for `address` (resolved
// entries only); nothing when it holds none or cannot be read.
std::optional<std::string> hardware_address_of(Ipv4Address address);

// The addresses of every resolved entry: those that answered; none when the
// table cannot be read.
std::vector<Ipv4Address> answering_addresses();

// How many entries the table may hold before the system refuses new ones
// (Linux: net.ipv4.neigh.default.gc_thresh3); 0 when the system sets no
// such limit that we know of.
std::uint32_t neighbour_table_limit();

// Six bytes as "aa:bb:cc:dd:ee:ff".
std::string hardware_address_text(const std::uint8_t* bytes, std::size_t size);

} // namespace trellan
