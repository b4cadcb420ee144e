// The ping check's hint; see reachability.h.
#include "update/reachability.h"

#include <algorithm>
#include <span>

#include "comm/pargen_file.h"
#include "platform/neighbour_table.h"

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

// The address whose four octet texts start at `offset` (ip_offset,
// mask_offset, gateway_offset); nothing when one is not an octet.
std::optional<Ipv4Address> address_field(const ParGenValues& values, std::size_t offset)
{
    return Ipv4Address::from_octets(std::span<const std::string, octets_per_address>(
        values.octets.data() + offset, octets_per_address));
}

} // namespace

std::vector<Ipv4Address>
addresses_in_use(std::initializer_list<std::optional<Ipv4Address>> configured)
{
    std::vector<Ipv4Address> out;
    for (const std::optional<Ipv4Address>& address : configured)
        if (address)
            out.push_back(*address);
    for (const Ipv4Address answered : answering_addresses())
        out.push_back(answered);
    return out;
}

std::optional<Ipv4Address> suggested_free_address(const Ipv4Subnet& subnet,
                                                  const std::vector<Ipv4Address>& taken)
{
    const std::uint32_t first = subnet.network().bits() + 1;
    const std::uint32_t last = subnet.broadcast().bits() - 1;
    if (last < first)
        return std::nullopt;
    // Four below the last host: .250 in a /24, clear of the .254 and .253
    // that gateways often take.
    constexpr std::uint32_t below_top = 4;
    const std::uint32_t start = last - first >= below_top ? last - below_top : last;
    const auto free = [&](std::uint32_t bits) {
        const Ipv4Address candidate(bits);
        return candidate != subnet.address &&
               std::find(taken.begin(), taken.end(), candidate) == taken.end();
    };
    for (std::uint32_t bits = start;; --bits) {
        if (free(bits))
            return Ipv4Address(bits);
        if (bits == first)
            break;
    }
    for (std::uint32_t bits = start + 1; bits <= last && bits > start; ++bits)
        if (free(bits))
            return Ipv4Address(bits);
    return std::nullopt;
}

Sentence reachability_hint(Ipv4Address device, Ipv4Address device_mask,
                           const Result<std::vector<AdapterAddress>>& adapters,
                           const std::vector<Ipv4Address>& in_use)
{
    if (!adapters.ok())
        return {Str::HintAdaptersUnknown, {adapters.message()}};

    for (const AdapterAddress& a : *adapters)
        if (shares_wire(a, device))
            return {Str::HintAdapterInSubnet, {a.adapter, a.subnet.text()}};

    const Ipv4Subnet subnet = device_subnet(device, device_mask);
    std::vector<Ipv4Address> taken = in_use;
    std::string listed;
    for (const AdapterAddress& a : *adapters) {
        taken.push_back(a.subnet.address);
        if (a.loopback)
            continue;
        if (!listed.empty())
            listed += ", ";
        listed += a.subnet.text() + " (" + a.adapter + ")";
    }
    const auto free = suggested_free_address(subnet, taken);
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
    if (const auto read = read_pargen_file(pargen); read && *read)
        values = pargen_values_from(**read);
    const Ipv4Address mask =
        address_field(values, mask_offset).value_or(Ipv4Address::mask_of_prefix(24));
    const auto device = Ipv4Address::from_dotted(address);
    if (!device)
        return std::nullopt;
    const std::optional<Ipv4Address> gateway =
        values.gateway_enabled ? address_field(values, gateway_offset) : std::nullopt;
    return reachability_hint(*device, mask, adapters.addresses(),
                             addresses_in_use({address_field(values, ip_offset), gateway}));
}

} // namespace trellan
