// File-system paths from and to the program's UTF-8 text. Inside the program
// every name and path is UTF-8. The standard library's own narrow conversions
// would use the ANSI code page on Windows, so a path is made from text and
// turned back into text only through these two.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace trellan {

// On Linux the bytes are taken as they are, valid UTF-8 or not; on Windows
// they become UTF-16, an invalid sequence as U+FFFD.
std::filesystem::path path_from_utf8(std::string_view utf8);
// On Linux the path's bytes; on Windows its UTF-8 form.
std::string utf8_from_path(const std::filesystem::path& path);

// The separator between a folder and a name inside it.
inline constexpr char path_separator =
    static_cast<char>(std::filesystem::path::preferred_separator);

// Joins a folder and a name with the platform's separator.
inline std::string join_path(const std::string& folder, const std::string& name)
{
    return utf8_from_path(path_from_utf8(folder) / path_from_utf8(name));
}

} // namespace trellan
