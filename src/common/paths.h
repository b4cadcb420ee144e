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

} // namespace trellan
