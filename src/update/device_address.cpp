// Device address splitting and joining; see device_address.h.
#include "update/device_address.h"

#include "common/text.h"
#include "common/text_to_int.h"

namespace trellan {
namespace {

// Cuts `rest` at its first dot: the trimmed text before it goes to `part`, the
// trimmed text after it stays in `rest`. False when there is no dot.
bool take_part(std::string_view& rest, std::string& part)
{
    const auto dot = rest.find('.');
    if (dot == std::string_view::npos)
        return false;
    part = std::string(trim_blanks(rest.substr(0, dot)));
    rest = trim_blanks(rest.substr(dot + 1));
    return true;
}

bool is_octet(const std::string& part)
{
    // 1000 is out of range, so unreadable text fails like a too-large number.
    const std::int32_t value = Text_To_Int(part, 1000);
    return value >= 0 && value <= 255;
}

} // namespace

bool Valid_IP(std::string_view ip, std::string& ip1, std::string& ip2, std::string& ip3,
              std::string& ip4)
{
    std::string_view rest = trim_blanks(ip);
    if (!take_part(rest, ip1) || !take_part(rest, ip2) || !take_part(rest, ip3))
        return false;
    ip4 = std::string(rest);
    return is_octet(ip1) && is_octet(ip2) && is_octet(ip3) && is_octet(ip4);
}

std::string device_address(const std::array<std::string, 4>& fields)
{
    std::string address;
    for (const std::string& field : fields) {
        const std::int32_t value = Text_To_Int(field, -1);
        if (value < 0 || value > 255)
            return {};
        if (!address.empty())
            address += '.';
        address += std::to_string(value);
    }
    return address;
}

} // namespace trellan
