// The adapters' IPv4 addresses through the IP helper's GetAdaptersAddresses.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

#include "common/win_text.h"
#include "platform/network_adapters.h"

namespace trellan {
namespace {

// Lists the IPv4 addresses of the adapters that are up, from the records GetAdaptersAddresses
// writes into a buffer of ours. The outer loop walks the adapters and the inner one each adapter's
// unicast addresses, so an adapter with two addresses gives two entries of the same name.
class WinNetworkAdapters final : public NetworkAdapters {
public:
    Result<std::vector<AdapterAddress>> addresses() override
    {
        constexpr ULONG flags =
            GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
        // The list's size is known only after a first call; an adapter that
        // appears meanwhile makes it grow, so ask again a few times.
        ULONG size = 16 * 1024;
        std::vector<unsigned char> buffer;
        // Starting as an overflow lets the loop make its first call. Each overflow writes the
        // needed size into `size`: if 20,000 bytes are needed, the first try with 16,384 fails and
        // the next has room. A fourth overflow is returned as an error.
        ULONG rc = ERROR_BUFFER_OVERFLOW;
        for (int attempt = 0; attempt < 4 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
            buffer.resize(size);
            rc =
                GetAdaptersAddresses(AF_INET, flags, nullptr,
                                     reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        }
        if (rc == ERROR_NO_DATA)
            return std::vector<AdapterAddress>{};
        if (rc != NO_ERROR)
            return Error{win_error_text(rc)};

        std::vector<AdapterAddress> out;
        // The records and the names and addresses they point to lie inside `buffer`, so it must
        // not be resized during the walk.
        for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
             adapter = adapter->Next) {
            if (adapter->OperStatus != IfOperStatusUp)
                continue;
            const std::string name =
                adapter->FriendlyName ? from_utf16(adapter->FriendlyName) : adapter->AdapterName;
            for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
                const SOCKADDR* sa = unicast->Address.lpSockaddr;
                if (!sa || sa->sa_family != AF_INET)
                    continue;
                const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
                AdapterAddress a;
                a.adapter = name;
                a.subnet.address = Ipv4Address(ntohl(in->sin_addr.s_addr));
                // Windows gives a prefix length here, not a mask: 24 becomes 255.255.255.0.
                a.subnet.mask = Ipv4Address::mask_of_prefix(unicast->OnLinkPrefixLength);
                a.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
                a.point_to_point =
                    adapter->IfType == IF_TYPE_PPP || adapter->IfType == IF_TYPE_TUNNEL;
                out.push_back(std::move(a));
            }
        }
        return out;
    }
};

} // namespace

std::unique_ptr<NetworkAdapters> make_system_network_adapters()
{
    return std::make_unique<WinNetworkAdapters>();
}

} // namespace trellan
