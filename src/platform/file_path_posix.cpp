// File paths on Linux; see folder_names.h.
#include "platform/folder_names.h"

namespace trellan {

bool system_accepts_file_path(std::string_view)
{
    return true;
}

} // namespace trellan
