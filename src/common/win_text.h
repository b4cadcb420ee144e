// UTF-8 inside the program, UTF-16 at every Windows call: the conversions,
// and the system's text for an error code. Built for Windows only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace trellan {

// Invalid UTF-8 becomes U+FFFD.
std::wstring to_utf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string from_utf16(std::wstring_view utf16);
// The UTF-16 name to hand a Win32 file function for `path`. A full path that
// is too long for the usual limit of 260 characters gets the \\?\ form (its
// separators backslashes, "." and ".." resolved), which reaches any length;
// every other path stays as it is. Every file function goes through this.
std::wstring win_path(const std::filesystem::path& path);

// The system's message for a GetLastError() code, in UTF-8, with its number.
std::string win_error_text(unsigned long code);

} // namespace trellan
