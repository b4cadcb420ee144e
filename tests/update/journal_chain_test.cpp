// The journal's chain on copies of a real journal: a record edited, removed,
// moved or added by hand is named, and a report's newest record shows a
// journal cut or rewritten after it was written.
#include "update/journal_chain.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/paths.h"
#include "context/app_context.h"
#include "i18n/language.h"
#include "support/temp_dir.h"
#include "update/report.h"

namespace trellan {
namespace {

using test::TempDir;

JournalRecord update_at(int day, const std::string& host)
{
    JournalRecord r;
    r.time = "2026-12-" + std::to_string(10 + day) + "T09:00:00+01:00";
    r.host = host;
    r.device = "192.168.1.20";
    r.options = "FW FR PW PR";
    r.mode = "S";
    r.address = "10.0.0." + std::to_string(day);
    r.mask = "255.255.255.0";
    r.image_sha256 = std::string(64, 'c');
    r.outcome = "ended";
    r.exit_code = "0";
    r.verification = "answered";
    r.seconds = "4";
    return r;
}

// A journal of five updates as append_journal writes it, cut into its
// header and its records' lines.
class ChainTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (int day = 1; day <= 5; ++day) {
            JournalRecord r = update_at(day, "laptop-" + std::to_string(day));
            ASSERT_TRUE(append_journal(proj(), r));
        }
        const std::string text = test::read_file(dir / "journal.csv");
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        ASSERT_EQ(lines.size(), 6u) << "the header and five records";
    }
    std::string proj() const { return utf8_from_path(dir.path()); }
    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        return text;
    }

    TempDir dir;
    std::vector<std::string> lines; // [0] is the header
};

TEST_F(ChainTest, WrittenJournalHoldsAndEveryChangeIsNamed)
{
    const ChainCheck intact = check_chain(parse_journal(joined(lines)));
    EXPECT_TRUE(intact.holds());
    EXPECT_EQ(intact.records, 5);
    EXPECT_EQ(intact.links, std::vector<RecordLink>(5, RecordLink::holds));

    const auto edit = [](std::string& line) {
        const std::size_t host = line.find("laptop-");
        line.replace(host, 8, "desktop-");
    };
    const struct {
        const char* what;
        std::function<void(std::vector<std::string>&)> change;
        ChainFault fault;
        int first_bad;
        int follows;
    } cases[] = {
        {"second record edited", [&](auto& l) { edit(l[2]); }, ChainFault::changed_or_removed, 3,
         0},
        {"first record edited", [&](auto& l) { edit(l[1]); }, ChainFault::changed_or_removed, 2, 0},
        {"third record removed", [](auto& l) { l.erase(l.begin() + 3); },
         ChainFault::changed_or_removed, 3, 0},
        {"first record removed", [](auto& l) { l.erase(l.begin() + 1); }, ChainFault::first_removed,
         1, 0},
        {"second and third swapped", [](auto& l) { std::swap(l[2], l[3]); }, ChainFault::moved, 2,
         3},
        {"newest moved before the second",
         [](auto& l) { std::rotate(l.begin() + 2, l.begin() + 5, l.end()); }, ChainFault::moved, 2,
         5},
        {"record without the chain column added",
         [](auto& l) {
             // Appended, then moved into place: GCC 12 warns falsely about an
             // insert of a new string into the middle.
             l.resize(l.size() + 1);
             l.back().assign("2026-12-13T12:00:00+01:00,x,1.2.3.4,NO NO NO NO,S,1.2.3.4,"
                             "255.0.0.0,,aa,ended,0,answered,1");
             std::rotate(l.begin() + 3, l.end() - 1, l.end());
         },
         ChainFault::unchained, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> copy = lines;
        c.change(copy);
        const ChainCheck check = check_chain(parse_journal(joined(copy)));
        EXPECT_FALSE(check.holds());
        EXPECT_EQ(check.fault, c.fault);
        EXPECT_EQ(check.first_bad, c.first_bad);
        EXPECT_EQ(check.first_bad_line, c.first_bad + 1) << "the header is line 1";
        EXPECT_EQ(check.follows, c.follows);
        for (int i = 0; i < check.records; ++i)
            EXPECT_EQ(check.links[static_cast<std::size_t>(i)] == RecordLink::holds,
                      i + 1 < c.first_bad - (c.fault == ChainFault::changed_or_removed ? 1 : 0))
                << "record " << i + 1;
    }
}

TEST_F(ChainTest, ChecksAreSaidInTheTablesWords)
{
    AppContext ctx;
    Set_Default_Lang(ctx);
    std::vector<std::string> copy = lines;
    std::swap(copy[2], copy[3]);
    const Sentence moved = chain_sentence(check_chain(parse_journal(joined(copy))));
    EXPECT_EQ(
        sentences_text(ctx, std::span(&moved, 1)),
        "The chain is broken at record 2 (line 3): it follows record 3, not the record before "
        "it. Records were moved.");
    const Sentence holds = chain_sentence(check_chain(parse_journal(joined(lines))));
    EXPECT_EQ(sentences_text(ctx, std::span(&holds, 1)),
              "The chain holds: none of the 5 records was changed, removed or moved.");
}

// The report names the newest record; a journal that later grows still holds
// it, one cut or rewritten does not, whether its own chain holds or not.
TEST_F(ChainTest, ReportNamesTheNewestRecordAndFindsItCutOrRewritten)
{
    AppContext ctx;
    Set_Default_Lang(ctx);
    const auto report_of = [&](const std::vector<std::string>& journal) {
        ReportContents contents;
        contents.configuration = "Plant A";
        contents.journal = parse_journal(joined(journal));
        return report_html(ctx, contents);
    };
    const std::string report = report_of(lines);
    const JournalContents intact = parse_journal(joined(lines));
    EXPECT_EQ(report_newest_record(report), check_chain(intact).newest_sha256);

    const AnchorCheck found = check_anchor(intact, report);
    EXPECT_EQ(found.state, AnchorCheck::State::found);
    EXPECT_EQ(found.record, 5);

    // Another update after the report was handed over.
    JournalRecord later = update_at(6, "laptop-6");
    ASSERT_TRUE(append_journal(proj(), later));
    const auto grown = read_journal(proj());
    ASSERT_TRUE(grown);
    EXPECT_TRUE(check_chain(*grown).holds());
    EXPECT_EQ(check_anchor(*grown, report).record, 5);

    // The newest record cut off: the chain of what is left holds, yet the
    // report's record is gone.
    std::vector<std::string> cut(lines.begin(), lines.end() - 1);
    EXPECT_TRUE(check_chain(parse_journal(joined(cut))).holds());
    EXPECT_EQ(check_anchor(parse_journal(joined(cut)), report).state, AnchorCheck::State::missing);

    // The newest record edited and every hash worked out again would still
    // not be the record the report names.
    std::vector<std::string> edited = lines;
    edited[5].replace(edited[5].find("laptop-5"), 8, "laptop-9");
    EXPECT_TRUE(check_chain(parse_journal(joined(edited))).holds());
    EXPECT_EQ(check_anchor(parse_journal(joined(edited)), report).state,
              AnchorCheck::State::missing);

    const std::string empty_report = report_of({lines[0]});
    EXPECT_EQ(report_newest_record(empty_report), std::nullopt);
    EXPECT_EQ(check_anchor(intact, empty_report).state, AnchorCheck::State::none_named);
    EXPECT_EQ(check_anchor(intact, "<html>not a report</html>").state,
              AnchorCheck::State::none_named);
}

} // namespace
} // namespace trellan
