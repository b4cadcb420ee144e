// The running program: the application context and the seven windows.
#pragma once

#include <memory>
#include <string>

#include "app/window_set.h"
#include "context/app_context.h"
#include "platform/file_lock.h"
#include "platform/termination.h"

namespace trellan {

class Program {
public:
    // Creates the main window, then the other six in their order; `dir_app`
    // is the program's folder. With `defer_dialogs` the six are created by
    // create_dialogs(), which main() calls once the main window is on screen,
    // so the window appears without waiting for them; any step that needs
    // one creates them first.
    //
    // Then it claims the program folder: a second copy started on the same
    // folder says so and may not run (its settings would overwrite the
    // first one's at close); a folder the program cannot write to is
    // reported, and the program runs on.
    Program(Services& services, const std::string& dir_app, bool defer_dialogs = false);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Creates the six dialogs, in their order, unless they exist already.
    void create_dialogs() { windows_.create_dialogs(); }

    AppContext& context() { return ctx_; }
    Windows& windows() { return windows_; }
    TFTrellaneFirmWare& main_window() { return *windows_.FTrellaneFirmWare; }

    // False when another copy runs on the same folder; the program then ends
    // without showing a window or writing anything.
    bool may_run() const { return may_run_; }

private:
    AppContext ctx_;
    Windows windows_;
    // Held while the program runs: a system lock that ends with the
    // process, so a copy that crashed never blocks the next start. None
    // when the folder refuses the lock file (a read-only folder).
    FileLock folder_lock_;
    bool may_run_ = true;
};

// The file in the program folder that marks it as in use.
inline constexpr const char* folder_lock_name = "Trellan.lock";

// A log-out or `kill` ends the program as its close box does, with the
// settings written: the watch calls from its own thread, and the main window
// closes on the window thread. Null when the watch cannot be set up. The
// watch must be destroyed before the program.
std::unique_ptr<TerminationWatch> close_on_termination_requests(Program& program);

// The services of a real run: Qt message boxes, the desktop browser, the
// system clock, ICMP echo, libcurl and the process launcher.
Services& real_services();

} // namespace trellan
