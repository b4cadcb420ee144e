// The console program `trellan`: configurations, sheets, images and updates
// from a command line, on the same logic as the windows. run_cli is the
// whole program but for the system's arguments and streams, so tests run it
// in-process as well as the real executable.
#pragma once

#include <functional>
#include <iosfwd>
#include <span>
#include <string>

#include "common/result.h"
#include "platform/clock.h"
#include "platform/icmp_echo.h"
#include "platform/network_adapters.h"
#include "platform/process.h"

namespace trellan {

// Exit statuses, as git's: all went well, something was refused or failed,
// the command line itself was wrong.
inline constexpr int exit_ok = 0;
inline constexpr int exit_failed = 1;
inline constexpr int exit_usage = 2;

// What the commands reach outside the program folder.
struct CliServices {
    EchoClient& echo;
    Clock& clock;
    ProgramLauncher& launcher;
    NetworkAdapters& adapters;
    // The program folder when no --dir is given: the executable's own.
    std::function<Result<std::string>()> program_folder;
};

// Runs one command line (the arguments after the program's name). What the
// command produces goes to `out`, every message about a refusal or a failure
// to `err`; nothing is asked. Returns the exit status.
int run_cli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
            CliServices& services);

} // namespace trellan
