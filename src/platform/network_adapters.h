// The IPv4 addresses of this computer's network adapters, behind an interface
// so that the update dialog's hints can be shown against a list of the test's
// own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ipv4.h"
#include "common/result.h"

namespace trellan {

// One IPv4 address of one adapter, with the adapter's own mask.
struct AdapterAddress {
    // The name the system shows for the adapter ("eth0", "Ethernet 2").
    std::string adapter;
    Ipv4Subnet subnet;
    bool loopback = false;

    bool operator==(const AdapterAddress&) const = default;
};

class NetworkAdapters {
public:
    virtual ~NetworkAdapters() = default;
    // Every IPv4 address of every adapter that is up, in the system's order;
    // the reason when the system cannot list them.
    virtual Result<std::vector<AdapterAddress>> addresses() = 0;
};

// getifaddrs on Linux, GetAdaptersAddresses on Windows.
std::unique_ptr<NetworkAdapters> make_system_network_adapters();

// The adapter of this computer that owns `address`: any adapter's own
// address, and every address of 127.0.0.0/8, which the computer answers
// itself. Nothing when the address is another's. An answer from such an
// address comes from this computer, never from a device.
std::optional<std::string> own_address_adapter(Ipv4Address address,
                                               const std::vector<AdapterAddress>& adapters);

} // namespace trellan
