// Folder names that every system takes; see folder_names.h.
#include "platform/folder_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace trellan {
namespace {

bool is_device_name(std::string_view stem)
{
    std::string upper(stem);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Blanks before the extension do not make it another name.
    while (!upper.empty() && upper.back() == ' ')
        upper.pop_back();
    constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(plain.begin(), plain.end(), upper) != plain.end())
        return true;
    if (!upper.starts_with("COM") && !upper.starts_with("LPT"))
        return false;
    const std::string_view number = std::string_view(upper).substr(3);
    // One digit 1-9, or the superscripts ¹ ² ³ that Windows takes as digits.
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

} // namespace

bool system_accepts_folder_name(std::string_view name)
{
    if (name.empty() || name.front() == '.' || name.back() == ' ' || name.back() == '.')
        return false;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
        if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            return false;
    }
    return !is_device_name(name.substr(0, name.find('.')));
}

} // namespace trellan
