// A stand-in for the device's updater on Windows: writes what it was started
// with beside itself, as "<its own path>.txt" in UTF-8, then ends (after
// TRELLAN_STAND_IN_SLEEP_MS milliseconds when that is set). Lines: the raw
// command line, the program folder as the program finds its own, then one
// line per argument after the program name, as the C runtime splits them.
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "common/win_text.h"
#include "platform/program_folder.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    using trellan::from_utf16;
    wchar_t own[32768];
    const DWORD n = ::GetModuleFileNameW(nullptr, own, 32768);
    if (n == 0 || n >= 32768)
        return 2;

    const wchar_t* command_line = ::GetCommandLineW();
    std::string record = from_utf16(command_line) + "\n";
    const auto folder = trellan::program_folder();
    record += (folder ? *folder : "?" + folder.message()) + "\n";
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(command_line, &argc);
    for (int i = 1; argv && i < argc; ++i)
        record += from_utf16(argv[i]) + "\n";
    ::LocalFree(argv);

    const std::wstring out_path = std::wstring(own, n) + L".txt";
    const HANDLE out = ::CreateFileW(out_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    ::WriteFile(out, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    ::CloseHandle(out);

    wchar_t sleep_ms[32];
    if (::GetEnvironmentVariableW(L"TRELLAN_STAND_IN_SLEEP_MS", sleep_ms, 32) > 0)
        ::Sleep(static_cast<DWORD>(std::wcstoul(sleep_ms, nullptr, 10)));
    return 0;
}
