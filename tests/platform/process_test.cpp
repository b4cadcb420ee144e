// Command-line splitting and program launch, with real child processes.
#include "platform/process.h"

#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace trellan {
namespace {

using test::TempDir;
namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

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
    test::FakeClock clock(start);
    clock.on_sleep = [](std::uint32_t) { std::this_thread::sleep_for(milliseconds(1)); };
    return clock;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class LaunchTest : public testing::Test {
protected:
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
        for (int i = 0; i < 200; ++i) {
            const std::string text = test::read_file(dir / "pid");
            if (!text.empty() && text.back() == '\n')
                return static_cast<pid_t>(std::stoi(text));
            std::this_thread::sleep_for(milliseconds(10));
        }
        return -1;
    }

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
    const fs::path prog = script("record", "printf '%s\\n' \"$0\" \"$@\" > '" + out.string() + "'");
    const std::string pwned = (dir / "pwned").string();
    const std::string parameter = "192.168.2.205;touch " + pwned + " $(touch " + pwned +
                                  ") `touch " + pwned + "` | touch " + pwned +
                                  " \"two words\" \"\" end";

    EXPECT_EQ(start_program_and_wait(prog.string(), parameter, system_clock()),
              LaunchOutcome::exited);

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
    EXPECT_EQ(start_program_and_wait(prog.string(), "", system_clock()), LaunchOutcome::exited);
    EXPECT_LT(steady_clock::now() - start, milliseconds(200));
}

TEST_F(LaunchTest, programThatCannotStart_returnsAtOnceWithoutWaiting)
{
    const std::string missing = (dir / "missing").string();
    const std::string not_executable =
        script("plain", "exit 0", fs::perms::owner_read | fs::perms::owner_write).string();
    const std::string bad_interpreter = (dir / "badint").string();
    test::write_file(bad_interpreter, "#!/nonexistent/interpreter\n");
    fs::permissions(bad_interpreter, fs::perms::owner_all);
    const std::string folder = dir.path().string();

    for (const std::string& program :
         {missing, not_executable, bad_interpreter, folder, std::string()}) {
        test::FakeClock clock = child_paced_clock();
        EXPECT_EQ(start_program_and_wait(program, "a b", clock), LaunchOutcome::failed_to_start)
            << program;
        EXPECT_EQ(clock.slept(), 0u) << program;
    }
}

TEST_F(LaunchTest, timeOut_returnsAfterTheLimitLeavesChildRunningAndReapsItLater)
{
    const fs::path prog =
        script("slow", "echo $$ > '" + (dir / "pid").string() + "'\nexec sleep 5");
    const auto start = steady_clock::now();
    EXPECT_EQ(start_program_and_wait(prog.string(), "", system_clock(), 300),
              LaunchOutcome::timed_out);
    const auto took = steady_clock::now() - start;
    EXPECT_GE(took, milliseconds(300));
    EXPECT_LT(took, milliseconds(1000));

    const pid_t pid = pid_written_by_child();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(process_state(pid).find("zombie"), std::string::npos) << process_state(pid);
    EXPECT_TRUE(last_started_program_running()) << "still running after the time-out";
    ASSERT_EQ(::kill(pid, SIGKILL), 0) << "the child should still be running";
    EXPECT_TRUE(gone_within(pid, milliseconds(1000))) << "left behind: " << process_state(pid);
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
    const fs::path broken = script("broken", "exit 0", fs::perms::owner_read);
    EXPECT_EQ(start_program_and_wait(quick.string(), "", system_clock(), 300),
              LaunchOutcome::exited);
    EXPECT_FALSE(last_started_program_running()) << "ended within its wait";
    EXPECT_EQ(start_program_and_wait(broken.string(), "", system_clock(), 300),
              LaunchOutcome::failed_to_start);
    EXPECT_FALSE(last_started_program_running()) << "never started";
}

TEST_F(LaunchTest, tickWrapDuringTheWait_doesNotEndItEarly)
{
    const fs::path prog =
        script("slow", "echo $$ > '" + (dir / "pid").string() + "'\nexec sleep 5");
    test::FakeClock clock = child_paced_clock(0xFFFFFFFFu - 50);
    EXPECT_EQ(start_program_and_wait(prog.string(), "", clock, 300, 10), LaunchOutcome::timed_out);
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
    ASSERT_EQ(::dup2(fd, 200), 200);
    ::close(fd);
    const auto old_pipe = std::signal(SIGPIPE, SIG_IGN);

    const fs::path out = dir / "seen";
    const fs::path prog =
        script("inspect", "{ [ -e /proc/$$/fd/200 ] && echo leaked || echo closed\n"
                          "  grep '^SigIgn:' /proc/$$/status | cut -f2; } > '" +
                              out.string() + "'");
    const LaunchOutcome outcome = start_program_and_wait(prog.string(), "", system_clock());
    std::signal(SIGPIPE, old_pipe);
    ::close(200);

    ASSERT_EQ(outcome, LaunchOutcome::exited);
    const auto seen = lines_of(test::read_file(out));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "closed");
    const unsigned long long ignored = std::stoull(seen[1], nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE still ignored in the child";
}

} // namespace
} // namespace trellan
