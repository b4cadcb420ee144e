// Folder names on Linux: every byte but "/" and NUL; see folder_names.h.
#include "platform/folder_names.h"

namespace trellan {

bool system_accepts_folder_name(std::string_view name)
{
    return !name.empty() && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

} // namespace trellan
