// Folder names that every system takes; see folder_names.h.
#include "platform/folder_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "common/text.h"
#include "common/unicode_case.h"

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
    constexpr std::array<std::string_view, 6> plain = {"CON", "PRN",    "AUX",
                                                       "NUL", "CONIN$", "CONOUT$"};
    if (std::find(plain.begin(), plain.end(), upper) != plain.end())
        return true;
    if (!upper.starts_with("COM") && !upper.starts_with("LPT"))
        return false;
    const std::string_view number = std::string_view(upper).substr(3);
    // One digit 0-9, or the superscripts ¹ ² ³ that Windows takes as digits.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

bool is_joiner(char32_t c)
{
    return c == 0x200C || c == 0x200D;
}

// No control character, and no invisible format character (the byte-order
// mark, the bidirectional marks and controls, ...) but the joiners between
// two other characters, where they shape the letters around them.
bool holds_only_visible_characters(std::string_view name)
{
    const std::u32string text = to_u32(name);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (is_control_character(c))
            return false;
        const bool inside = i > 0 && i + 1 < text.size();
        if (is_format_character(c) && !(is_joiner(c) && inside))
            return false;
    }
    return true;
}

} // namespace

bool system_accepts_folder_name(std::string_view name)
{
    if (name.empty() || name.front() == '.' || name.back() == ' ' || name.back() == '.')
        return false;
    if (!is_valid_utf8(name) || !holds_only_visible_characters(name))
        return false;
    if (name.find_first_of("<>:\"/\\|?*") != std::string_view::npos)
        return false;
    return !is_device_name(name.substr(0, name.find('.')));
}

} // namespace trellan
