// The octet checks of the communication settings dialog.
#include "comm/pargen_check.h"

#include "common/ipv4.h"

namespace trellan {
namespace {

// The message of a failing octet field: the entries follow the fields.
constexpr Str octet_range_message(std::size_t field)
{
    return static_cast<Str>(static_cast<int>(Str::Ip1Range) + static_cast<int>(field));
}
static_assert(octet_range_message(ip_offset) == Str::Ip1Range &&
              octet_range_message(mask_offset) == Str::Mask1Range &&
              octet_range_message(gateway_offset) == Str::Gateway1Range &&
              octet_range_message(pargen_octet_count - 1) == Str::Gateway4Range);

} // namespace

std::optional<Str> Controllo_Dati(const ParGenValues& values)
{
    // A disabled gateway is not checked, so whatever it holds is saved as typed.
    const std::size_t checked = values.gateway_enabled ? pargen_octet_count : gateway_offset;
    for (std::size_t field = 0; field < checked; ++field) {
        if (!read_octet(values.octets[field]))
            return octet_range_message(field);
    }
    return std::nullopt;
}

} // namespace trellan
