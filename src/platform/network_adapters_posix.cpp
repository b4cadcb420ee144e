// The adapters' IPv4 addresses through getifaddrs.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

#include "platform/network_adapters.h"

namespace trellan {
namespace {

// Lists the IPv4 addresses of the adapters that are up by walking the linked list from getifaddrs.
// That list has one node per address, so an adapter with two IPv4 addresses gives two entries.
// Names and addresses are copied out before the list is freed.
Ipv4Address from_sockaddr(const sockaddr* sa)
{
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    return Ipv4Address(ntohl(in->sin_addr.s_addr));
}

class PosixNetworkAdapters final : public NetworkAdapters {
public:
    Result<std::vector<AdapterAddress>> addresses() override
    {
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0)
            return Error{std::strerror(errno)};
        std::vector<AdapterAddress> out;
        for (const ifaddrs* it = list; it; it = it->ifa_next) {
            // An interface without an address has a null ifa_addr, so that test must come before
            // the family is read.
            if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !(it->ifa_flags & IFF_UP))
                continue;
            AdapterAddress a;
            a.adapter = it->ifa_name ? it->ifa_name : "";
            a.subnet.address = from_sockaddr(it->ifa_addr);
            // Without a netmask the mask is all ones, a /32 that covers the address alone.
            a.subnet.mask = it->ifa_netmask ? from_sockaddr(it->ifa_netmask) : Ipv4Address(~0u);
            a.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
            a.point_to_point = (it->ifa_flags & IFF_POINTOPOINT) != 0;
            out.push_back(std::move(a));
        }
        ::freeifaddrs(list);
        return out;
    }
};

} // namespace

std::unique_ptr<NetworkAdapters> make_system_network_adapters()
{
    return std::make_unique<PosixNetworkAdapters>();
}

} // namespace trellan
