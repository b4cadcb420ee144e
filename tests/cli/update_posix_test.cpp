// `trellan update`, `journal` and `report` against a stand-in updater and a
// device in a network namespace of the test's own; two updates at once, as
// real processes; an update whose device would be this computer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "cli_fixture.h"
#include "common/csv.h"
#include "i18n/language.h"
#include "i18n/str.h"
#include "platform/clock.h"
#include "support/netns.h"
#include "update/journal.h"
#include "update/report.h"
#include "update/updater_command.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace trellan::test {
namespace {

namespace fs = std::filesystem;

class UpdateTest : public CliTest {
protected:
    // Sets `why` only when it returns false, for use as the reason a test is skipped.
    bool loopback_ping(std::string& why)
    {
        const Result<EchoReply> r = echo->echo("127.0.0.1", "127.0.0.1", 2000);
        if (r && r->kind == EchoReply::Kind::reply)
            return true;
        // Two ways to fail: the echo could not be sent at all, and then the system's message is
        // kept, or it was sent and no reply came back.
        why = !r ? r.message() : "no answer from 127.0.0.1";
        return false;
    }

    // A stand-in updater that records its arguments, one a line, runs
    // `then` (a shell line) and ends with `exit_code`.
    void stand_in_updater(int exit_code, const std::string& then = {})
    {
        const fs::path updater = updater_program_path(dir.path().string());
        // The script empties the argument file first, so it holds the latest run only, and its
        // existence shows that the updater was started. The line "updating" is what the tests
        // later expect in the updater's log. The exit status is set last, so a failing `then` does
        // not change it.
        write_file(updater, "#!/bin/sh\n: > \"" + args_file().string() +
                                "\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" +
                                args_file().string() + "\"; done\necho updating\n" + then +
                                "\nexit " + std::to_string(exit_code) + "\n");
        ::chmod(updater.c_str(), 0755);
    }
    fs::path args_file() const { return dir / "updater-args.txt"; }

    // This test on a network of its own, with one device at 10.77.1.21/24.
    bool device_network(std::string& why)
    {
        // The device is added only after the test has entered its own network, and `why` comes
        // from the step that failed.
        return network.enter(why) && network.add_device("10.77.1.21/24", "10.77.1.1/24", why);
    }

    // `trellan --dir <dir> args...` as a child process, started now.
    pid_t start_cli(const std::vector<std::string>& args, const fs::path& output)
    {
        // The child replaces itself with the program, so the number returned here is also the
        // process number of the running trellan, which a refusal can name.
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<std::string> all = {TRELLAN_CLI_EXE, "--dir", dir.path().string()};
            all.insert(all.end(), args.begin(), args.end());
            // The pointers lead into the strings of `all`, so they are collected only after the
            // last argument is in; a growing vector could move its strings.
            std::vector<char*> argv;
            for (std::string& a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            std::freopen(output.c_str(), "w", stdout);
            // Standard error is opened for appending to the same file, so it adds to what standard
            // output wrote instead of overwriting it from the start.
            std::freopen(output.c_str(), "a", stderr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
    // Gives the exit status, or -1 for a process ended by a signal. A wait that is interrupted is
    // started again.
    static int wait_exit(pid_t pid)
    {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A member of the fixture, so the network and its device last for the whole test, across all
    // the commands it runs.
    NamespaceNetwork network;
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper, and the test would go on without a device.
#define REQUIRE_DEVICE_NETWORK()                                                                   \
    do {                                                                                           \
        std::string why;                                                                           \
        if (!device_network(why))                                                                  \
            GTEST_SKIP() << "no network namespace for a device: " << why;                          \
    } while (0)

// Skips from the test body in the same way where the system does not permit or answer the echo.
#define REQUIRE_LOOPBACK_PING()                                                                    \
    do {                                                                                           \
        std::string why;                                                                           \
        if (!loopback_ping(why))                                                                   \
            GTEST_SKIP() << "ICMP echo to 127.0.0.1 is not possible here: " << why;                \
    } while (0)

// A whole commissioning from one command: the image, the updater with the
// dialog's parameter text, the device answering at its new address (the
// stand-in updater moves it there), the journal record and the report.
TEST_F(UpdateTest, UpdateScriptsAWholeCommissioning)
{
    REQUIRE_DEVICE_NETWORK();
    ASSERT_EQ(cli({"new", "Plant A", "--ip", "10.77.1.22", "--mask", "255.255.255.0"}).status, 0);
    // The process number is put in here, because the shell that runs this line would have another
    // one and would miss the device's namespace.
    stand_in_updater(0, "ip -n trellan-dev-" + std::to_string(::getpid()) +
                            "-0 addr replace 10.77.1.22/24 dev tv0d");

    const CliOutcome done =
        cli({"update", "Plant A", "--device", "10.77.1.21", "--verify-seconds", "10"});
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    EXPECT_NE(done.out.find("10.77.1.22"), std::string::npos) << done.out;
    const Configuration c = configuration("Plant A");
    EXPECT_EQ(read_file(c.image()).size(), 2048u);
    // The updater gets one argument a line: the device's present address, 2007, the four
    // operations, the simulation file from MASTER and the image just built.
    EXPECT_EQ(read_file(args_file()), "10.77.1.21\n2007\nFW\nFR\nPW\nPR\n" +
                                          (dir / "MASTER" / "sim48213.sim").string() + "\n" +
                                          c.image() + "\n");
    EXPECT_EQ(read_file(fs::path(c.folder) / "updater.log"), "updating\n");

    // The blanks around the address are dropped and 021 is read as decimal 21, so the updater gets
    // 10.77.1.21. Each --no option puts NO in its operation's place, and the third, PW, stays.
    const CliOutcome options = cli({"update", "Plant A", "--device", " 10.77.1.021 ",
                                    "--no-firmware", "--no-read-firmware", "--no-read-conf"});
    EXPECT_EQ(options.status, 0) << options.err;
    EXPECT_EQ(read_file(args_file()), "10.77.1.21\n2007\nNO\nNO\nPW\nNO\n" +
                                          (dir / "MASTER" / "sim48213.sim").string() + "\n" +
                                          c.image() + "\n");

    // The same updater now ends with 3, which the console must turn into its own status 1 and a
    // message.
    stand_in_updater(3);
    const CliOutcome failed = cli({"update", "Plant A", "--device", "10.77.1.21"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_FALSE(failed.err.empty());

    // The journal as CSV: a record per run, as the journal holds them.
    const CliOutcome journal = cli({"journal", "Plant A"});
    EXPECT_EQ(journal.status, 0);
    const CsvTable table = parse_csv(journal.out);
    // One header and three runs. The failed run is recorded too, and the records stand in the
    // order of the runs.
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[0].fields,
              std::vector<std::string>(journal_columns.begin(), journal_columns.end()));
    // Column 2 is the address given with --device, not the new one from the configuration; column
    // 3 holds the operations, with options left out shown as NO.
    EXPECT_EQ(table.rows[1].fields[2], "10.77.1.21");
    EXPECT_EQ(table.rows[1].fields[11], "answered");
    EXPECT_EQ(table.rows[1].fields[3], "FW FR PW PR");
    EXPECT_EQ(table.rows[2].fields[3], "NO NO PW NO");
    // The updater's own exit status is kept here, though the console itself ended with 1.
    EXPECT_EQ(table.rows[3].fields[10], "3");

    const CliOutcome report = cli({"report", "Plant A"});
    EXPECT_EQ(report.status, 0) << report.err;
    // The command prints only the path of the report; the content is in the file.
    EXPECT_EQ(report.out, report_path(c.folder) + "\n");
    EXPECT_NE(read_file(report_path(c.folder)).find("Plant A"), std::string::npos);
}

// A configuration whose device would answer from this computer: said before
// the updater runs, and the check never counts this computer's answer.
TEST_F(UpdateTest, AnAddressOfThisComputer_endsNotVerified)
{
    REQUIRE_LOOPBACK_PING();
    ASSERT_EQ(cli({"new", "Plant A", "--ip", "127.0.0.1", "--mask", "255.0.0.0"}).status, 0);
    // This updater succeeds, so the status 1 expected below can come only from the check of the
    // address.
    stand_in_updater(0);
    const CliOutcome shown = cli({"show", "Plant A"});
    EXPECT_NE(shown.out.find("127.0.0.1"), std::string::npos);

    const CliOutcome done = cli({"update", "Plant A", "--device", "127.0.0.1"});
    EXPECT_EQ(done.status, 1) << done.out << done.err;
    // The warning names the address and the network interface that has it, here lo. The verdict
    // after the run is a separate message, and both must be on standard error.
    const std::string warning = fill_placeholders(default_text(Str::FindingOwnAddress),
                                                  std::vector<std::string>{"127.0.0.1", "lo"});
    const std::string verdict = fill_placeholders(default_text(Str::VerifyOwnAddress),
                                                  std::vector<std::string>{"127.0.0.1"});
    EXPECT_NE(done.err.find(warning), std::string::npos) << done.err;
    EXPECT_NE(done.err.find(verdict), std::string::npos) << done.err;
    const CliOutcome journal = cli({"journal", "Plant A"});
    EXPECT_NE(journal.out.find("own address"), std::string::npos) << journal.out;
}

// Two updates of one configuration started half a second apart: one
// updater runs, the other update is refused, names the holder, and leaves
// the first one's log and journal alone.
TEST_F(UpdateTest, TwoUpdatesAtOnce_startOneUpdater)
{
    REQUIRE_DEVICE_NETWORK();
    // Both configurations keep the address the device already has, so the first update can be
    // verified without the updater moving anything.
    ASSERT_EQ(cli({"new", "Plant A", "--ip", "10.77.1.21", "--mask", "255.255.255.0"}).status, 0);
    ASSERT_EQ(cli({"new", "Plant B", "--ip", "10.77.1.21", "--mask", "255.255.255.0"}).status, 0);
    const fs::path starts = dir / "starts.txt";
    // Each start appends a line, so a second updater would show as a second "started". The two
    // seconds of sleep keep the first update busy while the others try.
    stand_in_updater(0, "echo started >> '" + starts.string() + "'; sleep 2");

    const pid_t first =
        start_cli({"update", "Plant A", "--device", "10.77.1.21", "--verify-seconds", "5"},
                  dir / "first.txt");
    // Time for the first process to take its locks and start the updater; without it the second
    // could win and the roles would be swapped.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const pid_t same = start_cli({"update", "Plant A", "--device", "10.77.1.21"}, dir / "same.txt");
    EXPECT_EQ(wait_exit(same), 1);
    // Another configuration for the same device is refused too.
    const pid_t other =
        start_cli({"update", "Plant B", "--device", "10.77.1.021"}, dir / "other.txt");
    // Both refused updates are waited for before the first one, so they have to give up while it
    // is still running and not queue behind it.
    EXPECT_EQ(wait_exit(other), 1);
    EXPECT_EQ(wait_exit(first), 0) << read_file(dir / "first.txt");

    EXPECT_EQ(read_file(starts), "started\n") << "one updater ran";
    const std::string refused = read_file(dir / "same.txt");
    EXPECT_NE(refused.find("Plant A"), std::string::npos) << refused;
    // The holder is named by process number, which start_cli returned for the first update.
    EXPECT_NE(refused.find(std::to_string(first)), std::string::npos) << "names the holder";
    EXPECT_NE(read_file(dir / "other.txt").find("10.77.1.21"), std::string::npos);
    EXPECT_EQ(read_file(fs::path(configuration("Plant A").updater_log())), "updating\n");
    const CliOutcome journal = cli({"journal", "Plant A"});
    // Two rows are the header and one record, so the refused update added none. Plant B, refused
    // before its first run, has no journal at all.
    EXPECT_EQ(parse_csv(journal.out).rows.size(), 2u) << "one record, the first update's";
    EXPECT_FALSE(fs::exists(fs::path(configuration("Plant B").journal())));
}

// What the dialog refuses before the updater starts, the console refuses
// too; nothing is started. An address that is no address is a wrong command
// line.
TEST_F(UpdateTest, RefusalsBeforeTheUpdater)
{
    // Needs neither a device nor an echo, since every command here ends before anything is sent.
    ASSERT_EQ(cli({"new", "Plant A", "--ip", "127.0.0.1", "--mask", "255.0.0.0"}).status, 0);
    stand_in_updater(0);
    // 300 is above the 255 a part may have, and a host name is not accepted for an address. Both
    // are errors of the command line, hence 2 and not 1.
    EXPECT_EQ(cli({"update", "Plant A", "--device", "127.0.0.300"}).status, 2);
    EXPECT_EQ(cli({"update", "Plant A", "--device", "localhost"}).status, 2);
    // The settings are cut off after the opening tag. The address in the next command is valid, so
    // its status 1 comes from the configuration.
    write_file(configuration("Plant A").pargen(), "<Par_Gen>");
    EXPECT_EQ(cli({"update", "Plant A", "--device", "127.0.0.1"}).status, 1);
    EXPECT_FALSE(fs::exists(args_file()));
}

// --json: the verdict with the journal record and the report for a script;
// --dry-run the summary, with nothing run and nothing written.
TEST_F(UpdateTest, JsonGivesTheVerdictAndTheDryRunTheSummary)
{
    REQUIRE_DEVICE_NETWORK();
    ASSERT_EQ(cli({"new", "Plant A", "--ip", "10.77.1.22", "--mask", "255.255.255.0"}).status, 0);
    stand_in_updater(0, "ip -n trellan-dev-" + std::to_string(::getpid()) +
                            "-0 addr replace 10.77.1.22/24 dev tv0d");

    // Asked for as "plant a" and answered as "Plant A", the name of the folder. This has to run
    // before the real update, as the checks for a missing image and argument file would fail
    // afterwards.
    const CliOutcome planned = cli(
        {"--json", "update", "plant a", "--device", "10.77.1.21", "--no-firmware", "--dry-run"});
    EXPECT_EQ(planned.status, 0) << planned.out;
    const nlohmann::json summary = nlohmann::json::parse(planned.out);
    // A reference into `summary`, which therefore has to outlive it.
    const nlohmann::json& lines = summary.at("results")[0].at("summary");
    EXPECT_EQ(summary.at("results")[0].at("name"), "Plant A");
    EXPECT_EQ(summary.at("results")[0].at("device"), "10.77.1.21");
    ASSERT_FALSE(lines.empty());
    const CliOutcome text =
        cli({"update", "Plant A", "--device", "10.77.1.21", "--no-firmware", "--dry-run"});
    // Each JSON line with a newline added must give exactly the text output, so neither form can
    // say more than the other.
    std::string joined;
    for (const nlohmann::json& line : lines)
        joined += line.get<std::string>() + "\n";
    EXPECT_EQ(text.out, joined) << "the same facts as the text";
    EXPECT_FALSE(fs::exists(args_file())) << "--dry-run ran the updater";
    EXPECT_FALSE(fs::exists(configuration("Plant A").image())) << "--dry-run wrote the image";

    const CliOutcome done =
        cli({"--json", "update", "Plant A", "--device", "10.77.1.21", "--verify-seconds", "10"});
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    const nlohmann::json doc = nlohmann::json::parse(done.out);
    const nlohmann::json& result = doc.at("results")[0];
    EXPECT_EQ(result.at("verdict"), "commissioned");
    EXPECT_EQ(result.at("exit_code"), 0);
    EXPECT_EQ(result.at("device"), "10.77.1.21");
    EXPECT_EQ(result.at("report"), configuration("Plant A").report());
    // Read straight from the folder, so the JSON record is compared with what is stored and not
    // with another output of the console.
    const Result<JournalContents> journal = read_journal(configuration("Plant A").folder);
    ASSERT_TRUE(journal.ok());
    // Exactly one record, which also shows that the two dry runs left none.
    ASSERT_EQ(journal->records.size(), 1u);
    EXPECT_EQ(result.at("journal").at("image_sha256"), journal->records[0].image_sha256);
    EXPECT_EQ(result.at("journal").at("verification"), "answered");
    EXPECT_FALSE(result.at("messages").empty());

    stand_in_updater(3);
    // The device was moved by the run before, so this update is addressed to 10.77.1.22.
    const CliOutcome failed = cli({"--json", "update", "Plant A", "--device", "10.77.1.22"});
    EXPECT_EQ(failed.status, 1);
    const nlohmann::json failure = nlohmann::json::parse(failed.out);
    // A failed update still has its entry in the results, with the updater's exit code 3, and is
    // listed in the errors as well.
    EXPECT_EQ(failure.at("results")[0].at("verdict"), "failed");
    EXPECT_EQ(failure.at("results")[0].at("exit_code"), 3);
    EXPECT_FALSE(failure.at("errors").empty());
}

} // namespace
} // namespace trellan::test
