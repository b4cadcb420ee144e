// Windows sends no ARP request of ours: raw packets need a driver, and
// SendARP answers from the system's own cache (a stub under Wine). The
// neighbour table still gives each address's hardware address.
#include "platform/arp_probe.h"

namespace trellan {

Result<std::unique_ptr<ArpProbe>> open_arp_probe(const std::string& adapter)
{
    return Error{"ARP requests of our own are not sent on Windows (" + adapter + ")"};
}

} // namespace trellan
