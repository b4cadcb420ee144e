// Device address splitting and joining; see device_address.h.
#include "update/device_address.h"

#include "common/ipv4.h"

namespace trellan {

bool Valid_IP(std::string_view ip, std::string& ip1, std::string& ip2, std::string& ip3,
              std::string& ip4)
{
    // The parts are assigned only after the whole split has succeeded, so a false result leaves
    // all four as the caller had them.
    const auto parts = split_dotted(ip);
    if (!parts)
        return false;
    ip1 = (*parts)[0];
    ip2 = (*parts)[1];
    ip3 = (*parts)[2];
    ip4 = (*parts)[3];
    return true;
}

std::string device_address(const std::array<std::string, 4>& fields)
{
    const auto address = Ipv4Address::from_octets(fields);
    // An empty text is the only sign of failure.
    return address ? address->text() : std::string();
}

} // namespace trellan
