// The console program's arguments and output on Windows: UTF-16 from the
// system's command line, and UTF-16 to a console.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "common/win_text.h"
#include "platform/console.h"

namespace trellan {

std::vector<std::string> console_arguments(int, char*[])
{
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return args;
    for (int i = 1; i < count; ++i)
        args.push_back(from_utf16(wide[i]));
    ::LocalFree(wide);
    return args;
}

void write_console(ConsoleStream stream, std::string_view utf8)
{
    const HANDLE handle =
        ::GetStdHandle(stream == ConsoleStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16 whatever its code page.
        std::wstring wide = to_utf16(utf8);
        std::wstring_view rest = wide;
        while (!rest.empty()) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
            if (!::WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) || written == 0)
                return;
            rest.remove_prefix(written);
        }
        return;
    }
    // A pipe or a file takes the UTF-8 bytes.
    while (!utf8.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(utf8.size(), 1u << 20));
        if (!::WriteFile(handle, utf8.data(), chunk, &written, nullptr) || written == 0)
            return;
        utf8.remove_prefix(written);
    }
}

} // namespace trellan
