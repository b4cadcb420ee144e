// UTF-8 inside the program, UTF-16 at every Windows call: the conversions,
// and the system's text for an error code. Built for Windows only.
#pragma once

#include <string>
#include <string_view>

namespace trellan {

// Invalid UTF-8 becomes U+FFFD.
std::wstring to_utf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string from_utf16(std::wstring_view utf16);
// The system's message for a GetLastError() code, in UTF-8, with its number.
std::string win_error_text(unsigned long code);

} // namespace trellan
