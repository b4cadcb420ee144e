// Starting another program directly (no shell in between) and waiting for it
// with a time-out, as the updater is run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace trellan {

// Splits a command-line text into arguments by the rules a Windows program's
// C runtime applies to its command line, so that the updater gets the same
// arguments here as there:
//  - a blank (space or tab) outside double quotes ends the current argument;
//    runs of blanks count as one, and leading and trailing blanks give nothing;
//  - a double quote switches quoting on or off and is itself dropped, so
//    blanks between quotes stay in the argument and quoted and unquoted pieces
//    that touch form one argument (a"b c"d is `ab cd`);
//  - an argument that had a quote in it exists even when it ends up empty, so
//    "" is one empty argument; an unclosed quote runs to the end of the text;
//  - backslashes are literal (C:\dir\x stays as it is) except right before a
//    double quote: there 2n backslashes give n and the quote does its work,
//    and 2n+1 backslashes give n and a literal double quote;
//  - every other character is taken literally; no shell sees the text.
std::vector<std::string> split_command_line(std::string_view text);

// `arg` between double quotes, written so that split_command_line (and a
// Windows program) gives back exactly `arg`, whatever quotes, blanks or
// backslashes it holds. A path without quotes and without a trailing
// backslash comes out as itself between quotes.
std::string quote_command_argument(std::string_view arg);

enum class LaunchOutcome { failed_to_start, exited, timed_out };

// The longest path a started program surely takes, as its own name and in
// its arguments: a Windows program that does not know long paths stops at
// 259 characters.
std::size_t program_path_limit();

// How long the updater is waited for at most.
inline constexpr std::uint32_t launch_timeout_ms = 150000;

// Starts `program` (a path, not looked up in PATH) with the arguments that
// split_command_line(parameter) gives and waits for it: polls every `poll_ms`
// and returns one more `poll_ms` after it ended, or after `timeout_ms` with the
// program left running. A program that cannot be started returns at once.
// No shell sees `parameter`, so its text is never run as commands. The child
// gets none of this program's descriptors but standard input, output and
// error, and starts with default signal handling. A child still running at
// the time-out is reaped by a background thread once it ends, so it never
// stays behind as a zombie.
// On Windows the program gets the command line `"<program>" <parameter>` and
// splits it itself; `hidden` starts it with its window hidden (Linux has no
// such start state and ignores it).
// `clock` paces the wait: its sleep_ms is called between polls, so a caller
// may do other work there (a window keeps repainting).
LaunchOutcome start_program_and_wait(const std::string& program, const std::string& parameter,
                                     Clock& clock, std::uint32_t timeout_ms = launch_timeout_ms,
                                     std::uint32_t poll_ms = 10, bool hidden = false);

// Whether the program that start_program_and_wait started last is still
// running, also when its wait has timed out. False before the first start
// and when the last start failed.
bool last_started_program_running();

// How the windows start the updater: one program at a time, waited for.
// Behind an interface so that window tests can pass a launcher of their own.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts `program` with `parameter` as start_program_and_wait does and
    // waits for it, polling every 10 ms. Does nothing while the program it
    // started last still runs, also after the wait for it timed out.
    virtual void launch_and_wait(const std::string& program, const std::string& parameter,
                                 bool hidden, Clock& clock) = 0;
};

// The real launcher, giving up the wait after `timeout_ms`.
std::unique_ptr<ProgramLauncher>
make_process_launcher(std::uint32_t timeout_ms = launch_timeout_ms);

} // namespace trellan
