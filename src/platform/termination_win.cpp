// Requests to end on Windows that reach a program through its console: Ctrl+C,
// Ctrl+Break and closing the console it was started from. The system calls the
// handler on a thread of its own, so the call is made there. The end of the
// desktop session reaches every top-level window as a message instead, which
// the toolkit turns into its commit-data request; the program answers that
// one in its main window.
#include "platform/termination.h"

#include <windows.h>

#include <mutex>

namespace trellan {
namespace {

// Only one watch exists at a time.
std::mutex watch_mutex;
std::function<void()>* current_request = nullptr;

BOOL WINAPI on_console_event(DWORD event)
{
    std::function<void()> call;
    {
        const std::lock_guard lock(watch_mutex);
        if (!current_request)
            return FALSE;
        call = *current_request;
    }
    call();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // Returning lets the system end the process at once; the window
        // thread needs a moment to close as its close box would. The process
        // ends from there, this thread with it.
        ::Sleep(5000);
    }
    return TRUE;
}

class WinTerminationWatch final : public TerminationWatch {
public:
    explicit WinTerminationWatch(std::function<void()> on_request)
        : on_request_(std::move(on_request))
    {
        const std::lock_guard lock(watch_mutex);
        current_request = &on_request_;
    }
    ~WinTerminationWatch() override
    {
        ::SetConsoleCtrlHandler(on_console_event, FALSE);
        const std::lock_guard lock(watch_mutex);
        current_request = nullptr;
    }
    WinTerminationWatch(const WinTerminationWatch&) = delete;
    WinTerminationWatch& operator=(const WinTerminationWatch&) = delete;

private:
    std::function<void()> on_request_;
};

} // namespace

std::unique_ptr<TerminationWatch> watch_termination_requests(std::function<void()> on_request)
{
    auto watch = std::make_unique<WinTerminationWatch>(std::move(on_request));
    if (!::SetConsoleCtrlHandler(on_console_event, TRUE))
        return nullptr;
    return watch;
}

} // namespace trellan
