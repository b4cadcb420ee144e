// The running program: the application context and the seven windows,
// created once in their fixed order.
#pragma once

#include <memory>
#include <string>

#include "app/services.h"
#include "app/windows.h"
#include "context/app_context.h"

namespace trellan {

class Program {
public:
    // Creates every window; `dir_app` is the program's folder.
    Program(Services& services, const std::string& dir_app);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    AppContext& context() { return ctx_; }
    Windows& windows() { return windows_; }
    TFTrellaneFirmWare& main_window() { return *windows_.FTrellaneFirmWare; }

private:
    AppContext ctx_;
    Windows windows_;
    struct Owned;
    std::unique_ptr<Owned> owned_;
};

// The services of a real run: Qt message boxes, the desktop browser, the
// system clock, ICMP echo and libcurl.
Services& real_services();

} // namespace trellan
