// Starting another program directly (no shell in between) and waiting for it
// with a time-out, as the updater is run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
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

// What became of one start of a program.
struct LaunchOutcome {
    enum class Kind {
        // The system refused to start it; `reason` holds the system's text.
        not_started,
        // It ended, and so did every process it started; `exit_code` is its
        // own (on POSIX, `signal` is the signal that ended it, if one did).
        ended,
        // It or a process it started still ran when the wait ended, at the
        // time-out or because the wait was given up; it is left running.
        still_running,
    };
    LaunchOutcome(Kind k = Kind::not_started) : kind(k) {}

    Kind kind;
    int exit_code = 0;
    int signal = 0;
    std::string reason;
};

// The longest path a started program surely takes, as its own name and in
// its arguments: a Windows program that does not know long paths stops at
// 259 characters.
std::size_t program_path_limit();

// How long the updater is waited for at most.
inline constexpr std::uint32_t launch_timeout_ms = 150000;

// Where the started program's output goes, and when to stop waiting early.
struct LaunchOptions {
    // Starts it with its window hidden (Windows; Linux has no such start
    // state and ignores it).
    bool hidden = false;
    // Its standard output and error, and those of every process it starts,
    // go to this file, replaced at each start and cut off after
    // `output_log_limit` bytes; the rest is read and dropped, so a program
    // that writes much never blocks. Empty, or a path that is not a plain
    // file (a link, a folder, a device): read and dropped, never passed on
    // to this program's own output.
    std::string output_log;
    // Checked at every poll: once true, the wait ends as at the time-out and
    // the program is left running.
    const std::atomic<bool>* give_up = nullptr;
    // Called at every poll with the time waited so far.
    std::function<void(std::uint32_t elapsed_ms)> waiting;
    // Locks that must stay held while the program or a process it started
    // runs, even after this program has ended (POSIX: the watching process
    // keeps these descriptors open; Windows ignores them).
    std::vector<int> keep_descriptors;
    // Names for the job the program and its processes run in, which other
    // programs ask about with named_job_running (Windows; POSIX ignores
    // them: the kept descriptors do that work there).
    std::vector<std::string> job_names;
};

// The most of a started program's output that its log keeps.
inline constexpr std::uint64_t output_log_limit = 4u << 20;

// Starts `program` (a path, not looked up in PATH) with the arguments that
// split_command_line(parameter) gives and waits for it and every process it
// starts: polls every `poll_ms` and returns one more `poll_ms` after the last
// of them ended, or after `timeout_ms` with them left running. A program that
// cannot be started returns at once. No shell sees `parameter`, so its text
// is never run as commands. The child gets no descriptor of this program:
// its standard input reads nothing and its output goes as `options` says. It
// starts with default signal handling, in a process group of its own, so a
// Ctrl+C meant for this program does not reach it. Processes still running at
// the time-out are waited for by the system once they end, so none stays
// behind as a zombie.
// On Linux the program runs under a small watching process of ours that
// adopts every process the program leaves behind (a child subreaper) and
// ends when the last of them has; on Windows all of them run in one job,
// and the wait lasts until the job has no process left.
// On Windows the program gets the command line `"<program>" <parameter>` and
// splits it itself.
// `clock` paces the wait: its sleep_ms is called between polls, so a caller
// may do other work there (a window keeps repainting).
LaunchOutcome start_program_and_wait(const std::string& program, const std::string& parameter,
                                     Clock& clock, std::uint32_t timeout_ms = launch_timeout_ms,
                                     std::uint32_t poll_ms = 10, const LaunchOptions& options = {});

// Whether the program that start_program_and_wait started last, or any
// process it started, is still running, also when its wait has timed out.
// False before the first start and when the last start failed.
bool last_started_program_running();

// Whether a job given `name` in LaunchOptions::job_names still has a
// process running, in this program or any other (Windows); always false on
// POSIX.
bool named_job_running(const std::string& name);

// How the windows start the updater: one program at a time, waited for.
// Behind an interface so that window tests can pass a launcher of their own.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts `program` with `parameter` as start_program_and_wait does and
    // waits for it, polling every 10 ms. Whether another updater still runs
    // is the caller's to know: it holds the locks of the configuration and
    // the device for as long as one does.
    virtual LaunchOutcome launch_and_wait(const std::string& program, const std::string& parameter,
                                          Clock& clock, const LaunchOptions& options) = 0;
};

// The real launcher, giving up the wait after `timeout_ms`.
std::unique_ptr<ProgramLauncher>
make_process_launcher(std::uint32_t timeout_ms = launch_timeout_ms);

} // namespace trellan
