// Small text helpers. Texts are UTF-8 in std::string; where positions must
// count characters, text is widened to UTF-32 first.
#pragma once

#include <string>
#include <string_view>

namespace trellan {

// UTF-8 to UTF-32. Malformed sequences become U+FFFD.
std::u32string to_u32(std::string_view utf8);
// UTF-32 to UTF-8.
std::string to_utf8(std::u32string_view text);
// Whether the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool is_valid_utf8(std::string_view bytes);

// Removes leading and trailing characters whose code is U+0020 or below.
std::string_view trim_controls(std::string_view text);
std::u32string_view trim_controls(std::u32string_view text);

// Removes leading and trailing spaces (U+0020) only.
std::string_view trim_blanks(std::string_view text);

// The bytes as lower-case hexadecimal digits, two per byte.
std::string to_hex(std::string_view bytes);

// Upper-cases the letters a to z; everything else stays.
std::string upper_ascii(std::string_view text);

// Equal when the letters a to z are compared without regard to case and every
// other character exactly.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// Ordering by name without regard to case, for lists shown to the user.
// Letters compare by their lower-case form (Unicode simple case folding for
// the common scripts is beyond this; ASCII and Latin-1 letters fold).
bool less_ignore_case(std::string_view a, std::string_view b);
// Equal when compared with the same folding as less_ignore_case.
bool equals_ignore_case(std::string_view a, std::string_view b);

} // namespace trellan
