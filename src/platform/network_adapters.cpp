// What the adapters' list tells on every system; see network_adapters.h.
#include "platform/network_adapters.h"

namespace trellan {

std::optional<std::string> own_address_adapter(Ipv4Address address,
                                               const std::vector<AdapterAddress>& adapters)
{
    for (const AdapterAddress& a : adapters)
        if (a.subnet.address.bits() == address.bits())
            return a.adapter;
    // Loopback answers for its whole /8, listed or not.
    if (address.octet(0) == 127)
        return std::string("loopback");
    return std::nullopt;
}

} // namespace trellan
