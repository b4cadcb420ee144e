// The configurations' addresses; see known_addresses.h.
#include "discovery/known_addresses.h"

#include <algorithm>

#include "comm/pargen_file.h"
#include "context/configuration.h"
#include "projects/project_folders.h"

namespace trellan {
namespace {

// Shared by the address and the mask lookups, which differ only in `offset`, the index of the
// first of four neighbouring octet texts. The span has a fixed length of four, so `offset` must
// leave at least four entries in the array.
std::optional<Ipv4Address> octets_at(const std::string& pargen, std::size_t offset)
{
    const auto read = read_pargen_file(pargen);
    // A read can succeed and still hold nothing, so both layers are tested before the double
    // dereference below.
    if (!read.ok() || !*read)
        return std::nullopt;
    const ParGenValues values = pargen_values_from(**read);
    return Ipv4Address::from_octets(
        std::span<const std::string, 4>(values.octets.data() + offset, 4));
}

} // namespace

std::optional<Ipv4Address> configuration_address(const std::string& pargen)
{
    return octets_at(pargen, ip_offset);
}

std::optional<Ipv4Address> configuration_mask(const std::string& pargen)
{
    return octets_at(pargen, mask_offset);
}

KnownAddresses known_addresses(const std::string& dir_projects, const std::string& open_name,
                               const std::string& last_ip)
{
    KnownAddresses known;
    std::optional<Ipv4Address> open_address;
    std::vector<Ipv4Address> others;
    for (const std::string& name : Load_Existing_Configuration(dir_projects)) {
        const std::optional<Ipv4Address> address =
            configuration_address(configuration_in(dir_projects, name).pargen());
        if (!address)
            continue;
        known.holders[*address].push_back(name);
        // The open configuration turns up anywhere in the folder order, so its address is set
        // aside here and added ahead of the others afterwards.
        if (name == open_name)
            open_address = address;
        else
            others.push_back(*address);
    }
    // The first place an address gets is the one it keeps: a `last_ip` equal to the open
    // configuration's address adds nothing. An empty optional, from no open configuration or a
    // `last_ip` that does not parse, is skipped.
    const auto add = [&](std::optional<Ipv4Address> address) {
        if (address && std::ranges::find(known.candidates, *address) == known.candidates.end())
            known.candidates.push_back(*address);
    };
    add(open_address);
    add(Ipv4Address::from_dotted(last_ip));
    for (const Ipv4Address address : others)
        add(address);
    return known;
}

} // namespace trellan
