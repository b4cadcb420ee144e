// The update journal on real files: whole records, a record torn by a crash,
// a journal that cannot be written, and values that CSV must quote.
#include "update/journal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/paths.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

using test::TempDir;

JournalRecord record(const std::string& host, const std::string& verification = "answered")
{
    return {"2026-12-15T09:41:07+01:00",
            host,
            "192.168.1.20",
            "FW FR NO PR",
            "T1",
            "192.168.1.30",
            "255.255.255.0",
            "192.168.1.1",
            std::string(64, 'a'),
            "ended",
            "0",
            verification,
            "12"};
}

// Names a technician may type: separators, quotes, line breaks, any script.
const JournalRecord awkward =
    record("Hall \"B\", bay 3\r\nsecond line\nthird 水", "say \"\"hi\"\"");

class JournalTest : public testing::Test {
protected:
    std::string proj() const { return utf8_from_path(dir.path()); }
    std::filesystem::path file() const { return dir / "journal.csv"; }
    JournalContents read() const
    {
        auto contents = read_journal(proj());
        EXPECT_TRUE(contents) << contents.message();
        return contents ? *contents : JournalContents{};
    }
    TempDir dir;
};

TEST_F(JournalTest, NewJournalHasMarkHeaderAndWholeRecordsThatReadBack)
{
    EXPECT_TRUE(read().records.empty()) << "no journal reads as an empty one";

    ASSERT_TRUE(append_journal(proj(), record("first")));
    ASSERT_TRUE(append_journal(proj(), awkward));

    const std::string bytes = test::read_file(file());
    EXPECT_EQ(bytes, journal_text({record("first"), awkward}));
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBFtime,host,device,options,mode,address,mask,gateway,"
                                  "image_sha256,outcome,exit_code,verification,seconds\r\n"));
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    EXPECT_NE(bytes.find("\"Hall \"\"B\"\", bay 3\r\nsecond line\nthird 水\""), std::string::npos);

    const JournalContents contents = read();
    EXPECT_EQ(contents.damaged, 0);
    EXPECT_EQ(contents.records, (std::vector<JournalRecord>{record("first"), awkward}));
}

// A host or a word that a spreadsheet program would run is written as text;
// addresses, the hash, the time and an exit code of -1 as they are.
TEST_F(JournalTest, CellsThatWouldRunAreWrittenAsTextAndReadBackWhole)
{
    JournalRecord r = record("=HYPERLINK(\"x\")", "-stopped");
    r.options = "@FW";
    r.exit_code = "-1";
    ASSERT_TRUE(append_journal(proj(), r));

    const std::string bytes = test::read_file(file());
    EXPECT_TRUE(bytes.ends_with("2026-12-15T09:41:07+01:00,\"'=HYPERLINK(\"\"x\"\")\","
                                "192.168.1.20,'@FW,T1,192.168.1.30,255.255.255.0,192.168.1.1," +
                                std::string(64, 'a') + ",ended,-1,'-stopped,12\r\n"))
        << bytes;
    EXPECT_EQ(bytes, journal_text({r}));
    EXPECT_EQ(read().records, std::vector<JournalRecord>{r});
}

// A crash can cut an append anywhere in its line: inside a plain field,
// inside a quoted one, after a line break that a field holds, between CR
// and LF. Wherever it is cut, the reader keeps every whole record and the
// next append is read whole too.
TEST_F(JournalTest, RecordTornAtAnyByteLosesNothingElse)
{
    const std::string torn_line = journal_text({awkward}).substr(journal_text({}).size());
    for (std::size_t cut = 1; cut < torn_line.size(); ++cut) {
        SCOPED_TRACE("cut after byte " + std::to_string(cut));
        std::filesystem::remove(file());
        ASSERT_TRUE(append_journal(proj(), record("before")));
        test::write_file(file(), test::read_file(file()) + torn_line.substr(0, cut));

        const JournalContents torn = read();
        const bool whole_but_lf = cut == torn_line.size() - 1;
        if (!whole_but_lf) {
            EXPECT_EQ(torn.records, std::vector<JournalRecord>{record("before")});
            EXPECT_EQ(torn.damaged, 1);
        }

        ASSERT_TRUE(append_journal(proj(), record("after")));
        const JournalContents after = read();
        if (whole_but_lf) {
            EXPECT_EQ(after.records,
                      (std::vector<JournalRecord>{record("before"), awkward, record("after")}));
        } else {
            EXPECT_EQ(after.records,
                      (std::vector<JournalRecord>{record("before"), record("after")}));
            EXPECT_EQ(after.damaged, 1);
        }
    }
}

TEST_F(JournalTest, RowOfTheWrongWidthIsSkippedAndCounted)
{
    test::write_file(file(), journal_text({record("one")}) + "a,b,c\r\n" +
                                 journal_text({record("two")}).substr(journal_text({}).size()));
    const JournalContents contents = read();
    EXPECT_EQ(contents.records, (std::vector<JournalRecord>{record("one"), record("two")}));
    EXPECT_EQ(contents.damaged, 1);
}

TEST_F(JournalTest, ReadOnlyJournalIsReportedAndLeftAsItWas)
{
    ASSERT_TRUE(append_journal(proj(), record("kept")));
    const std::string before = test::read_file(file());
    std::filesystem::permissions(file(),
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);

    const Status status = append_journal(proj(), record("refused"));
    EXPECT_FALSE(status);
    EXPECT_NE(status.message().find("journal.csv"), std::string::npos) << status.message();
    EXPECT_EQ(test::read_file(file()), before);
    EXPECT_EQ(read().records, std::vector<JournalRecord>{record("kept")});
}

} // namespace
} // namespace trellan
