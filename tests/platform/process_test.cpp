// Command-line splitting and program launch, with real child processes.
#include "platform/process.h"

#include "platform/file_lock.h"

#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace trellan {
namespace {

using test::TempDir;
namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// One row of the splitting table. The name becomes part of the gtest test name, so it must be
// unique and hold only letters, digits and underscores.
struct SplitCase {
    const char* name;
    const char* text;
    std::vector<std::string> args;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

// Read the rows with the C++ escapes removed. Backslashes matter only in front of a quote: three
// and a quote, as in \\\"c, give one backslash and a literal quote, so the argument is \"c. Two
// and a quote, as at the end of "C:\dir\\", give one backslash, and the quote closes the argument.
const SplitCase split_cases[] = {
    {"blanksAndTabsSeparate", "a b\tc", {"a", "b", "c"}},
    {"runsOfBlanksAreOneSeparator", "  a   \t b  ", {"a", "b"}},
    {"emptyText_noArguments", "", {}},
    {"onlyBlanks_noArguments", " \t ", {}},
    {"quotesKeepBlanksAndAreRemoved", "\"C:\\My Cfg\\x.sim\" y", {"C:\\My Cfg\\x.sim", "y"}},
    {"emptyQuotes_oneEmptyArgument", "a \"\" b", {"a", "", "b"}},
    {"twoEmptyQuotes_twoEmptyArguments", "\"\" \"\"", {"", ""}},
    {"quotedAndPlainPiecesJoin", "a\"b c\"d", {"ab cd"}},
    {"unclosedQuote_runsToTheEnd", "a \"b c", {"a", "b c"}},
    {"backslashesNotBeforeAQuoteAreLiteral",
     "C:\\a\\\\b \"\\\\srv\\x\"",
     {"C:\\a\\\\b", "\\\\srv\\x"}},
    {"oddBackslashesBeforeQuote_halfAndALiteralQuote", "a\\\"b \\\\\\\"c", {"a\"b", "\\\"c"}},
    {"evenBackslashesBeforeQuote_halfAndTheQuoteWorks", "\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}},
    {"escapedQuoteInsideQuotes_staysInTheArgument",
     "\"my \\\"prog\\\" dir\" y",
     {"my \"prog\" dir", "y"}},
    {"shellCharactersAreText", "a;b $(c) `d` |e", {"a;b", "$(c)", "`d`", "|e"}},
};

class SplitCommandLine : public testing::TestWithParam<SplitCase> {};

// Comparing whole vectors checks the number and order of the arguments too, so a lost empty
// argument or a spurious one at the end fails.
TEST_P(SplitCommandLine, givesArguments)
{
    EXPECT_EQ(split_command_line(GetParam().text), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitCommandLine, testing::ValuesIn(split_cases),
                         [](const testing::TestParamInfo<SplitCase>& row) {
                             return std::string(row.param.name);
                         });

// Whatever an argument holds, quoting it and splitting the text gives it back,
// also when several stand in one text.
TEST(QuoteCommandArgument, splitGivesEveryArgumentBack)
{
    // Chosen for what quoting can get wrong: nothing at all, blanks, bare quotes, and backslashes
    // at the end, which would swallow a closing quote unless doubled.
    const std::vector<std::string> args = {"",
                                           "plain",
                                           "two words",
                                           "a\"b",
                                           "\"",
                                           "\"\"",
                                           "end\\",
                                           "end\\\\",
                                           "\\\"x\\\\\"",
                                           "/opt/my \"prog\" dir\\/PROJECTS/Plant 1/bin/bank.bin",
                                           "tab\there",
                                           "C:\\Cfg\\x.sim"};
    // Collects all the quoted arguments in one text, each followed by a blank, to show that no
    // argument runs into its neighbour. The trailing blank must not add an argument.
    std::string text;
    for (const std::string& arg : args) {
        EXPECT_EQ(split_command_line(quote_command_argument(arg)), std::vector<std::string>{arg})
            << arg;
        text += quote_command_argument(arg) + " ";
    }
    EXPECT_EQ(split_command_line(text), args);
    // A path without quotes or a trailing backslash is written as it is.
    EXPECT_EQ(quote_command_argument("C:\\My Cfg\\MASTER\\sim48213.sim"),
              "\"C:\\My Cfg\\MASTER\\sim48213.sim\"");
}

// Counts time only by what the code under test sleeps, while the real child
// makes progress in a little real time for each sleep.
test::FakeClock child_paced_clock(std::uint32_t start = 0)
{
    // The start tick can be set so that a test can place the wrap of the 32-bit counter inside a
    // wait.
    test::FakeClock clock(start);
    // Without this short real pause the fake time would run out before the child had a chance to
    // do anything.
    clock.on_sleep = [](std::uint32_t) { std::this_thread::sleep_for(milliseconds(1)); };
    return clock;
}

// A newline at the end of the text yields no extra empty line, while empty lines in between are
// kept, so an empty argument printed by a script still counts.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Base for the tests that launch real shell scripts. gtest builds a new fixture for each test, so
// scripts, pid files and logs of one test are not seen by the next.
class LaunchTest : public testing::Test {
protected:
    // Writes a shell script and sets its mode exactly to perms; leaving out the execute bit makes
    // a program that cannot be started. A second call with the same name replaces the script,
    // which the looping tests rely on.
    fs::path script(const std::string& name, const std::string& body,
                    fs::perms perms = fs::perms::owner_all)
    {
        const fs::path path = dir / name;
        test::write_file(path, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, perms);
        return path;
    }

    // The pid a script wrote with `echo $$ > pid`, waited for a little.
    pid_t pid_written_by_child()
    {
        // Up to 200 tries 10 ms apart, about 2 s. The newline comes last in what echo writes, so
        // waiting for it avoids taking half a number for the pid.
        for (int i = 0; i < 200; ++i) {
            const std::string text = test::read_file(dir / "pid");
            if (!text.empty() && text.back() == '\n')
                return static_cast<pid_t>(std::stoi(text));
            std::this_thread::sleep_for(milliseconds(10));
        }
        // Callers must check for this before using the pid: kill(-1, ...) would signal every
        // process this user may signal.
        return -1;
    }

    // A zombie keeps its /proc entry, so this turns true only once the process has ended and has
    // also been reaped.
    static bool gone_within(pid_t pid, milliseconds limit)
    {
        const auto end = steady_clock::now() + limit;
        while (steady_clock::now() < end) {
            if (!fs::exists("/proc/" + std::to_string(pid)))
                return true;
            std::this_thread::sleep_for(milliseconds(10));
        }
        return false;
    }

    // Gives the whole "State:" line, which for a zombie contains the word "zombie", or an empty
    // string when there is no such line.
    static std::string process_state(pid_t pid)
    {
        for (const auto& line :
             lines_of(test::read_file("/proc/" + std::to_string(pid) + "/status")))
            if (line.rfind("State:", 0) == 0)
                return line;
        return "";
    }

    TempDir dir;
};

TEST_F(LaunchTest, argumentsArriveLiterally_noShellRunsTheText)
{
    const fs::path out = dir / "args";
    // The script prints its own name and then each argument on a line of its own, so argument
    // boundaries can be read back from the file.
    const fs::path prog = script("record", "printf '%s\\n' \"$0\" \"$@\" > '" + out.string() + "'");
    const std::string pwned = (dir / "pwned").string();
    // Each shell construct here, the semicolon, $( ), backquotes and the pipe, would create the
    // file "pwned" if a shell ever interpreted the text.
    const std::string parameter = "192.168.2.205;touch " + pwned + " $(touch " + pwned +
                                  ") `touch " + pwned + "` | touch " + pwned +
                                  " \"two words\" \"\" end";

    EXPECT_EQ(start_program_and_wait(prog.string(), parameter, system_clock()).kind,
              LaunchOutcome::Kind::ended);

    // Only blanks and double quotes shape the list: "$(touch" and the path with its ")" are two
    // separate arguments, and the quoted pair survives as an empty line.
    EXPECT_EQ(lines_of(test::read_file(out)),
              (std::vector<std::string>{prog.string(), "192.168.2.205;touch", pwned, "$(touch",
                                        pwned + ")", "`touch", pwned + "`", "|", "touch", pwned,
                                        "two words", "", "end"}));
    EXPECT_FALSE(fs::exists(pwned));
}

TEST_F(LaunchTest, childThatEndsAtOnce_returnsWithinAPollOrTwo)
{
    const fs::path prog = script("quick", "exit 3");
    const auto start = steady_clock::now();
    // A non-zero exit still counts as ended; the kind tells only that the program ran and
    // finished.
    EXPECT_EQ(start_program_and_wait(prog.string(), "", system_clock()).kind,
              LaunchOutcome::Kind::ended);
    EXPECT_LT(steady_clock::now() - start, milliseconds(200));
}

TEST_F(LaunchTest, programThatCannotStart_returnsAtOnceWithoutWaiting)
{
    const std::string missing = (dir / "missing").string();
    const std::string not_executable =
        script("plain", "exit 0", fs::perms::owner_read | fs::perms::owner_write).string();
    // This file exists and is executable, yet exec fails because the interpreter named in its
    // first line is not there.
    const std::string bad_interpreter = (dir / "badint").string();
    test::write_file(bad_interpreter, "#!/nonexistent/interpreter\n");
    fs::permissions(bad_interpreter, fs::perms::owner_all);
    const std::string folder = dir.path().string();

    for (const std::string& program :
         {missing, not_executable, bad_interpreter, folder, std::string()}) {
        test::FakeClock clock = child_paced_clock();
        EXPECT_EQ(start_program_and_wait(program, "a b", clock).kind,
                  LaunchOutcome::Kind::not_started)
            << program;
        // The failure has to be known before the first poll, so not even one sleep is allowed.
        EXPECT_EQ(clock.slept(), 0u) << program;
    }
}

TEST_F(LaunchTest, timeOut_returnsAfterTheLimitLeavesChildRunningAndReapsItLater)
{
    // With exec, sleep takes over the shell's process and its pid, so the pid in the file is the
    // one to watch and kill.
    const fs::path prog =
        script("slow", "echo $$ > '" + (dir / "pid").string() + "'\nexec sleep 5");
    const auto start = steady_clock::now();
    EXPECT_EQ(start_program_and_wait(prog.string(), "", system_clock(), 300).kind,
              LaunchOutcome::Kind::still_running);
    const auto took = steady_clock::now() - start;
    EXPECT_GE(took, milliseconds(300));
    // Far below the 5 s the child sleeps, so a wait that lasted until the child's end would fail
    // here.
    EXPECT_LT(took, milliseconds(1000));

    const pid_t pid = pid_written_by_child();
    ASSERT_GT(pid, 0);
    // Checked before the kill below, because kill also succeeds on a zombie and would not prove
    // that the child is alive.
    EXPECT_EQ(process_state(pid).find("zombie"), std::string::npos) << process_state(pid);
    EXPECT_TRUE(last_started_program_running()) << "still running after the time-out";
    ASSERT_EQ(::kill(pid, SIGKILL), 0) << "the child should still be running";
    // The test itself never waits for this pid, so its disappearance shows that it was reaped
    // elsewhere.
    EXPECT_TRUE(gone_within(pid, milliseconds(1000))) << "left behind: " << process_state(pid);
    // Polled for about a second, since the end may be noticed a little after the process is gone.
    bool seen_ended = false;
    for (int i = 0; i < 100 && !seen_ended; ++i) {
        seen_ended = !last_started_program_running();
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_TRUE(seen_ended) << "the end of a program that outlived its wait is noticed";
}

TEST_F(LaunchTest, lastStartedProgram_isRunningOnlyUntilItEnds)
{
    const fs::path quick = script("quick", "exit 0");
    // Without the execute bit the start fails, and a failed start must not leave the program
    // marked as running.
    const fs::path broken = script("broken", "exit 0", fs::perms::owner_read);
    EXPECT_EQ(start_program_and_wait(quick.string(), "", system_clock(), 300).kind,
              LaunchOutcome::Kind::ended);
    EXPECT_FALSE(last_started_program_running()) << "ended within its wait";
    EXPECT_EQ(start_program_and_wait(broken.string(), "", system_clock(), 300).kind,
              LaunchOutcome::Kind::not_started);
    EXPECT_FALSE(last_started_program_running()) << "never started";
}

TEST_F(LaunchTest, tickWrapDuringTheWait_doesNotEndItEarly)
{
    const fs::path prog =
        script("slow", "echo $$ > '" + (dir / "pid").string() + "'\nexec sleep 5");
    // The counter starts 51 ticks before it wraps to 0, so a 300 ms limit ends at tick 249.
    // Comparing the current tick with that end directly would give up at once; the elapsed time
    // has to be the unsigned difference.
    test::FakeClock clock = child_paced_clock(0xFFFFFFFFu - 50);
    EXPECT_EQ(start_program_and_wait(prog.string(), "", clock, 300, 10).kind,
              LaunchOutcome::Kind::still_running);
    // Thirty polls of 10 ms make exactly the limit, neither cut short by the wrap nor extended by
    // it.
    EXPECT_EQ(clock.slept(), 300u);

    const pid_t pid = pid_written_by_child();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(gone_within(pid, milliseconds(1000)));
}

TEST_F(LaunchTest, childInheritsNoStrayDescriptorAndNoIgnoredSignal)
{
    // A descriptor someone opened without O_CLOEXEC, and SIGPIPE ignored as
    // network code commonly does.
    const int fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    // A descriptor made by dup2 has no close-on-exec flag, so it would reach the child unless the
    // launch closes it. The high number keeps it clear of those the shell uses itself.
    ASSERT_EQ(::dup2(fd, 200), 200);
    ::close(fd);
    // Ignored signals stay ignored across exec, unlike handlers, so the child gets the default
    // back only if the launch resets it.
    const auto old_pipe = std::signal(SIGPIPE, SIG_IGN);

    const fs::path out = dir / "seen";
    // The three links are read before the braces send standard output to the file, else descriptor
    // 1 would show that file. Six lines result: leaked or closed, the mask of ignored signals, the
    // targets of descriptors 0, 1 and 2, and the process group, which is field 5 of stat.
    const fs::path prog =
        script("inspect", "std=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                          "{ [ -e /proc/$$/fd/200 ] && echo leaked || echo closed\n"
                          "  grep '^SigIgn:' /proc/$$/status | cut -f2\n"
                          "  echo \"$std\"\n"
                          "  cut -d' ' -f5 /proc/$$/stat; } > '" +
                              out.string() + "'");
    const LaunchOutcome outcome = start_program_and_wait(prog.string(), "", system_clock());
    // Undone before the first assertion, so a failure cannot carry the ignored signal or the open
    // descriptor into later tests.
    std::signal(SIGPIPE, old_pipe);
    ::close(200);

    ASSERT_EQ(outcome.kind, LaunchOutcome::Kind::ended);
    const auto seen = lines_of(test::read_file(out));
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], "closed");
    // The mask is hexadecimal with signal n at bit n - 1, so SIGPIPE, number 13 on Linux, is
    // 0x1000.
    const unsigned long long ignored = std::stoull(seen[1], nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE still ignored in the child";
    EXPECT_EQ(seen[2], "/dev/null") << "standard input is ours";
    // Descriptors 1 and 2 are lines seen[3] and seen[4]. Both must be pipes, and not the very ones
    // this program writes to.
    for (const int out_fd : {1, 2}) {
        const std::string ours = fs::read_symlink("/proc/self/fd/" + std::to_string(out_fd));
        EXPECT_NE(seen[2 + out_fd], ours) << "descriptor " << out_fd << " is this program's own";
        EXPECT_EQ(seen[2 + out_fd].rfind("pipe:", 0), 0u) << seen[2 + out_fd];
    }
    EXPECT_NE(std::stoi(seen[5]), ::getpgrp()) << "a Ctrl+C for us would reach the updater";
}

// A lock handed to the launch stays held while the program runs, after its
// wait has given up and after the launching side has let go of its own
// copy, and is free once the program has ended: the guard of an updater
// outlives the program that started it.
TEST_F(LaunchTest, keptLocksLastAsLongAsTheProgram)
{
    const std::string lock_path = (dir / "device.lock").string();
    const fs::path go = dir / "go";
    LaunchOptions options;
    {
        // The lock object lives only in this block; leaving it drops the launcher's own copy, so
        // whatever still holds the lock afterwards does so through the launch.
        LockAttempt lock = try_lock_file(lock_path, "launcher");
        ASSERT_EQ(lock.kind, LockAttempt::Kind::taken);
        options.keep_descriptors = {lock.lock.native_descriptor()};
        // The script runs until the file "go" appears, so the test decides when the program ends
        // and the 300 ms wait is sure to expire first.
        const LaunchOutcome outcome = start_program_and_wait(
            script("prog", "while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done").string(),
            "", system_clock(), 300, 10, options);
        ASSERT_EQ(outcome.kind, LaunchOutcome::Kind::still_running);
    }
    EXPECT_EQ(try_lock_file(lock_path, "other").kind, LockAttempt::Kind::busy)
        << "the watcher keeps the lock while the program runs";
    test::write_file(go, "");
    LockAttempt::Kind after = LockAttempt::Kind::busy;
    // Allows about 3 s, as the script looks for the file only every 50 ms and the lock is freed
    // after it has ended.
    for (int i = 0; i < 300 && after == LockAttempt::Kind::busy; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        after = try_lock_file(lock_path, "other").kind;
    }
    EXPECT_EQ(after, LockAttempt::Kind::taken) << "free once it has ended";
}

TEST_F(LaunchTest, outcomeSaysWhatHappened)
{
    // An ended program gives its exit code and signal 0. One killed by a signal gives the signal
    // and 128 plus its number, as shells do: SIGKILL is 9, so 137. While it still runs both stay
    // 0.
    struct Case {
        const char* body;
        LaunchOutcome::Kind kind;
        int exit_code;
        int signal;
    };
    for (const Case& c : {Case{"exit 0", LaunchOutcome::Kind::ended, 0, 0},
                          Case{"exit 3", LaunchOutcome::Kind::ended, 3, 0},
                          Case{"kill -KILL $$", LaunchOutcome::Kind::ended, 128 + SIGKILL, SIGKILL},
                          Case{"exec sleep 5", LaunchOutcome::Kind::still_running, 0, 0}}) {
        SCOPED_TRACE(c.body);
        const LaunchOutcome outcome =
            start_program_and_wait(script("prog", c.body).string(), "", system_clock(), 300);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.exit_code, c.exit_code);
        EXPECT_EQ(outcome.signal, c.signal);
    }

    const LaunchOutcome missing =
        start_program_and_wait((dir / "missing").string(), "", system_clock());
    EXPECT_EQ(missing.kind, LaunchOutcome::Kind::not_started);
    // The reason is the system's text for the error of the failed start: no such file here,
    // permission denied for the script without an execute bit below.
    EXPECT_EQ(missing.reason, std::strerror(ENOENT));
    const LaunchOutcome not_executable = start_program_and_wait(
        script("plain", "exit 0", fs::perms::owner_read).string(), "", system_clock());
    EXPECT_EQ(not_executable.kind, LaunchOutcome::Kind::not_started);
    EXPECT_EQ(not_executable.reason, std::strerror(EACCES));
}

// An updater that hands the work to a process of its own and ends: the wait
// lasts until that process has ended too, however it was started, and while
// it runs no second updater starts.
TEST_F(LaunchTest, processesTheProgramStarts_areWaitedFor)
{
    const fs::path done = dir / "done";
    struct Case {
        const char* how;
        std::string body;
    };
    // The file is written only after half a second of work, so its presence shows that the worker
    // got to its end.
    const std::string work = "sleep 0.5; echo $$ > '" + done.string() + "'";
    const Case cases[] = {
        {"child in the background", "( " + work + " ) &"},
        // Double fork into a new session: the worker is nobody's child any
        // more but the subreaper's.
        {"daemon in its own session",
         "setsid sh -c \"( " + work + " ) & \" </dev/null >/dev/null 2>&1 &"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A file left by the previous round would make the check below pass without any waiting.
        fs::remove(done);
        const auto start = steady_clock::now();
        const LaunchOutcome outcome = start_program_and_wait(
            script("spawner", c.body + "\nexit 4").string(), "", system_clock(), 10000);
        EXPECT_EQ(outcome.kind, LaunchOutcome::Kind::ended);
        // The worker ends with 0 and later than the script, so a 4 shows that its status did not
        // replace the script's.
        EXPECT_EQ(outcome.exit_code, 4) << "the updater's own exit code";
        EXPECT_TRUE(fs::exists(done)) << "returned while the worker still ran";
        // Slightly less than the worker's 500 ms, to leave room for timer and scheduling
        // differences.
        EXPECT_GE(steady_clock::now() - start, milliseconds(450));
        EXPECT_FALSE(last_started_program_running());
    }

    // Given up at the time-out: the worker still counts as running.
    fs::remove(done);
    // The script itself ends at once, so only the detached worker, busy for 500 ms, can make a 100
    // ms wait run out.
    EXPECT_EQ(
        start_program_and_wait(script("spawner", cases[1].body).string(), "", system_clock(), 100)
            .kind,
        LaunchOutcome::Kind::still_running);
    EXPECT_TRUE(last_started_program_running()) << "the worker is still writing";
    for (int i = 0; i < 300 && last_started_program_running(); ++i)
        std::this_thread::sleep_for(milliseconds(10));
    // The loop ended because nothing was running any more, and by then the worker must have
    // finished its file.
    EXPECT_TRUE(fs::exists(done));
    EXPECT_FALSE(last_started_program_running());
}

// This program's output is a pipe nobody reads, as when it was started from
// a desktop that closed it: the updater's torrent of output never blocks it,
// never reaches that pipe, and its log keeps only the head of the last run.
TEST_F(LaunchTest, outputGoesToTheLogCappedAndNeverToOurs)
{
    int ours[2];
    // Non-blocking, so that reading the empty pipe later returns -1 at once instead of hanging the
    // test.
    ASSERT_EQ(::pipe2(ours, O_CLOEXEC | O_NONBLOCK), 0);
    // Copies of the real output descriptors, put back before the first check because gtest reports
    // failures there.
    const int saved_out = ::dup(1);
    const int saved_err = ::dup(2);
    ::dup2(ours[1], 1);
    ::dup2(ours[1], 2);

    const fs::path log = dir / "updater.log";
    test::write_file(log, "an earlier run");
    // 3 MiB on each of standard output and error, partly from a child.
    const fs::path prog = script("chatty", "head -c 3145728 /dev/zero | tr '\\0' o\n"
                                           "( head -c 3145728 /dev/zero | tr '\\0' e >&2 ) &\n"
                                           "wait");
    LaunchOptions options;
    options.output_log = log.string();
    const LaunchOutcome logged =
        start_program_and_wait(prog.string(), "", system_clock(), 20000, 10, options);
    // The same 6 MiB without a log: the output must still be drained, or the program would block
    // on a full pipe and never end within the 20 s.
    const LaunchOutcome unlogged = start_program_and_wait(prog.string(), "", system_clock(), 20000);

    ::dup2(saved_out, 1);
    ::dup2(saved_err, 2);
    ::close(saved_out);
    ::close(saved_err);
    char byte;
    // Read while the write end is still open: an empty pipe then gives -1, whereas after closing
    // it the result would be 0 for end of file.
    const ssize_t leaked = ::read(ours[0], &byte, 1);
    ::close(ours[0]);
    ::close(ours[1]);

    EXPECT_EQ(logged.kind, LaunchOutcome::Kind::ended);
    EXPECT_EQ(unlogged.kind, LaunchOutcome::Kind::ended);
    EXPECT_EQ(leaked, -1) << "the updater wrote into this program's own output";
    const std::string text = test::read_file(log);
    // Exactly the limit, so the log is filled to the cap and then cut, with the rest thrown away.
    EXPECT_EQ(text.size(), output_log_limit);
    EXPECT_EQ(text.find("an earlier run"), std::string::npos);
    // Only the two letters the script prints may occur, so no note about the cut is added to the
    // log either.
    EXPECT_EQ(text.find_first_not_of("oe"), std::string::npos);
}

// A log that is a link is not followed: the file it names stays as it is.
TEST_F(LaunchTest, logThatIsALink_isNotWrittenThrough)
{
    const fs::path target = dir / "elsewhere";
    test::write_file(target, "keep");
    fs::create_symlink(target, dir / "updater.log");
    LaunchOptions options;
    options.output_log = (dir / "updater.log").string();
    // The program still runs and ends normally; a log that cannot be used does not prevent the
    // launch.
    EXPECT_EQ(start_program_and_wait(script("talk", "echo hello").string(), "", system_clock(),
                                     5000, 10, options)
                  .kind,
              LaunchOutcome::Kind::ended);
    EXPECT_EQ(test::read_file(target), "keep");
}

TEST_F(LaunchTest, giveUp_endsTheWaitAtTheNextPoll_programLeftRunning)
{
    // The options hold only a pointer to this flag, so it has to outlive the call that polls it.
    std::atomic<bool> give_up = false;
    LaunchOptions options;
    options.give_up = &give_up;
    test::FakeClock clock = child_paced_clock();
    // Replaces the pacing hook with one that also raises the flag after 100 ms of fake time, from
    // inside the wait itself.
    clock.on_sleep = [&](std::uint32_t) {
        std::this_thread::sleep_for(milliseconds(1));
        if (clock.slept() >= 100)
            give_up = true;
    };
    const fs::path prog =
        script("slow", "echo $$ > '" + (dir / "pid").string() + "'\nexec sleep 5");
    EXPECT_EQ(start_program_and_wait(prog.string(), "", clock, 150000, 10, options).kind,
              LaunchOutcome::Kind::still_running);
    // One poll of 10 ms past the flag is allowed, which is far from the 150000 ms limit.
    EXPECT_LE(clock.slept(), 110u);
    const pid_t pid = pid_written_by_child();
    ASSERT_GT(pid, 0);
    // Success here, with the pid from the script, shows that giving up did not kill the program;
    // the kill also cleans up after the test.
    EXPECT_EQ(::kill(pid, SIGKILL), 0) << "the program was not left running";
    EXPECT_TRUE(gone_within(pid, milliseconds(1000)));
}

} // namespace
} // namespace trellan
