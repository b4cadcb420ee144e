// The addresses the configurations hold: asked first in a search, and shown
// beside each device that answers.
#pragma once

#include <string>

#include "discovery/sweep_plan.h"

namespace trellan {

// Reads the address of every configuration in `dir_projects` (its
// ParGen.xml; one that cannot be read holds none). Candidates, in order:
// the open configuration's address (`open_name`, may be empty), `last_ip`
// (the last address an update used), then the other configurations'.
KnownAddresses known_addresses(const std::string& dir_projects, const std::string& open_name,
                               const std::string& last_ip);

// The address a configuration's ParGen.xml at `pargen` holds; nothing when
// it cannot be read or its octets are not an address.
std::optional<Ipv4Address> configuration_address(const std::string& pargen);

// The mask it holds, likewise.
std::optional<Ipv4Address> configuration_mask(const std::string& pargen);

} // namespace trellan
