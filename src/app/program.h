// The running program: the application context and the seven windows.
#pragma once

#include <memory>
#include <string>

#include "app/windows.h"
#include "context/app_context.h"
#include "platform/termination.h"

namespace trellan {

class Program {
public:
    // Creates the main window, then the other six in their order; `dir_app`
    // is the program's folder. With `defer_dialogs` the six are created by
    // create_dialogs(), which main() calls once the main window is on screen,
    // so the window appears without waiting for them; any step that needs
    // one creates them first.
    Program(Services& services, const std::string& dir_app, bool defer_dialogs = false);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Creates the six dialogs, in their order, unless they exist already.
    void create_dialogs() { windows_.create_dialogs(); }

    AppContext& context() { return ctx_; }
    Windows& windows() { return windows_; }
    TFTrellaneFirmWare& main_window() { return *windows_.FTrellaneFirmWare; }

private:
    AppContext ctx_;
    Windows windows_;
};

// A log-out or `kill` ends the program as its close box does, with the
// settings written: the watch calls from its own thread, and the main window
// closes on the window thread. Null when the watch cannot be set up. The
// watch must be destroyed before the program.
std::unique_ptr<TerminationWatch> close_on_termination_requests(Program& program);

// The services of a real run: Qt message boxes, the desktop browser, the
// system clock, ICMP echo, libcurl and the process launcher.
Services& real_services();

} // namespace trellan
