// The real `trellan` executable as a child process: its own folder, names
// in several scripts through the system's arguments and output, and its
// exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "common/paths.h"
#include "i18n/language.h"
#include "i18n/str.h"
#include "platform/process.h"

namespace trellan::test {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public CliTest {
protected:
    // The outcome carries how the process ended and its exit code. The output is one text, so
    // comparing it exactly also shows that nothing went to standard error.
    struct Run {
        LaunchOutcome outcome;
        std::string output; // standard output and error together
    };
    // Runs the program to its end and reads what it printed from a file in the test's folder. Each
    // call reads the same file name, so a test keeps the returned Run, not the file.
    Run child(const fs::path& program, const std::vector<std::string>& args)
    {
        std::string parameter;
        // The arguments travel as one string, so each is quoted to keep a name with blanks such as
        // "Plant ÄÖÜ 水 ✓" in one piece.
        for (const std::string& arg : args)
            parameter += (parameter.empty() ? "" : " ") + quote_command_argument(arg);
        LaunchOptions options;
        options.output_log = (dir / "child-output.txt").string();
        Run run;
        run.outcome =
            start_program_and_wait(program.string(), parameter, system_clock(), 60000, 10, options);
        run.output = read_file(dir / "child-output.txt");
        return run;
    }

    // A program folder named in several scripts, with a copy of the program.
    fs::path program_folder_with_copy()
    {
        const fs::path folder = dir.path() / path_from_utf8("Prög Fïles 水");
        fs::create_directories(folder);
        const fs::path exe = folder / fs::path(TRELLAN_CLI_EXE).filename();
        fs::copy_file(TRELLAN_CLI_EXE, exe);
        return exe;
    }
};

TEST_F(ProcessTest, WorksOnItsOwnFolderWithNamesInAnyScript)
{
    // No --dir is given in this test, so the copy has to work on the folder it lies in. That is
    // why PROJECTS is looked for beside the executable.
    const fs::path exe = program_folder_with_copy();
    const std::string name = "Plant ÄÖÜ 水 ✓";
    const Run made = child(exe, {"new", name, "--ip", "10.0.0.7"});
    // The kind is asserted first, because an exit code has a meaning only for a program that
    // started and ended by itself.
    ASSERT_EQ(made.outcome.kind, LaunchOutcome::Kind::ended) << made.outcome.reason;
    EXPECT_EQ(made.outcome.exit_code, 0) << made.output;
    EXPECT_TRUE(fs::is_directory(exe.parent_path() / "PROJECTS" / path_from_utf8(name)));

    const Run listed = child(exe, {"list"});
    EXPECT_EQ(listed.outcome.exit_code, 0);
    EXPECT_EQ(listed.output, name + "\n");
    EXPECT_FALSE(fs::exists(exe.parent_path() / "Trellan.xml")) << "the settings are the windows'";
}

TEST_F(ProcessTest, ExitStatuses)
{
    const std::string folder = dir.path().string();
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // 0 is success, 1 a command that could not be done, here for a configuration that does not
    // exist, and 2 a command line that is not understood.
    for (const Case& c : std::vector<Case>{{{"--dir", folder, "list"}, 0},
                                           {{"--dir", folder, "show", "Nobody"}, 1},
                                           {{"--dir", folder, "bogus"}, 2},
                                           {{"--version"}, 0}}) {
        const Run r = child(TRELLAN_CLI_EXE, c.args);
        ASSERT_EQ(r.outcome.kind, LaunchOutcome::Kind::ended);
        EXPECT_EQ(r.outcome.exit_code, c.status) << c.args.back() << ": " << r.output;
    }
}

// --json from the real program: one document, names in any script as UTF-8.
TEST_F(ProcessTest, JsonDocumentFromTheProgram)
{
    const std::string folder = dir.path().string();
    const std::string name = "Plant ÄÖÜ 水 ✓";
    // Made through the fixture and listed by the real program, so the two must agree on the folder
    // and on the encoding of the name.
    ASSERT_EQ(cli({"new", name}).status, 0);
    const Run listed = child(TRELLAN_CLI_EXE, {"--json", "--dir", folder, "list"});
    ASSERT_EQ(listed.outcome.kind, LaunchOutcome::Kind::ended);
    EXPECT_EQ(listed.outcome.exit_code, 0) << listed.output;
    // Parsing takes the whole output, so a stray line on either stream would make it throw.
    const nlohmann::json doc = nlohmann::json::parse(listed.output);
    EXPECT_EQ(doc.at("results"), nlohmann::json::array({{{"name", name}}}));

    // Here --json follows --dir, while above it came first; both orders are accepted. The refusal
    // still gives a document, with the name in its error.
    const Run refused = child(TRELLAN_CLI_EXE, {"--dir", folder, "--json", "show", "Nobody"});
    EXPECT_EQ(refused.outcome.exit_code, 1);
    const nlohmann::json error = nlohmann::json::parse(refused.output);
    EXPECT_EQ(error.at("ok").get<bool>(), false);
    EXPECT_EQ(error.at("errors")[0].at("name"), "Nobody");
}

} // namespace
} // namespace trellan::test
