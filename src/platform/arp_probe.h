// ARP requests sent by us on one adapter, and the answers: every hardware
// address that answers for an IPv4 address, so that two devices holding the
// same address show as two. Needs raw packets (Linux: root or CAP_NET_RAW);
// where the system does not allow them, opening fails with the reason.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ipv4.h"
#include "common/result.h"

namespace trellan {

struct ArpAnswer {
    Ipv4Address address;
    // "aa:bb:cc:dd:ee:ff".
    std::string hardware_address;
};

class ArpProbe {
public:
    virtual ~ArpProbe() = default;
    // Asks who holds `target`, as `sender` (an address of the adapter).
    virtual Status request(Ipv4Address target, Ipv4Address sender) = 0;
    // The answers that have arrived since the last call; never waits.
    virtual std::vector<ArpAnswer> collect() = 0;
};

// A probe on the adapter named `adapter` (an Ethernet adapter).
Result<std::unique_ptr<ArpProbe>> open_arp_probe(const std::string& adapter);

} // namespace trellan
