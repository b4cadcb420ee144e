// Why a device does not answer the ping check, as far as this computer can
// tell: is any of its network adapters in the device's subnet at all?
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "common/ipv4.h"
#include "common/result.h"
#include "i18n/str.h"
#include "platform/network_adapters.h"

namespace trellan {

// The hint for a device at `device` whose own subnet mask is taken to be
// `device_mask` (the configuration's), given this computer's adapters:
// - an adapter whose own subnet holds the device: the adapter, and what to
//   check on the wire; an adapter with a prefix shorter than /8 (/0
//   included) or a link to one peer (point to point) does not count;
// - none: this computer's addresses with their prefixes and adapter names
//   (loopback left out), and a free address in the device's subnet to give
//   an adapter, never one of `in_use` (the gateway, the configuration's own
//   address, addresses that answered);
// - the adapters could not be listed: the system's reason.
// A mask with a hole is taken as its nearest valid mask, and one that leaves
// no room for a second host (/0, /31, /32) as /24.
Sentence reachability_hint(Ipv4Address device, Ipv4Address device_mask,
                           const Result<std::vector<AdapterAddress>>& adapters,
                           const std::vector<Ipv4Address>& in_use = {});

// What a suggestion must not offer: those of `configured` that are set (the
// configuration's own address, its gateway) and every address the system's
// neighbour table saw answer.
std::vector<Ipv4Address>
addresses_in_use(std::initializer_list<std::optional<Ipv4Address>> configured);

// An address of the subnet for this computer to take: near the top of the
// range (.250 in a /24), where devices and gateways seldom are, then
// downwards, then above it; never the network or broadcast address, the
// device's (the subnet's own address) or one in `taken`. Nothing when the
// subnet is full.
std::optional<Ipv4Address> suggested_free_address(const Ipv4Subnet& subnet,
                                                  const std::vector<Ipv4Address>& taken);

// The hint for a device at `address` (dotted) that did not answer, its mask,
// address and gateway taken from the configuration's ParGen.xml at `pargen`
// (the dialog's defaults when the file cannot be read), the addresses this
// computer's neighbour table holds as answering kept out of the suggestion.
// Nothing for an address that does not read.
std::optional<Sentence> device_reachability_hint(const std::string& pargen,
                                                 const std::string& address,
                                                 NetworkAdapters& adapters);

} // namespace trellan
