// Case and categories from the generated tables; see unicode_case.h.
#include "common/unicode_case.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/text.h"

namespace trellan {
namespace {

// Finds characters by binary search in the generated tables, whose rows must therefore be sorted
// and whose ranges must not overlap. A folder name is decoded, uppercased one code point at a time
// and encoded again, and two names match when these keys do.
struct CaseMapping {
    char32_t from;
    char32_t to;
};
struct CodeRange {
    char32_t first;
    char32_t last;
};

#include "unicode_tables.inc"

template <std::size_t N>
bool in_ranges(const CodeRange (&ranges)[N], char32_t c)
{
    // Finds the first range that starts after c, so only the one before it can hold c. With ranges
    // 10-1F and 30-3F, c = 25 lands on the second and fails against 1F.
    const auto* at = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                      [](char32_t v, const CodeRange& r) { return v < r.first; });
    return at != std::begin(ranges) && c <= (at - 1)->last;
}

} // namespace

char32_t simple_uppercase(char32_t c)
{
    const auto* at = std::lower_bound(std::begin(unicode_uppercase), std::end(unicode_uppercase), c,
                                      [](const CaseMapping& m, char32_t v) { return m.from < v; });
    return at != std::end(unicode_uppercase) && at->from == c ? at->to : c;
}

std::string folder_name_key(std::string_view name)
{
    if (!is_valid_utf8(name))
        return std::string(name);
    std::u32string text = to_u32(name);
    for (char32_t& c : text)
        c = simple_uppercase(c);
    return to_utf8(text);
}

bool same_folder_name(std::string_view a, std::string_view b)
{
    // Equal bytes give equal keys, so the first test merely saves two conversions.
    return a == b || folder_name_key(a) == folder_name_key(b);
}

bool is_control_character(char32_t c)
{
    return in_ranges(unicode_control, c);
}

bool is_format_character(char32_t c)
{
    return in_ranges(unicode_format, c);
}

} // namespace trellan
