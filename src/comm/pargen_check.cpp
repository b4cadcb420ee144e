// The octet checks of the communication settings dialog.
#include "comm/pargen_check.h"

#include "common/text_to_int.h"

namespace trellan {
namespace {


bool valid_octet(const std::string& text)
{
    const int n = Text_To_Int(text, -1);
    return n >= 0 && n <= 255;
}

} // namespace

std::optional<Str> Controllo_Dati(const ParGenValues& values)
{
    const std::array<const std::array<std::string, 4>*, 3> groups = {&values.ip, &values.sm,
                                                                     &values.gat};
    // A disabled gateway is not checked, so whatever it holds is saved as typed.
    const std::size_t checked_groups = values.gateway_enabled ? 3 : 2;
    for (std::size_t g = 0; g < checked_groups; ++g) {
        for (std::size_t i = 0; i < 4; ++i) {
            if (!valid_octet((*groups[g])[i]))
                return static_cast<Str>(static_cast<int>(Str::Ip1Range) + static_cast<int>(g * 4 + i));
        }
    }
    return std::nullopt;
}

int next_octet_field(int field)
{
    constexpr int last = static_cast<int>(pargen_octet_count) - 1;
    return field >= 0 && field < last ? field + 1 : -1;
}

} // namespace trellan
