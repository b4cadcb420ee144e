// Folder names that every system the program runs on can hold and show.
#pragma once

#include <string_view>

namespace trellan {

// Whether `name` (UTF-8, already free of separators, "." and "..") is a
// folder name that Windows and Linux both hold and list. Configurations are
// carried from one system to the other, so Windows' rules apply everywhere:
// valid UTF-8; no characters < > : " / \ | ? *, no control character
// (category Cc) and no invisible format character (category Cf: the
// byte-order mark, the bidirectional marks and controls, ...) except the
// joiners U+200C and U+200D between two other characters; no name that ends
// in a blank or a full stop, no device name CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM0-9 or LPT0-9 (with the superscript digits ¹ ² ³ too), alone or
// before an extension, in any case ("nul.txt" opens the device, not a file).
// Nor a name that begins with a full stop: Linux hides it, so no listing
// would show it.
bool system_accepts_folder_name(std::string_view name);

// Whether the system's programs can open the file at `path` (UTF-8) by its
// plain name. Windows: fewer than 260 UTF-16 units (MAX_PATH with its
// terminating NUL), as programs that do not use long paths, the updater
// among them, need. Linux: any path.
bool system_accepts_file_path(std::string_view path);

} // namespace trellan
