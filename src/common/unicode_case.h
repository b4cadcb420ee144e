// Characters as Windows compares folder names, and the general categories
// that names are checked for. The tables are generated at build time from
// the Unicode Character Database's UnicodeData.txt (tools/unicode_tables.py),
// the same for the Linux and the Windows build.
#pragma once

#include <string>
#include <string_view>

namespace trellan {

// The character's simple uppercase mapping (one character to one), or the
// character itself when it has none.
char32_t simple_uppercase(char32_t c);

// The key under which names are one folder name: every character mapped to
// its simple uppercase, as Windows compares folder names. Two names that
// differ only in case have the same key. Bytes that are not UTF-8 are kept
// as they are.
std::string folder_name_key(std::string_view name);

// Whether two names are one folder name (equal keys).
bool same_folder_name(std::string_view a, std::string_view b);

// General category Cc (control characters).
bool is_control_character(char32_t c);
// General category Cf (invisible format characters: the byte-order mark,
// the bidirectional marks and controls, the joiners, ...).
bool is_format_character(char32_t c);

} // namespace trellan
