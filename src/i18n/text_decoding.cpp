// Decoding of language files. Files were written on Windows, by hand or by
// translators' tools, so they come as UTF-16 with a mark, UTF-8 with or without
// one, or in a Windows 8-bit code page (decode_eight_bit, one per system).
#include "i18n/text_decoding.h"

#include <algorithm>
#include <cstdint>

#include "common/text.h"

namespace trellan {
namespace {

// Length of the longest prefix that is whole, well-formed UTF-8 sequences.
std::size_t valid_utf8_prefix(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const std::size_t len = b < 0x80             ? 1
                                : (b & 0xE0) == 0xC0 ? 2
                                : (b & 0xF0) == 0xE0 ? 3
                                : (b & 0xF8) == 0xF0 ? 4
                                                     : 0;
        if (len == 0 || i + len > bytes.size() || !is_valid_utf8(bytes.substr(i, len)))
            break;
        i += len;
    }
    return i;
}

// UTF-8 after a mark: stops at the first malformed sequence.
DecodedText decode_utf8(std::string_view bytes)
{
    const std::size_t good = valid_utf8_prefix(bytes);
    DecodedText out{to_u32(bytes.substr(0, good)), {}};
    if (good < bytes.size())
        out.fault = "malformed UTF-8 at byte " + std::to_string(good + 3);
    return out;
}

DecodedText decode_utf16(std::string_view bytes, bool big_endian)
{
    DecodedText out;
    out.text.reserve(bytes.size() / 2);
    const auto unit = [&](std::size_t i) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        return big_endian ? static_cast<char16_t>((b0 << 8) | b1)
                          : static_cast<char16_t>((b1 << 8) | b0);
    };
    const std::size_t units = bytes.size() / 2;
    std::size_t i = 0;
    while (i < units) {
        const char16_t u = unit(2 * i);
        if (u < 0xD800 || u > 0xDFFF) {
            out.text.push_back(u);
            ++i;
            continue;
        }
        if (u <= 0xDBFF && i + 1 < units) {
            const char16_t low = unit(2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.text.push_back(0x10000 + ((char32_t{u} - 0xD800) << 10) +
                                   (char32_t{low} - 0xDC00));
                i += 2;
                continue;
            }
        }
        out.fault = "unpaired UTF-16 surrogate at byte " + std::to_string(2 * i + 2);
        return out;
    }
    if (bytes.size() % 2 != 0)
        out.fault = "UTF-16 text with an odd number of bytes";
    return out;
}

// A lone surrogate as the three bytes UTF-8 would give it if it allowed one;
// they never pass as UTF-8.
void append_surrogate(std::string& out, char16_t u)
{
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
}

// UTF-16 to UTF-8 that goes on past faults; see text_file_as_utf8.
std::string utf16_as_utf8(std::string_view bytes, bool big_endian)
{
    std::string out;
    out.reserve(bytes.size());
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const DecodedText part = decode_utf16(rest, big_endian);
        out += to_utf8(part.text);
        // Units decoded, counted back in bytes (a pair is one character).
        std::size_t used = 0;
        for (const char32_t c : part.text)
            used += c >= 0x10000 ? 4 : 2;
        rest.remove_prefix(std::min(used, rest.size()));
        if (rest.size() >= 2) {
            const auto b0 = static_cast<unsigned char>(rest[0]);
            const auto b1 = static_cast<unsigned char>(rest[1]);
            append_surrogate(out, big_endian ? static_cast<char16_t>((b0 << 8) | b1)
                                             : static_cast<char16_t>((b1 << 8) | b0));
            rest.remove_prefix(2);
        } else if (rest.size() == 1) {
            out.push_back('\xFF');
            rest.remove_prefix(1);
        }
    }
    return out;
}

bool starts_with_bytes(std::string_view bytes, std::string_view mark)
{
    return bytes.substr(0, mark.size()) == mark;
}

} // namespace

DecodedText decode_text_file(std::string_view bytes)
{
    using namespace std::string_view_literals;
    if (starts_with_bytes(bytes, "\xEF\xBB\xBF"sv))
        return decode_utf8(bytes.substr(3));
    if (starts_with_bytes(bytes, "\xFF\xFE"sv))
        return decode_utf16(bytes.substr(2), false);
    if (starts_with_bytes(bytes, "\xFE\xFF"sv))
        return decode_utf16(bytes.substr(2), true);
    if (is_valid_utf8(bytes))
        return {to_u32(bytes), {}};
    return {decode_eight_bit(bytes), {}};
}

std::string text_file_as_utf8(std::string_view bytes)
{
    using namespace std::string_view_literals;
    if (starts_with_bytes(bytes, "\xEF\xBB\xBF"sv))
        return std::string(bytes.substr(3));
    if (starts_with_bytes(bytes, "\xFF\xFE"sv))
        return utf16_as_utf8(bytes.substr(2), false);
    if (starts_with_bytes(bytes, "\xFE\xFF"sv))
        return utf16_as_utf8(bytes.substr(2), true);
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    return to_utf8(decode_eight_bit(bytes));
}

} // namespace trellan
