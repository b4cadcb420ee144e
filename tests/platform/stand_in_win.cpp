// A stand-in for the device's updater on Windows: writes what it was started
// with beside itself, as "<its own path>.txt" in UTF-8, then ends (after
// TRELLAN_STAND_IN_SLEEP_MS milliseconds when that is set). Lines: the raw
// command line, the program folder as the program finds its own, then one
// line per argument after the program name, as the C runtime splits them.
// More, when set:
//  - TRELLAN_STAND_IN_OUTPUT: written to its standard output and to its
//    standard error, in this order;
//  - TRELLAN_STAND_IN_EXIT: its exit code;
//  - TRELLAN_STAND_IN_CHILD_MS: first starts a copy of itself that waits
//    that long, writes "<its own path>.done" and ends; the stand-in itself
//    does not wait for it.
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "common/win_text.h"
#include "platform/program_folder.h"

namespace {

std::wstring variable(const wchar_t* name)
{
    wchar_t value[256];
    const DWORD n = ::GetEnvironmentVariableW(name, value, 256);
    return n > 0 && n < 256 ? std::wstring(value, n) : std::wstring();
}

void write_to(DWORD which, const std::string& text)
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(which), text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr);
}

// The copy started by TRELLAN_STAND_IN_CHILD_MS.
int run_child(const std::wstring& own)
{
    ::Sleep(static_cast<DWORD>(
        std::wcstoul(variable(L"TRELLAN_STAND_IN_SLEEP_MS").c_str(), nullptr, 10)));
    const HANDLE done = ::CreateFileW((own + L".done").c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (done != INVALID_HANDLE_VALUE)
        ::CloseHandle(done);
    return 0;
}

void start_child(const std::wstring& own, const std::wstring& child_ms)
{
    ::SetEnvironmentVariableW(L"TRELLAN_STAND_IN_ROLE", L"child");
    ::SetEnvironmentVariableW(L"TRELLAN_STAND_IN_SLEEP_MS", child_ms.c_str());
    std::wstring command_line = L"\"" + own + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(own.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         nullptr, &startup, &info)) {
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
    }
    ::SetEnvironmentVariableW(L"TRELLAN_STAND_IN_ROLE", nullptr);
    ::SetEnvironmentVariableW(L"TRELLAN_STAND_IN_SLEEP_MS", nullptr);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    using trellan::from_utf16;
    wchar_t own[32768];
    const DWORD n = ::GetModuleFileNameW(nullptr, own, 32768);
    if (n == 0 || n >= 32768)
        return 2;
    if (variable(L"TRELLAN_STAND_IN_ROLE") == L"child")
        return run_child(std::wstring(own, n));
    if (const std::wstring child_ms = variable(L"TRELLAN_STAND_IN_CHILD_MS"); !child_ms.empty())
        start_child(std::wstring(own, n), child_ms);
    if (const std::wstring output = variable(L"TRELLAN_STAND_IN_OUTPUT"); !output.empty()) {
        write_to(STD_OUTPUT_HANDLE, from_utf16(output));
        write_to(STD_ERROR_HANDLE, from_utf16(output));
    }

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
    return static_cast<int>(std::wcstoul(variable(L"TRELLAN_STAND_IN_EXIT").c_str(), nullptr, 10));
}
