// Program start and wait on Windows with a real child: the command line the
// updater gets, how its C runtime splits it, the program folder it finds in a
// folder named with blanks and any characters, and the time-out.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;

// A copy of the stand-in in `folder`, named `name`.
fs::path install_stand_in(const fs::path& folder, const char* name)
{
    // Makes missing parent folders too and accepts one that is already there, so a test can pass
    // the temporary folder itself or a new one inside it.
    fs::create_directories(folder);
    const fs::path target = folder / name;
    fs::copy_file(path_from_utf8(TRELLAN_STAND_IN), target, fs::copy_options::overwrite_existing);
    return target;
}

std::vector<std::string> recorded_lines(const fs::path& program)
{
    std::istringstream in(test::read_file(fs::path(program.native() + L".txt")));
    std::vector<std::string> lines;
    // An empty argument stays as an empty line, so a "" b gives three entries. The line break
    // after the last argument adds no entry.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// `name` becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. `parameter` is UTF-8.
struct ParameterCase {
    const char* name;
    const char* parameter;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const ParameterCase& c, std::ostream* os)
{
    *os << c.name;
}

const ParameterCase parameter_cases[] = {
    {"updaterParameters", "192.168.1.10 2007 FW NO PW NO \"C:\\Prog Files\\MASTER\\sim48213.sim\" "
                          "\"C:\\Prog Files\\PROJECTS\\Plant A\\bin\\bank.bin\""},
    {"blanksAndTabs", "a b\tc"},
    {"emptyQuotes", "a \"\" b"},
    {"quotedAndPlainPiecesJoin", "a\"b c\"d"},
    {"unclosedQuote", "a \"b c"},
    {"backslashesNotBeforeAQuote", "C:\\a\\\\b \"\\\\srv\\x\""},
    {"oddBackslashesBeforeQuote", "a\\\"b \\\\\\\"c"},
    {"evenBackslashesBeforeQuote", "\"C:\\dir\\\\\" x"},
    {"escapedQuoteInsideQuotes", "\"my \\\"prog\\\" dir\" y"},
    {"shellCharacters", "a;b & c | d %PATH% ^e"},
    {"unicode", "\"C:\\\xC3\x89t\xC3\xA9 \xE6\xB0\xB4\\bank.bin\""},
};

class WindowsCommandLine : public testing::TestWithParam<ParameterCase> {};

// The program gets `"<program>" <parameter>` exactly, and its run-time splits
// that into the arguments the Linux launch passes.
TEST_P(WindowsCommandLine, reachesTheProgramExactly_andSplitsAsOnLinux)
{
    test::TempDir dir;
    // The blank in the folder name makes the quotes around the program path necessary: without
    // them the path would split at "Prog".
    const fs::path program = install_stand_in(dir / "Prog Files", "TCP_48213_Update.exe");
    const std::string parameter = GetParam().parameter;
    // The record is complete only once the program has ended, so any other outcome stops the test
    // before the file is read.
    ASSERT_EQ(
        start_program_and_wait(utf8_from_path(program), parameter, system_clock(), 20000).kind,
        LaunchOutcome::Kind::ended);

    const auto lines = recorded_lines(program);
    // Guards the begin() + 2 below. Exactly two lines would mean that the program got no
    // arguments.
    ASSERT_GE(lines.size(), 2u);
    // Built piece by piece: "\"" + std::string(...) trips a false -Wrestrict
    // in GCC 12's string.
    std::string expected = "\"";
    expected.append(utf8_from_path(program)).append("\" ").append(parameter);
    EXPECT_EQ(lines[0], expected);
    const std::vector<std::string> args(lines.begin() + 2, lines.end());
    // Compares the split made by Windows in the child with our own split of the same text.
    EXPECT_EQ(args, split_command_line(parameter));
}

INSTANTIATE_TEST_SUITE_P(Parameters, WindowsCommandLine, testing::ValuesIn(parameter_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(WindowsProcess, programFolderWithBlanksAndAnyCharacters_isFoundWhole)
{
    test::TempDir dir;
    // Holds characters of two, three and four UTF-8 bytes. The last kind needs a surrogate pair in
    // UTF-16, so a conversion that handles single units only would lose it.
    const std::string folder_name = "Pr\xC3\xB6g \xE6\xB0\xB4 \xF0\x9F\x94\xA7 (x86)";
    const fs::path program =
        install_stand_in(dir.path() / path_from_utf8(folder_name), "updater.exe");
    ASSERT_EQ(start_program_and_wait(utf8_from_path(program), "x", system_clock(), 20000).kind,
              LaunchOutcome::Kind::ended);
    const auto lines = recorded_lines(program);
    ASSERT_GE(lines.size(), 3u);
    // Compared as paths, not as text, so the kind of separator does not matter.
    EXPECT_EQ(path_from_utf8(lines[1]), program.parent_path());
    EXPECT_EQ(lines[2], "x");
}

TEST(WindowsProcess, missingProgram_failsAtOnce_andIsNotRunning)
{
    test::TempDir dir;
    EXPECT_EQ(
        start_program_and_wait(utf8_from_path(dir / "missing.exe"), "", system_clock(), 5000).kind,
        LaunchOutcome::Kind::not_started);
    EXPECT_FALSE(last_started_program_running());
}

TEST(WindowsProcess, timeOut_leavesTheProgramRunning_untilItEnds)
{
    test::TempDir dir;
    // The child takes its environment at the start, so the sleep time is set before the call and
    // can be removed right after it, while the child still sleeps.
    const fs::path program = install_stand_in(dir.path(), "slow.exe");
    ::SetEnvironmentVariableW(L"TRELLAN_STAND_IN_SLEEP_MS", L"3000");
    const auto t0 = std::chrono::steady_clock::now();
    const LaunchOutcome outcome =
        start_program_and_wait(utf8_from_path(program), "", system_clock(), 300);
    const auto waited = std::chrono::steady_clock::now() - t0;
    ::SetEnvironmentVariableW(L"TRELLAN_STAND_IN_SLEEP_MS", nullptr);

    EXPECT_EQ(outcome.kind, LaunchOutcome::Kind::still_running);
    // 2500 lies between the 300 ms limit and the 3000 ms sleep: a call that waited for the
    // program's end would take longer and fail here.
    EXPECT_LT(waited, std::chrono::milliseconds(2500));
    EXPECT_TRUE(last_started_program_running());
    // Bounds the loop, so a program that never ends fails the test instead of hanging it. Waiting
    // also matters for the clean-up, as Windows does not delete the file of a running program.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (last_started_program_running() && std::chrono::steady_clock::now() < deadline)
        ::Sleep(50);
    EXPECT_FALSE(last_started_program_running());
    EXPECT_FALSE(recorded_lines(program).empty());
}

// Sets environment variables for the stand-ins started while it lives.
class StandInSettings {
public:
    // Keeps only the pointers to the names, so these must outlive the object; string literals do.
    StandInSettings(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> values)
    {
        for (const auto& [name, value] : values) {
            ::SetEnvironmentVariableW(name, value);
            names_.push_back(name);
        }
    }
    // Removes the variables and does not bring back earlier values, so objects that set the same
    // name must not overlap.
    ~StandInSettings()
    {
        for (const wchar_t* name : names_)
            ::SetEnvironmentVariableW(name, nullptr);
    }
    // A copy would remove the variables at its own end, while the first object still needs them.
    StandInSettings(const StandInSettings&) = delete;
    StandInSettings& operator=(const StandInSettings&) = delete;

private:
    std::vector<const wchar_t*> names_;
};

TEST(WindowsProcess, exitCodeAndOutput_reachTheOutcomeAndTheLog)
{
    test::TempDir dir;
    const fs::path program = install_stand_in(dir.path(), "updater.exe");
    const fs::path log = dir / "updater.log";
    // Text from before the start, which the exact comparison below does not allow to remain in the
    // log.
    test::write_file(log, "an earlier run");
    const StandInSettings settings{{L"TRELLAN_STAND_IN_EXIT", L"7"},
                                   {L"TRELLAN_STAND_IN_OUTPUT", L"written\r\n"}};
    LaunchOptions options;
    options.output_log = utf8_from_path(log);
    const LaunchOutcome outcome =
        start_program_and_wait(utf8_from_path(program), "", system_clock(), 20000, 10, options);
    EXPECT_EQ(outcome.kind, LaunchOutcome::Kind::ended);
    EXPECT_EQ(outcome.exit_code, 7);
    // The log is written by a thread of ours that may still be at it.
    std::string text;
    for (int i = 0; i < 200 && text != "written\r\nwritten\r\n"; ++i) {
        ::Sleep(10);
        text = test::read_file(log);
    }
    EXPECT_EQ(text, "written\r\nwritten\r\n");

    const LaunchOutcome missing =
        start_program_and_wait(utf8_from_path(dir / "missing.exe"), "", system_clock(), 5000);
    EXPECT_EQ(missing.kind, LaunchOutcome::Kind::not_started);
    EXPECT_FALSE(missing.reason.empty());
}

// The updater starts a process of its own and ends: the wait lasts until
// that one has ended too, and no second updater starts meanwhile.
TEST(WindowsProcess, aProcessTheProgramStarts_isWaitedFor)
{
    test::TempDir dir;
    const fs::path program = install_stand_in(dir.path(), "spawner.exe");
    // The child creates this file after its sleep, just before it ends, so its presence shows that
    // the child got that far.
    const fs::path done = fs::path(program.native() + L".done");
    const StandInSettings settings{{L"TRELLAN_STAND_IN_CHILD_MS", L"1500"}};
    const auto t0 = std::chrono::steady_clock::now();
    const LaunchOutcome outcome =
        start_program_and_wait(utf8_from_path(program), "", system_clock(), 20000);
    EXPECT_EQ(outcome.kind, LaunchOutcome::Kind::ended);
    EXPECT_TRUE(fs::exists(done)) << "returned while the child still ran";
    // Slightly under the child's 1500 ms, to leave room for timer steps.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1400));

    // Given up at the time-out: the child still counts, and another program
    // asking by the job's names learns that the updater still runs.
    fs::remove(done);
    // The process id keeps test runs at the same time from seeing each other's jobs.
    const std::string device = "device-test-" + std::to_string(::GetCurrentProcessId());
    const std::string configuration =
        "configuration-test-" + std::to_string(::GetCurrentProcessId());
    LaunchOptions named;
    named.job_names = {device, configuration};
    EXPECT_FALSE(named_job_running(device));
    // The settings still hold, so this start makes a child of 1500 ms again, far beyond the limit
    // of 200 ms.
    EXPECT_EQ(
        start_program_and_wait(utf8_from_path(program), "", system_clock(), 200, 10, named).kind,
        LaunchOutcome::Kind::still_running);
    EXPECT_TRUE(last_started_program_running());
    EXPECT_TRUE(named_job_running(device));
    EXPECT_TRUE(named_job_running(configuration));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (last_started_program_running() && std::chrono::steady_clock::now() < deadline)
        ::Sleep(50);
    // The file from the first run was removed above, so this one comes from the second child,
    // which was left to finish after the time-out.
    EXPECT_TRUE(fs::exists(done));
    EXPECT_FALSE(named_job_running(device)) << "an ended job holds nothing";
}

} // namespace
} // namespace trellan
