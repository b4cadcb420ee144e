// The executable's folder from GetModuleFileNameW; see program_folder.h.
#include "platform/program_folder.h"

#include <windows.h>

#include "common/win_text.h"

namespace trellan {

// Gets the executable's path from Windows in a buffer doubled until the path fits, cuts it at the
// last separator and returns the folder as UTF-8.
Result<std::string> program_folder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return Error{"Cannot find the program's folder: " + win_error_text(::GetLastError())};
        // A cut path returns the full buffer size, a whole one its length without the terminator,
        // so only a smaller n is complete.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        // Doubling from 260 goes 520, 1040 and on to 33280, the last size tried before giving up.
        if (path.size() >= 32768)
            return Error{"Cannot find the program's folder: the path is too long"};
        path.resize(path.size() * 2);
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return Error{"Cannot find the program's folder: \"" + from_utf16(path) + "\""};
    std::wstring folder = path.substr(0, separator);
    // "C:" alone would mean the drive's working folder.
    if (folder.size() == 2 && folder[1] == L':')
        folder += L'\\';
    return from_utf16(folder);
}

} // namespace trellan
