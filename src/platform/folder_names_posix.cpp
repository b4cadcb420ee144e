// Folder names on Linux: every name without "/" or NUL, which the caller has
// already ruled out; see folder_names.h.
#include "platform/folder_names.h"

namespace trellan {

bool system_accepts_folder_name(std::string_view name)
{
    return !name.empty();
}

} // namespace trellan
