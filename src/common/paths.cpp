// File-system paths from and to UTF-8 text; see paths.h.
#include "common/paths.h"

#include "common/text.h"

namespace trellan {

std::filesystem::path path_from_utf8(std::string_view utf8)
{
    // char8_t text is UTF-8 to the standard library on every platform: taken
    // byte for byte on Linux, decoded to UTF-16 on Windows, where an invalid
    // sequence would throw; that one is repaired first.
    if constexpr (sizeof(std::filesystem::path::value_type) != sizeof(char)) {
        if (!is_valid_utf8(utf8)) {
            const std::string repaired = to_utf8(to_u32(utf8));
            return std::filesystem::path(std::u8string(repaired.begin(), repaired.end()));
        }
    }
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_from_path(const std::filesystem::path& path)
{
    if constexpr (sizeof(std::filesystem::path::value_type) == sizeof(char)) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    } else {
        // UTF-16 by hand, so that an unpaired surrogate (which a Windows name
        // may hold) becomes U+FFFD instead of an exception.
        const auto& units = path.native();
        std::u32string text;
        text.reserve(units.size());
        for (std::size_t i = 0; i < units.size(); ++i) {
            const char32_t unit = static_cast<char16_t>(units[i]);
            if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size()) {
                const char32_t low = static_cast<char16_t>(units[i + 1]);
                if (low >= 0xDC00 && low < 0xE000) {
                    text.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
            text.push_back(unit >= 0xD800 && unit < 0xE000 ? U'\uFFFD' : unit);
        }
        return to_utf8(text);
    }
}

} // namespace trellan
