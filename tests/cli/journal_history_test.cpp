// `trellan journal NAME --verify [--report FILE]` and `trellan history`: the
// chain of a real journal checked after it was changed by hand, a handed-over
// report that finds the journal cut, and the journals of several program
// folders merged; the program's own --dir before the command, the history's
// after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "common/csv.h"
#include "context/app_context.h"
#include "i18n/language.h"
#include "i18n/str.h"
#include "update/journal.h"
#include "update/journal_chain.h"
#include "update/report.h"

namespace trellan::test {
namespace {

namespace fs = std::filesystem;

// Builds journals with append_journal() at fixed times, changes the files by hand, and checks what
// `journal --verify` and `history` say about them. An edited record shows at the record after it,
// while a journal cut at its end still holds by itself, and a report handed over earlier is what
// exposes the cut. The history tests lay out further program folders under the test's directory
// and merge their journals into one timeline. The order of steps matters: reports, copies and
// saved bytes must be taken before the journal is changed.
std::string text_of(Str id, std::vector<std::string> values = {})
{
    return fill_placeholders(default_text(id), values);
}

JournalRecord update_at(int day, const std::string& host)
{
    JournalRecord r;
    // The day is appended as the last digit of the date, so it has to be 0 to 9; 10 would give
    // "2026-12-110".
    r.time = "2026-12-1" + std::to_string(day) + "T09:00:00+01:00";
    r.host = host;
    r.device = "192.168.1.20";
    r.address = "10.0.0." + std::to_string(day);
    r.outcome = "ended";
    r.exit_code = "0";
    r.verification = "answered";
    return r;
}

// Adds journals to the command-line fixture, both in a configuration's own folder and in program
// folders made up by a test.
class JournalHistoryTest : public CliTest {
protected:
    // A journal of `count` updates in the configuration's folder.
    void write_journal(const std::string& proj_dir, int count, const std::string& host)
    {
        // The history tests pass folders that do not exist yet; for a folder made by `new` this
        // changes nothing.
        fs::create_directories(path_from_utf8(proj_dir));
        // Records are appended oldest first, through the same function throughout, so the
        // untouched journal has a chain that holds.
        for (int day = 1; day <= count; ++day) {
            JournalRecord r = update_at(day, host);
            // A failed ASSERT leaves just this helper; the calling test goes on and fails at its
            // later checks.
            ASSERT_TRUE(append_journal(proj_dir, r));
        }
    }
    // Looks the folder up by name at the time of the call, so Plant A must have been created
    // before.
    std::string journal_file() const { return journal_path(configuration("Plant A").folder); }
};

TEST_F(JournalHistoryTest, VerifyNamesTheFirstRecordThatDoesNotFollow)
{
    ASSERT_EQ(cli({"new", "Plant A"}).status, 0);
    write_journal(configuration("Plant A").folder, 4, "laptop");
    const std::string intact = read_file(journal_file());

    const CliOutcome holds = cli({"journal", "Plant A", "--verify"});
    EXPECT_EQ(holds.status, 0) << holds.err;
    // The journal is read directly to get the digest of its newest record, which the command must
    // print on its second line.
    const auto contents = read_journal(configuration("Plant A").folder);
    ASSERT_TRUE(contents);
    EXPECT_EQ(holds.out, text_of(Str::ChainHolds, {"4"}) + "\n" + text_of(Str::ReportNewestRecord) +
                             ": " + check_chain(*contents).newest_sha256 + "\n");

    // The second record edited in a spreadsheet: the third no longer follows.
    std::string edited = intact;
    // 19 is the length of "2026-12-12T09:00:00", so one digit changes and the rest stays in place.
    // If the time were not found, replace() would throw and fail the test, not leave the journal
    // silently intact.
    edited.replace(edited.find("2026-12-12T09:00:00"), 19, "2026-12-12T10:00:00");
    write_file(journal_file(), edited);
    const CliOutcome broken = cli({"journal", "Plant A", "--verify"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err, "trellan: " + text_of(Str::ChainChanged, {"3", "4"}) + "\n");

    // The journal printed as CSV still works, whatever its chain says.
    const CliOutcome listed = cli({"journal", "Plant A"});
    EXPECT_EQ(listed.status, 0);
    // Five rows are the header and the four records, the edited one included.
    EXPECT_EQ(parse_csv(listed.out).rows.size(), 5u);

    // --report without --verify and --verify without a name are wrong command lines, status 2; a
    // well-formed command for an unknown configuration gives 1.
    EXPECT_EQ(cli({"journal", "Plant A", "--report", "x.html"}).status, 2);
    EXPECT_EQ(cli({"journal", "--verify"}).status, 2);
    EXPECT_EQ(cli({"journal", "Nobody", "--verify"}).status, 1);
}

// The report handed over names the newest record; the journal may grow after
// it, but not be cut or rewritten.
TEST_F(JournalHistoryTest, HandedOverReportFindsTheJournalCut)
{
    ASSERT_EQ(cli({"new", "Plant A"}).status, 0);
    write_journal(configuration("Plant A").folder, 3, "laptop");
    // The report has to be written while the journal has three records, since record 3 is the one
    // it must name afterwards.
    ASSERT_EQ(cli({"report", "Plant A"}).status, 0);
    const std::string handed = utf8_from_path(dir / "handed-over.html");
    fs::copy_file(path_from_utf8(report_path(configuration("Plant A").folder)),
                  path_from_utf8(handed));
    // Saved before the fourth record is added; the shortened journal is cut from these bytes.
    const std::string at_handover = read_file(journal_file());

    JournalRecord later = update_at(4, "laptop");
    ASSERT_TRUE(append_journal(configuration("Plant A").folder, later));
    const CliOutcome grown = cli({"journal", "Plant A", "--verify", "--report", handed});
    EXPECT_EQ(grown.status, 0) << grown.err;
    // The report's newest record is found as number 3 although a fourth now follows it: growth
    // after the handover is allowed.
    EXPECT_NE(grown.out.find(text_of(Str::AnchorFound, {handed, "3"})), std::string::npos);

    // Cut back to two records: what is left holds, the report says otherwise.
    const auto contents = read_journal(configuration("Plant A").folder);
    ASSERT_TRUE(contents);
    // Drops everything from the third record on, index 2 counted from zero, which leaves the
    // header and two whole records.
    const std::string cut = at_handover.substr(0, at_handover.find(contents->lines[2].bytes));
    write_file(journal_file(), cut);
    // Each remaining record still follows the one before it, so the chain alone cannot tell that
    // something is missing.
    EXPECT_EQ(cli({"journal", "Plant A", "--verify"}).status, 0);
    const CliOutcome found_cut = cli({"journal", "Plant A", "--verify", "--report", handed});
    EXPECT_EQ(found_cut.status, 1);
    // The digest is read from the handed-over copy, because the message must name the record that
    // the report knows and the journal has lost.
    const std::string newest_at_handover = *report_newest_record(read_file(path_from_utf8(handed)));
    EXPECT_EQ(found_cut.err,
              "trellan: " + text_of(Str::AnchorMissing, {handed, newest_at_handover}) + "\n");

    // A report that cannot be read must fail the check; falling back to the chain alone would give
    // status 0 here, as above.
    const CliOutcome no_report =
        cli({"journal", "Plant A", "--verify", "--report", handed + ".missing"});
    EXPECT_EQ(no_report.status, 1);
    EXPECT_NE(no_report.err.find(handed + ".missing"), std::string::npos);
}

TEST_F(JournalHistoryTest, HistoryMergesProgramFoldersGivenAfterTheCommand)
{
    // Three copies of the program folder: B holds a copy of A's journal, C a
    // journal of its own.
    const std::string a = utf8_from_path(dir / "A");
    const std::string b = utf8_from_path(dir / "B");
    const std::string c = utf8_from_path(dir / "C");
    write_journal(join_path(a, "PROJECTS/Hall 1"), 2, "laptop-a");
    fs::create_directories(dir / "B" / "PROJECTS" / "Hall 1");
    fs::copy_file(dir / "A" / "PROJECTS" / "Hall 1" / "journal.csv",
                  dir / "B" / "PROJECTS" / "Hall 1" / "journal.csv");
    write_journal(join_path(c, "PROJECTS/Hall 2"), 1, "laptop-c");

    // Uses both spellings of the option, "--dir X" and "--dir=X", and repeats it.
    const CliOutcome r = cli({"history", "--dir", a, "--dir", b, "--dir=" + c});
    EXPECT_EQ(r.status, 0) << r.err;
    const CsvTable table = parse_csv(r.out);
    // The header and three records: two from A, one from C. B's two are identical to A's and are
    // not listed again.
    ASSERT_EQ(table.rows.size(), 4u) << r.out;
    std::vector<std::string> header(journal_columns.begin(), journal_columns.end());
    header.insert(header.end(), {"configuration", "computer", "chain_holds"});
    EXPECT_EQ(table.rows[0].fields, header);
    // Finds a field by its column's name, so the checks do not depend on column positions. The key
    // must be one of the header's names, as there is no check for one that is absent.
    const auto column = [&](std::size_t row, std::string_view key) {
        const auto at = std::find(header.begin(), header.end(), key) - header.begin();
        return table.rows[row].fields[static_cast<std::size_t>(at)];
    };
    // Sorted by time across the folders. Hall 1 and Hall 2 both have a record for the 11th, and
    // Hall 1's comes first.
    const std::vector<std::string> expected[] = {
        {"2026-12-11T09:00:00+01:00", "Hall 1", "laptop-a", "true"},
        {"2026-12-11T09:00:00+01:00", "Hall 2", "laptop-c", "true"},
        {"2026-12-12T09:00:00+01:00", "Hall 1", "laptop-a", "true"},
    };
    // Row 0 is the header, so expected[i] is compared with row i + 1.
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(
            (std::vector<std::string>{column(i + 1, "time"), column(i + 1, "configuration"),
                                      column(i + 1, "computer"), column(i + 1, "chain_holds")}),
            expected[i])
            << "row " << i + 1;

    const CliOutcome one = cli({"history", "--dir", a, "--dir", c, "--device", "10.0.0.2"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(parse_csv(one.out).rows.size(), 2u) << one.out;

    // B's copy edited: its records are marked, and the journal is named.
    const fs::path b_journal = dir / "B" / "PROJECTS" / "Hall 1" / "journal.csv";
    std::string text = read_file(b_journal);
    text.replace(text.find("laptop-a"), 8, "laptop-b");
    write_file(b_journal, text);
    const CliOutcome marked = cli({"history", "--dir", a, "--dir", b});
    EXPECT_EQ(marked.status, 1);
    // B's second record is still the same as A's and is not repeated; its edited first one now
    // differs and is listed beside A's.
    EXPECT_EQ(parse_csv(marked.out).rows.size(), 4u) << "A's two records and B's edited one";
    // The three added columns end the row, so this one string checks configuration, computer and
    // the failed chain together.
    EXPECT_NE(marked.out.find(",Hall 1,laptop-b,false\r\n"), std::string::npos) << marked.out;
    EXPECT_EQ(marked.err, "trellan: " + utf8_from_path(b_journal) + ": " +
                              text_of(Str::ChainChanged, {"2", "3"}) + "\n");

    // No folder at all, a device that is not an address and an unknown option are each a wrong
    // command line.
    EXPECT_EQ(cli({"history"}).status, 2);
    EXPECT_EQ(cli({"history", "--dir", a, "--device", "plant-7"}).status, 2);
    EXPECT_EQ(cli({"history", "--dir", a, "--color"}).status, 2);
    // Giving a PROJECTS folder itself fails, since there is no PROJECTS inside it; the message
    // names that folder and not the good one.
    const CliOutcome no_projects =
        cli({"history", "--dir", a, "--dir", utf8_from_path(dir / "A" / "PROJECTS")});
    EXPECT_EQ(no_projects.status, 1);
    EXPECT_EQ(no_projects.err,
              "trellan: " + text_of(Str::CliNoProjects, {utf8_from_path(dir / "A" / "PROJECTS")}) +
                  "\n");
}

// --json of the check and of the timeline: the same facts as the text.
TEST_F(JournalHistoryTest, JsonOfTheCheckAndOfTheTimeline)
{
    ASSERT_EQ(cli({"new", "Plant A"}).status, 0);
    write_journal(configuration("Plant A").folder, 3, "laptop");
    const CliOutcome holds = cli({"--json", "journal", "Plant A", "--verify"});
    EXPECT_EQ(holds.status, 0);
    // Taken by value: the parsed document is a temporary, and a reference into it would dangle
    // after this statement.
    const nlohmann::json held = nlohmann::json::parse(holds.out).at("results")[0];
    EXPECT_EQ(held.at("holds"), true);
    // The key is present with null when the chain holds, so a script can read it without testing
    // for it first.
    EXPECT_TRUE(held.at("first_bad").is_null());
    EXPECT_EQ(held.at("reason"), text_of(Str::ChainHolds, {"3"}));

    std::string edited = read_file(journal_file());
    // The first record is edited this time, so record 2 is the first bad one.
    edited.replace(edited.find("2026-12-11T09:00:00"), 19, "2026-12-11T10:00:00");
    write_file(journal_file(), edited);
    const CliOutcome broken = cli({"--json", "journal", "Plant A", "--verify"});
    EXPECT_EQ(broken.status, 1);
    const nlohmann::json doc = nlohmann::json::parse(broken.out);
    EXPECT_EQ(doc.at("results")[0].at("holds"), false);
    // This is the record's number, 2, and not its line in the file, which is 3 and appears in the
    // reason below.
    EXPECT_EQ(doc.at("results")[0].at("first_bad"), 2);
    EXPECT_EQ(doc.at("errors")[0].at("reason"), text_of(Str::ChainChanged, {"2", "3"}));

    const std::string a = utf8_from_path(dir / "A");
    write_journal(join_path(a, "PROJECTS/Hall 1"), 2, "laptop-a");
    const CliOutcome history = cli({"--json", "history", "--dir", a});
    EXPECT_EQ(history.status, 0) << history.out;
    const nlohmann::json timeline = nlohmann::json::parse(history.out).at("results");
    // Two records give two results; unlike the CSV there is no header entry to count.
    ASSERT_EQ(timeline.size(), 2u);
    EXPECT_EQ(timeline[0].at("configuration"), "Hall 1");
    EXPECT_EQ(timeline[0].at("computer"), "laptop-a");
    EXPECT_EQ(timeline[0].at("chain_holds"), true);
    EXPECT_EQ(timeline[1].at("time"), "2026-12-12T09:00:00+01:00");
}

} // namespace
} // namespace trellan::test
