// Program launch with CreateProcessW and a polled wait; see process.h.
//
// Windows hands a program one command-line text and the program splits it
// itself, so the text is built as the quoted program path, a blank and the
// parameter text exactly as given; no shell (cmd.exe) ever reads it.
#include "platform/process.h"

#include <windows.h>

#include <mutex>

#include "common/win_handle.h"
#include "common/win_text.h"

namespace trellan {
namespace {

// The process started last, kept open so that it can be asked whether it
// still runs after its wait has timed out.
std::mutex last_mutex;
WinHandle last_process;

void note_started(HANDLE process)
{
    const std::lock_guard lock(last_mutex);
    last_process = WinHandle(process);
}

} // namespace

std::size_t program_path_limit()
{
    return MAX_PATH - 1;
}

LaunchOutcome start_program_and_wait(const std::string& program, const std::string& parameter,
                                     Clock& clock, std::uint32_t timeout_ms, std::uint32_t poll_ms,
                                     bool hidden)
{
    const std::wstring application = to_utf16(program);
    std::wstring command_line = L"\"" + application + L"\"";
    if (!parameter.empty())
        command_line += L" " + to_utf16(parameter);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = hidden ? SW_HIDE : SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    // The application name is given, so the system never searches for the
    // program; no handle of ours is inherited.
    if (!::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                          CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info)) {
        note_started(nullptr);
        return LaunchOutcome::failed_to_start;
    }
    const WinHandle thread(info.hThread);
    // At the time-out the process goes on running on its own; the handle kept
    // here only lets us ask whether it still does.
    HANDLE process = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), info.hProcess, ::GetCurrentProcess(), &process,
                           SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0))
        process = nullptr;
    const WinHandle own(info.hProcess);
    note_started(process);

    const std::uint32_t t0 = clock.tick_ms();
    for (;;) {
        if (::WaitForSingleObject(own.get(), 0) != WAIT_TIMEOUT) {
            clock.sleep_ms(poll_ms);
            return LaunchOutcome::exited;
        }
        if (static_cast<std::uint32_t>(clock.tick_ms() - t0) >= timeout_ms)
            return LaunchOutcome::timed_out;
        clock.sleep_ms(poll_ms);
    }
}

bool last_started_program_running()
{
    const std::lock_guard lock(last_mutex);
    return last_process.valid() && ::WaitForSingleObject(last_process.get(), 0) == WAIT_TIMEOUT;
}

} // namespace trellan
