// File paths on Windows; see folder_names.h.
#include "platform/folder_names.h"

#include <windows.h>

#include "common/win_text.h"

namespace trellan {

bool system_accepts_file_path(std::string_view path)
{
    return to_utf16(path).size() < MAX_PATH;
}

} // namespace trellan
