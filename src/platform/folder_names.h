// What the system's file system takes as the name of a folder.
#pragma once

#include <string_view>

namespace trellan {

// Whether the system can hold `name` (UTF-8, already free of separators, "."
// and "..") as a folder name of its own. Linux takes any such name. Windows
// refuses the characters < > : " / \ | ? * and control characters, a name
// that ends in a blank or a full stop, and the device names CON, PRN, AUX,
// NUL, COM1-9 and LPT1-9 (with the superscript digits ¹ ² ³ too), alone or
// before an extension, in any case: "nul.txt" opens the device, not a file.
bool system_accepts_folder_name(std::string_view name);

} // namespace trellan
