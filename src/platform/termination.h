// Requests from outside to end the program: a desktop log-out, `kill`, Ctrl+C
// in the terminal it was started from. The program answers them as it answers
// its close box, so the settings are written before it ends.
#pragma once

#include <functional>
#include <memory>

namespace trellan {

// Watches for requests to end while it lives; on destruction the system's
// default handling of them comes back.
class TerminationWatch {
public:
    virtual ~TerminationWatch() = default;
};

// From now on each request to end (SIGTERM, SIGINT and SIGHUP on POSIX) calls
// `on_request` on a thread of the watch's own, never inside a signal handler,
// so it may do anything a thread may; it should hand the work to the window
// thread. Several requests that arrive before a call starts count as one.
// Returns null when the watch cannot be set up; the program then runs as
// before, ended by these requests without saving.
std::unique_ptr<TerminationWatch> watch_termination_requests(std::function<void()> on_request);

} // namespace trellan
