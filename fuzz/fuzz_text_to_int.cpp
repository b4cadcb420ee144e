// Text_To_Int against a reference built from strtoll/strtoull on a normalised
// copy: both must agree on every input, for two different fallbacks.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/text_to_int.h"
#include "fuzz_support.h"

namespace {

bool all_of(std::string_view s, bool (*pred)(char))
{
    for (char c : s)
        if (!pred(c))
            return false;
    return true;
}

bool is_dec(char c)
{
    return c >= '0' && c <= '9';
}
bool is_hex(char c)
{
    return is_dec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value the text stands for, or nothing when it is no number.
std::optional<std::int32_t> reference(std::string_view text)
{
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(i);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    bool hex = false;
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(prefix)) {
            text.remove_prefix(prefix.size());
            hex = true;
            break;
        }
    }
    if (text.empty() || !all_of(text, hex ? is_hex : is_dec))
        return std::nullopt;

    // strtoll/strtoull would accept their own blanks, signs and prefixes; the
    // copy handed to them holds digits only.
    const std::string digits(text);
    if (hex) {
        if (digits.size() > 8)
            return std::nullopt;
        const auto pattern = static_cast<std::uint32_t>(std::strtoull(digits.c_str(), nullptr, 16));
        return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos && digits.size() - first > 10)
        return std::nullopt;
    errno = 0;
    long long value = std::strtoll(digits.c_str(), nullptr, 10);
    if (errno != 0)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto expected = reference(text);
    for (const std::int32_t fallback : {-1, 0x5A5A5A5A}) {
        const std::int32_t got = trellan::Text_To_Int(text, fallback);
        FUZZ_CHECK(got == expected.value_or(fallback));
    }
    return 0;
}
