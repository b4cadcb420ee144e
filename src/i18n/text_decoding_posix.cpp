// 8-bit language files on Linux: Windows-1252; see text_decoding.h.
#include "i18n/text_decoding.h"

#include <array>

namespace trellan {
namespace {

// Windows-1252 0x80..0x9F. The five bytes the code page leaves undefined map
// to the C1 control of the same value, as Windows itself does.
constexpr std::array<char32_t, 32> cp1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

std::u32string decode_eight_bit(std::string_view bytes)
{
    std::u32string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out.push_back(b >= 0x80 && b <= 0x9F ? cp1252_high[b - 0x80] : char32_t{b});
    }
    return out;
}

} // namespace trellan
