// What a search for devices asks: the addresses of a range, in the order they
// are asked (known addresses first), the adapter the search goes out on, and
// this computer's own addresses.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/ipv4.h"
#include "i18n/str.h"
#include "platform/network_adapters.h"

namespace trellan {

// Without a range given, a search asks at most a /24 of the adapter's subnet.
inline constexpr std::size_t max_default_addresses = 254;
// A range given holds at most this many addresses.
inline constexpr std::size_t max_range_addresses = 4096;

// A range of addresses, both ends included. A subnet ("a.b.c.d/nn") leaves
// out its network and broadcast addresses (but for /31 and /32).
struct AddressRange {
    Ipv4Address first;
    Ipv4Address last;
    bool subnet = false;

    // The addresses asked, in order.
    std::vector<Ipv4Address> addresses() const;
    // How many addresses addresses() gives, counted without listing them.
    std::uint64_t size() const;
    bool contains(Ipv4Address address) const;
    // "10.0.0.0/24" for a subnet, "10.0.0.5-10.0.0.9" otherwise.
    std::string text() const;

    bool operator==(const AddressRange&) const = default;
};

// "a.b.c.d/nn" (the address may be any of the subnet's) or
// "a.b.c.d-e.f.g.h" (first not after last); nothing for anything else.
std::optional<AddressRange> parse_range(std::string_view text);

// The range searched over an adapter's address without a range given: its
// subnet, narrowed to the /24 around the adapter's own address when wider.
AddressRange default_range(const Ipv4Subnet& adapter);

// The addresses the configurations hold, and which ones.
struct KnownAddresses {
    // Asked first, in this order: the open configuration's address, the
    // last address used, the other configurations' addresses.
    std::vector<Ipv4Address> candidates;
    // Every configuration that holds each address, in the open dialog's
    // order.
    std::map<Ipv4Address, std::vector<std::string>> holders;
};

struct SweepPlan {
    // The addresses asked, known ones first; none twice.
    std::vector<Ipv4Address> targets;
    // The range as asked.
    AddressRange range;
    // The adapter whose network holds the range, with its address there;
    // empty when none does.
    std::string adapter;
    std::optional<Ipv4Address> adapter_address;
    // This computer's addresses, and its loopback subnets, that lie in the
    // range: listed as this computer, never as a device.
    std::vector<Ipv4Subnet> own;

    bool is_own(Ipv4Address address) const;
};

// The plan for a search over `adapter_name` (empty: none chosen) and
// `range_text` (empty: the adapter's default range), or why there is none:
// a range that does not read or holds more than max_range_addresses, an
// adapter this computer does not have. With neither, there is nothing to
// search: FindChooseAdapter.
std::variant<SweepPlan, Sentence> make_sweep_plan(const std::vector<AdapterAddress>& adapters,
                                                  const std::string& adapter_name,
                                                  const std::string& range_text,
                                                  const KnownAddresses& known);

// The first adapter (loopback left out) whose own subnet holds `address`;
// nothing when none does.
std::optional<AdapterAddress> adapter_for(const std::vector<AdapterAddress>& adapters,
                                          Ipv4Address address);

} // namespace trellan
