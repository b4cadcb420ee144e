// Text to signed 32-bit integer, as used by every reader and check.
#include "common/text_to_int.h"

#include <cstdint>

namespace trellan {
namespace {

// Reads a whole text as a signed 32-bit number in stages: leading spaces, one sign, a hexadecimal
// prefix, then the digits. A refusal returns the caller's fallback, which looks the same as a text
// holding that number, so callers pick a value they would reject or accept as a default.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::int32_t Text_To_Int(std::string_view text, std::int32_t fallback)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    std::string_view rest = text.substr(i);
    bool hex = false;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        hex = true;
        rest.remove_prefix(2);
    } else if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        hex = true;
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return fallback;

    if (hex) {
        // Up to eight digits form a 32-bit pattern; more never fit.
        if (rest.size() > 8)
            return fallback;
        std::uint32_t value = 0;
        for (char c : rest) {
            const int d = hex_digit(c);
            if (d < 0)
                return fallback;
            value = (value << 4) | static_cast<std::uint32_t>(d);
        }
        // The sign applies to the pattern, in unsigned arithmetic that cannot overflow: "-$10"
        // gives -16, and "-$FFFFFFFF" gives 1.
        const auto pattern = static_cast<std::int32_t>(value);
        // Negating INT32_MIN wraps to itself, as the 32-bit pattern would.
        return negative ? static_cast<std::int32_t>(0u - value) : pattern;
    }

    std::int64_t value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            return fallback;
        value = value * 10 + (c - '0');
        // The limit is one above INT32_MAX so that -2147483648 can reach the negation below.
        // Testing after each digit keeps a long run of digits from overflowing the 64-bit value.
        if (value > std::int64_t{INT32_MAX} + 1)
            return fallback;
    }
    if (negative)
        value = -value;
    // Refuses 2147483648 without a minus sign, which the loop lets through.
    if (value < INT32_MIN || value > INT32_MAX)
        return fallback;
    return static_cast<std::int32_t>(value);
}

} // namespace trellan
