// UTF-8 and trimming helpers shared by the readers.
#include "common/text.h"

#include <algorithm>
#include <cstdint>

namespace trellan {
namespace {

// Converts between UTF-8 and UTF-32, trims, and compares texts. decode_one is the single decoder:
// to_u32 keeps the replacement characters it returns, while is_valid_utf8 watches its ok flag. The
// comparisons that fold Latin-1 letters widen both texts with to_u32 and compare through fold;
// equals_ignore_ascii_case stays on bytes with upper_ascii.
constexpr char32_t replacement = 0xFFFD;

// Decodes one sequence at `i`; returns the code point and advances `i`.
// Returns replacement for a malformed sequence, consuming one byte.
char32_t decode_one(std::string_view s, std::size_t& i, bool& ok)
{
    // The caller must ensure that i is below s.size(). ok is set afresh on each call, so it has to
    // be read before the next one.
    const auto b0 = static_cast<unsigned char>(s[i]);
    ok = true;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The high bits of the lead byte give the length, and min is the smallest code point that
    // length may carry. A stray continuation byte such as 0x80 matches no branch and is refused.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ok = false;
        ++i;
        return replacement;
    }
    // A sequence cut off by the end of the text also costs one byte at a time: E2 82 at the end
    // gives two U+FFFD.
    if (i + static_cast<std::size_t>(len) > s.size()) {
        ok = false;
        ++i;
        return replacement;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ok = false;
            // Only the lead byte is consumed, so the byte that broke the sequence is decoded on
            // its own: C3 41 gives U+FFFD and then "A".
            ++i;
            return replacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Well-shaped bytes can still be invalid: C0 80 decodes to 0, below its min of 0x80, and ED A0
    // 80 to the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ok = false;
        ++i;
        return replacement;
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

// The result is a view into the caller's text and must not outlive it. When everything is trimmed,
// b reaches e, the second loop does not run and the view is empty.
template <class View>
View trim_below_space(View text)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && static_cast<std::uint32_t>(text[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<std::uint32_t>(text[e - 1]) <= 0x20)
        --e;
    return text.substr(b, e - b);
}

// In both ranges the small letter lies 32 above the capital: 0xC9 becomes 0xE9. Other code points
// are returned unchanged and so compare exactly.
char32_t fold(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    // Latin-1 capitals À..Þ except ×.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    return c;
}

} // namespace

std::u32string to_u32(std::string_view utf8)
{
    std::u32string out;
    // Each code point uses at least one byte, so the byte count is enough room for the result.
    out.reserve(utf8.size());
    std::size_t i = 0;
    bool ok = true;
    while (i < utf8.size())
        out.push_back(decode_one(utf8, i, ok));
    return out;
}

std::string to_utf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Surrogates and values past 0x10FFFF have no UTF-8 form. Replacing them first keeps the
        // output well-formed; they come out as EF BF BD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = replacement;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes)
{
    std::size_t i = 0;
    bool ok = true;
    while (i < bytes.size()) {
        decode_one(bytes, i, ok);
        if (!ok)
            return false;
    }
    return true;
}

std::string_view trim_controls(std::string_view text)
{
    // Every byte of a multi-byte UTF-8 sequence is above 0x20, so trimming
    // bytes trims characters.
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20)
        --e;
    return text.substr(b, e - b);
}

std::u32string_view trim_controls(std::u32string_view text)
{
    return trim_below_space(text);
}

std::string_view trim_blanks(std::string_view text)
{
    const auto b = text.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    const auto e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

std::string to_hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // char may be signed, and a byte such as 0xAB would then give a negative index into
        // digits.
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

std::string upper_ascii(std::string_view text)
{
    std::string out(text);
    // Bytes of multi-byte UTF-8 sequences are 0x80 or above, outside a to z, so they pass through
    // intact.
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b)
{
    // upper_ascii keeps the length, so differing sizes settle the answer before any copy is made.
    return a.size() == b.size() && upper_ascii(a) == upper_ascii(b);
}

bool less_ignore_case(std::string_view a, std::string_view b)
{
    const std::u32string ua = to_u32(a);
    const std::u32string ub = to_u32(b);
    const auto cmp =
        std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end(),
                                     [](char32_t x, char32_t y) { return fold(x) < fold(y); });
    if (cmp)
        return true;
    // Names equal but for case: fall back to the exact order, so sorting is stable
    // and total.
    const bool equal_folded =
        !std::lexicographical_compare(ub.begin(), ub.end(), ua.begin(), ua.end(),
                                      [](char32_t x, char32_t y) { return fold(x) < fold(y); });
    // With neither text less than the other when folded, the exact code points decide: "A" (0x41)
    // sorts before "a" (0x61).
    return equal_folded && ua < ub;
}

bool equals_ignore_case(std::string_view a, std::string_view b)
{
    const std::u32string ua = to_u32(a);
    const std::u32string ub = to_u32(b);
    // Given both end iterators, std::equal also compares the lengths, so a text does not equal a
    // longer one that starts with it.
    return std::equal(ua.begin(), ua.end(), ub.begin(), ub.end(),
                      [](char32_t x, char32_t y) { return fold(x) == fold(y); });
}

} // namespace trellan
