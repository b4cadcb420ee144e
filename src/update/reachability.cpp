// The ping check's hint; see reachability.h.
#include "update/reachability.h"

#include <algorithm>
#include <span>

#include "comm/pargen_file.h"

namespace trellan {
namespace {

// Explains an unanswered ping check by comparing the device's address with the subnets of this
// computer's adapters. device_reachability_hint gathers the input, namely the mask from the
// configuration file, the parsed address and the adapter list, and hands it to reachability_hint,
// which picks the sentence. When no adapter shares the wire, device_subnet and first_free_address
// supply an address to suggest. A device mask of /30 is kept as it is, while /31 becomes /24.
Ipv4Subnet device_subnet(Ipv4Address device, Ipv4Address mask)
{
    const int prefix = *mask.nearest_mask().prefix_length();
    constexpr int usual_prefix = 24;
    const bool room_for_two = prefix >= 1 && prefix <= 30;
    return {device, Ipv4Address::mask_of_prefix(room_for_two ? prefix : usual_prefix)};
}

// Whether the adapter's own subnet says the device is on the same wire: not
// through a link to one peer, nor a prefix wider than /8 (a /0 holds every
// address, and none that wide is one network segment).
bool shares_wire(const AdapterAddress& a, Ipv4Address device)
{
    constexpr int widest_prefix = 8;
    const std::optional<int> prefix = a.subnet.mask.nearest_mask().prefix_length();
    return !a.point_to_point && prefix && *prefix >= widest_prefix && a.subnet.contains(device);
}

} // namespace

// Tries host addresses in ascending order, leaving out the network and broadcast addresses. In a
// /24 with the device at host 1 and host 2 taken, the result is host 3.
std::optional<Ipv4Address> first_free_address(const Ipv4Subnet& subnet,
                                              const std::vector<Ipv4Address>& taken)
{
    const std::uint32_t first = subnet.network().bits() + 1;
    const std::uint32_t last = subnet.broadcast().bits() - 1;
    // The second condition ends the loop if bits wraps round to 0, which bits <= last alone would
    // not notice when last is the highest 32-bit value.
    for (std::uint32_t bits = first; bits <= last && bits >= first; ++bits) {
        const Ipv4Address candidate(bits);
        if (candidate != subnet.address &&
            std::find(taken.begin(), taken.end(), candidate) == taken.end())
            return candidate;
    }
    return std::nullopt;
}

Sentence reachability_hint(Ipv4Address device, Ipv4Address device_mask,
                           const Result<std::vector<AdapterAddress>>& adapters)
{
    if (!adapters.ok())
        return {Str::HintAdaptersUnknown, {adapters.message()}};

    // The adapter's own mask decides here, not the device's, and the first match in list order
    // wins.
    for (const AdapterAddress& a : *adapters)
        if (shares_wire(a, device))
            return {Str::HintAdapterInSubnet, {a.adapter, a.subnet.text()}};

    const Ipv4Subnet subnet = device_subnet(device, device_mask);
    std::vector<Ipv4Address> taken;
    std::string listed;
    for (const AdapterAddress& a : *adapters) {
        // Recorded before the loopback test, so a loopback address is never suggested although it
        // is not listed.
        taken.push_back(a.subnet.address);
        if (a.loopback)
            continue;
        if (!listed.empty())
            listed += ", ";
        listed += a.subnet.text() + " (" + a.adapter + ")";
    }
    const auto free = first_free_address(subnet, taken);
    // With no free address left, the subnet itself stands in for the suggestion.
    const std::string suggestion = free ? free->text() : subnet.network_text();
    if (listed.empty())
        return {Str::HintNoAddresses, {subnet.network_text(), suggestion}};
    return {Str::HintNoAdapterInSubnet, {subnet.network_text(), listed, suggestion}};
}

std::optional<Sentence> device_reachability_hint(const std::string& pargen,
                                                 const std::string& address,
                                                 NetworkAdapters& adapters)
{
    // The device's own mask is the configuration's; one that cannot be read
    // is taken as the dialog's default.
    ParGenValues values = pargen_defaults();
    // Two things must succeed: the read itself, and the optional inside its result must hold a
    // file. Otherwise the defaults set above stay.
    if (const auto read = read_pargen_file(pargen); read && *read)
        values = pargen_values_from(**read);
    // A view into values.octets, not a copy, so values must outlive it.
    const std::span<const std::string, octets_per_address> mask_texts(
        values.octets.data() + mask_offset, octets_per_address);
    const Ipv4Address mask =
        Ipv4Address::from_octets(mask_texts).value_or(Ipv4Address::mask_of_prefix(24));
    const auto device = Ipv4Address::from_dotted(address);
    // Checked before the adapters are queried, so an unreadable address costs no system call.
    if (!device)
        return std::nullopt;
    return reachability_hint(*device, mask, adapters.addresses());
}

} // namespace trellan
