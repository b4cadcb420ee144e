// 8-bit language files on Windows: the ANSI code page; see text_decoding.h.
#include "i18n/text_decoding.h"

#include <windows.h>

namespace trellan {

std::u32string decode_eight_bit(std::string_view bytes)
{
    std::u32string out;
    if (bytes.empty())
        return out;
    // Language files are limited to a few megabytes, far below INT_MAX.
    const int size = static_cast<int>(bytes.size());
    const int units = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (units <= 0)
        return out;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), units);
    // Code pages of more than one byte per character (East Asian ones) can
    // give surrogate pairs.
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char32_t u = wide[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (char32_t{wide[i + 1]} - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(0xFFFD);
        } else {
            out.push_back(u);
        }
    }
    return out;
}

} // namespace trellan
