// The network findings of the communication settings; see network_findings.h.
#include "comm/network_findings.h"

#include <span>

#include "common/ipv4.h"

namespace trellan {
namespace {

// Turns the typed octets into a list of sentences for the user. Each row of four octets is parsed
// into an optional address, and a row that does not parse drops the tests that need it. The
// one-argument function judges mask, address and gateway in turn, and the subnet it builds from
// the first two serves the later tests. The two-argument function runs that one first and appends
// at most one finding about the computer's adapters. Nothing is kept between calls.
std::optional<Ipv4Address> address_at(const ParGenValues& values, std::size_t offset)
{
    return Ipv4Address::from_octets(std::span<const std::string, octets_per_address>(
        values.octets.data() + offset, octets_per_address));
}

// The special ranges no device on a plant's network can use, each with its
// sentence; the first that holds the address speaks.
struct SpecialRange {
    Ipv4Address network;
    int prefix;
    Str id;
};
constexpr SpecialRange special_ranges[] = {
    {Ipv4Address(0, 0, 0, 0), 8, Str::AddressThisNetwork},
    {Ipv4Address(127, 0, 0, 0), 8, Str::AddressLoopback},
    {Ipv4Address(169, 254, 0, 0), 16, Str::AddressLinkLocal},
    {Ipv4Address(224, 0, 0, 0), 4, Str::AddressMulticast},
    {Ipv4Address(240, 0, 0, 0), 4, Str::AddressReserved},
};

// A /31 or /32 has no network or broadcast address to avoid.
constexpr int widest_prefix_with_broadcast = 30;

} // namespace

std::vector<NetFinding> network_findings(const ParGenValues& values)
{
    std::vector<NetFinding> out;
    const auto address = address_at(values, ip_offset);
    const auto mask = address_at(values, mask_offset);

    // The subnet, when the mask is one; findings that need it wait for that.
    std::optional<Ipv4Subnet> subnet;
    if (mask) {
        if (mask->bits() == 0) {
            // A zero mask leaves the subnet unset, so no gateway is tested against it.
            out.push_back({Str::MaskZero, {}});
        } else if (!mask->prefix_length()) {
            // The suggestion's prefix length is read without a test, so nearest_mask() must return
            // a mask without gaps.
            const Ipv4Address nearest = mask->nearest_mask();
            out.push_back(
                {Str::MaskHasGap,
                 {mask->text(), nearest.text(), std::to_string(*nearest.prefix_length())}});
        } else if (address) {
            // Set only for a non-zero mask with a prefix length; the unchecked reads of
            // prefix_length() further down rely on this.
            subnet = Ipv4Subnet{*address, *mask};
        }
    }

    if (address) {
        for (const SpecialRange& range : special_ranges) {
            if (Ipv4Subnet{range.network, Ipv4Address::mask_of_prefix(range.prefix)}.contains(
                    *address)) {
                out.push_back({range.id, {address->text()}});
                break;
            }
        }
        if (subnet && *subnet->prefix_length() <= widest_prefix_with_broadcast) {
            if (*address == subnet->network())
                out.push_back({Str::AddressIsNetwork, {address->text(), subnet->network_text()}});
            else if (*address == subnet->broadcast())
                out.push_back({Str::AddressIsBroadcast, {address->text(), subnet->network_text()}});
        }
    }

    const auto gateway = values.gateway_enabled ? address_at(values, gateway_offset) : std::nullopt;
    if (gateway) {
        const std::string gateway_text = gateway->text();
        // Tested before the subnet, so it works without a usable mask and a matching gateway gets
        // this finding alone.
        if (address && *gateway == *address) {
            out.push_back({Str::GatewayIsAddress, {gateway_text}});
        } else if (subnet) {
            const bool has_broadcast = *subnet->prefix_length() <= widest_prefix_with_broadcast;
            if (!subnet->contains(*gateway))
                out.push_back({Str::GatewayOutside, {gateway_text, subnet->network_text()}});
            else if (has_broadcast && *gateway == subnet->network())
                out.push_back({Str::GatewayIsNetwork, {gateway_text, subnet->network_text()}});
            else if (has_broadcast && *gateway == subnet->broadcast())
                out.push_back({Str::GatewayIsBroadcast, {gateway_text, subnet->network_text()}});
        }
    }
    return out;
}

std::vector<NetFinding> network_findings(const ParGenValues& values,
                                         const std::vector<AdapterAddress>& adapters)
{
    std::vector<NetFinding> out = network_findings(values);
    const auto address = address_at(values, ip_offset);
    if (!address || address->octet(0) == 127)
        return out;
    if (const std::optional<std::string> adapter = own_address_adapter(*address, adapters))
        out.push_back({Str::FindingOwnAddress, {address->text(), *adapter}});
    return out;
}

} // namespace trellan
