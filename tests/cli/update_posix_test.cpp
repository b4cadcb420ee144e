// `trellan update`, `journal` and `report` against a stand-in updater and a
// device on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "common/csv.h"
#include "update/journal.h"
#include "update/report.h"
#include "update/updater_command.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace trellan::test {
namespace {

namespace fs = std::filesystem;

class UpdateTest : public CliTest {
protected:
    bool loopback_ping(std::string& why)
    {
        const Result<EchoReply> r = echo->echo("127.0.0.1", "127.0.0.1", 2000);
        if (r && r->kind == EchoReply::Kind::reply)
            return true;
        why = !r ? r.message() : "no answer from 127.0.0.1";
        return false;
    }

    // A stand-in updater that records its arguments, one a line, and ends
    // with `exit_code`.
    void stand_in_updater(int exit_code)
    {
        const fs::path updater = updater_program_path(dir.path().string());
        write_file(updater, "#!/bin/sh\n: > \"" + args_file().string() +
                                "\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" +
                                args_file().string() + "\"; done\necho updating\nexit " +
                                std::to_string(exit_code) + "\n");
        ::chmod(updater.c_str(), 0755);
    }
    fs::path args_file() const { return dir / "updater-args.txt"; }
};

#define REQUIRE_LOOPBACK_PING()                                                                    \
    do {                                                                                           \
        std::string why;                                                                           \
        if (!loopback_ping(why))                                                                   \
            GTEST_SKIP() << "ICMP echo to 127.0.0.1 is not possible here: " << why;                \
    } while (0)

// A whole commissioning from one command: the image, the updater with the
// dialog's parameter text, the device answering at its new address, the
// journal record and the report.
TEST_F(UpdateTest, UpdateScriptsAWholeCommissioning)
{
    REQUIRE_LOOPBACK_PING();
    ASSERT_EQ(cli({"new", "Plant A", "--ip", "127.0.0.1", "--mask", "255.0.0.0"}).status, 0);
    stand_in_updater(0);

    const CliOutcome done =
        cli({"update", "Plant A", "--device", "127.0.0.1", "--verify-seconds", "10"});
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    const Configuration c = configuration("Plant A");
    EXPECT_EQ(read_file(c.image).size(), 2048u);
    EXPECT_EQ(read_file(args_file()), "127.0.0.1\n2007\nFW\nFR\nPW\nPR\n" +
                                          (dir / "MASTER" / "sim48213.sim").string() + "\n" +
                                          c.image + "\n");
    EXPECT_EQ(read_file(fs::path(c.folder) / "updater.log"), "updating\n");

    const CliOutcome options = cli({"update", "Plant A", "--device", " 127.0.0.001 ",
                                    "--no-firmware", "--no-read-firmware", "--no-read-conf"});
    EXPECT_EQ(options.status, 0) << options.err;
    EXPECT_EQ(read_file(args_file()), "127.0.0.1\n2007\nNO\nNO\nPW\nNO\n" +
                                          (dir / "MASTER" / "sim48213.sim").string() + "\n" +
                                          c.image + "\n");

    stand_in_updater(3);
    const CliOutcome failed = cli({"update", "Plant A", "--device", "127.0.0.1"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_FALSE(failed.err.empty());

    // The journal as CSV: a record per run, as the journal holds them.
    const CliOutcome journal = cli({"journal", "Plant A"});
    EXPECT_EQ(journal.status, 0);
    const CsvTable table = parse_csv(journal.out);
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[0].fields,
              std::vector<std::string>(journal_columns.begin(), journal_columns.end()));
    EXPECT_EQ(table.rows[1].fields[2], "127.0.0.1");
    EXPECT_EQ(table.rows[1].fields[3], "FW FR PW PR");
    EXPECT_EQ(table.rows[2].fields[3], "NO NO PW NO");
    EXPECT_EQ(table.rows[3].fields[10], "3");

    const CliOutcome report = cli({"report", "Plant A"});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.out, report_path(c.folder) + "\n");
    EXPECT_NE(read_file(report_path(c.folder)).find("Plant A"), std::string::npos);
}

// What the dialog refuses before the updater starts, the console refuses
// too; nothing is started. An address that is no address is a wrong command
// line.
TEST_F(UpdateTest, RefusalsBeforeTheUpdater)
{
    ASSERT_EQ(cli({"new", "Plant A", "--ip", "127.0.0.1", "--mask", "255.0.0.0"}).status, 0);
    stand_in_updater(0);
    EXPECT_EQ(cli({"update", "Plant A", "--device", "127.0.0.300"}).status, 2);
    EXPECT_EQ(cli({"update", "Plant A", "--device", "localhost"}).status, 2);
    write_file(configuration("Plant A").pargen, "<Par_Gen>");
    EXPECT_EQ(cli({"update", "Plant A", "--device", "127.0.0.1"}).status, 1);
    EXPECT_FALSE(fs::exists(args_file()));
}

// --json: the verdict with the journal record and the report for a script;
// --dry-run the summary, with nothing run and nothing written.
TEST_F(UpdateTest, JsonGivesTheVerdictAndTheDryRunTheSummary)
{
    REQUIRE_LOOPBACK_PING();
    ASSERT_EQ(cli({"new", "Plant A", "--ip", "127.0.0.1", "--mask", "255.0.0.0"}).status, 0);
    stand_in_updater(0);

    const CliOutcome planned =
        cli({"--json", "update", "plant a", "--device", "127.0.0.1", "--no-firmware", "--dry-run"});
    EXPECT_EQ(planned.status, 0) << planned.out;
    const nlohmann::json summary = nlohmann::json::parse(planned.out);
    const nlohmann::json& lines = summary.at("results")[0].at("summary");
    EXPECT_EQ(summary.at("results")[0].at("name"), "Plant A");
    EXPECT_EQ(summary.at("results")[0].at("device"), "127.0.0.1");
    ASSERT_FALSE(lines.empty());
    const CliOutcome text =
        cli({"update", "Plant A", "--device", "127.0.0.1", "--no-firmware", "--dry-run"});
    std::string joined;
    for (const nlohmann::json& line : lines)
        joined += line.get<std::string>() + "\n";
    EXPECT_EQ(text.out, joined) << "the same facts as the text";
    EXPECT_FALSE(fs::exists(args_file())) << "--dry-run ran the updater";
    EXPECT_FALSE(fs::exists(configuration("Plant A").image)) << "--dry-run wrote the image";

    const CliOutcome done =
        cli({"--json", "update", "Plant A", "--device", "127.0.0.1", "--verify-seconds", "10"});
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    const nlohmann::json doc = nlohmann::json::parse(done.out);
    const nlohmann::json& result = doc.at("results")[0];
    EXPECT_EQ(result.at("verdict"), "commissioned");
    EXPECT_EQ(result.at("exit_code"), 0);
    EXPECT_EQ(result.at("device"), "127.0.0.1");
    EXPECT_EQ(result.at("report"), report_path(configuration("Plant A").folder));
    const Result<JournalContents> journal = read_journal(configuration("Plant A").folder);
    ASSERT_TRUE(journal.ok());
    ASSERT_EQ(journal->records.size(), 1u);
    EXPECT_EQ(result.at("journal").at("image_sha256"), journal->records[0].image_sha256);
    EXPECT_EQ(result.at("journal").at("options"), "FW FR PW PR");
    EXPECT_FALSE(result.at("messages").empty());

    stand_in_updater(3);
    const CliOutcome failed = cli({"--json", "update", "Plant A", "--device", "127.0.0.1"});
    EXPECT_EQ(failed.status, 1);
    const nlohmann::json failure = nlohmann::json::parse(failed.out);
    EXPECT_EQ(failure.at("results")[0].at("verdict"), "failed");
    EXPECT_EQ(failure.at("results")[0].at("exit_code"), 3);
}

} // namespace
} // namespace trellan::test
