// The update journal on real files: whole records, a record torn by a crash,
// a journal that cannot be written, values that CSV must quote, and the chain
// of hashes that each record carries, also in a journal older than it.
#include "update/journal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/paths.h"
#include "common/sha256.h"
#include "support/temp_dir.h"
#include "update/journal_chain.h"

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
            "12",
            "",
            ""};
}

// A record's line as the journal writes it, without its CR LF.
std::string line_of(const JournalRecord& r)
{
    const std::string text = journal_text({r}).substr(journal_text({}).size());
    return text.substr(0, text.size() - 2);
}

// Names a technician may type: separators, quotes, line breaks, any script.
const JournalRecord awkward =
    record("Hall \"B\", bay 3\r\nsecond line\nthird 水", "say \"\"hi\"\"");

class JournalTest : public testing::Test {
protected:
    std::string proj() const { return utf8_from_path(dir.path()); }
    std::filesystem::path file() const { return dir / "journal.csv"; }
    // Appends `r` and gives it back as written, with the hash it chains to.
    JournalRecord append(JournalRecord r) const
    {
        EXPECT_TRUE(append_journal(proj(), r));
        return r;
    }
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

    const JournalRecord first = append(record("first"));
    const JournalRecord second = append(awkward);
    const JournalRecord third = append(record("third"));

    const std::string bytes = test::read_file(file());
    EXPECT_EQ(bytes, journal_text({first, second, third}));
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBFtime,host,device,options,mode,address,mask,gateway,"
                                  "image_sha256,outcome,exit_code,verification,seconds,mac,"
                                  "previous_sha256\r\n"));
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    EXPECT_NE(bytes.find("\"Hall \"\"B\"\", bay 3\r\nsecond line\nthird 水\""), std::string::npos);

    // Each record carries the hash of the one before as its bytes stand in
    // the file, line breaks inside quotes included; the first carries none.
    EXPECT_EQ(first.previous_sha256, "");
    EXPECT_EQ(second.previous_sha256, sha256_hex(line_of(first)));
    EXPECT_EQ(third.previous_sha256, sha256_hex(line_of(second)));
    EXPECT_NE(bytes.find(line_of(second) + "\r\n" + line_of(third) + "\r\n"), std::string::npos);

    const JournalContents contents = read();
    EXPECT_EQ(contents.damaged, 0);
    EXPECT_EQ(contents.records, (std::vector<JournalRecord>{first, second, third}));
    ASSERT_EQ(contents.lines.size(), 3u);
    EXPECT_EQ(contents.lines[1].bytes, line_of(second));
    EXPECT_EQ(contents.lines[2].line, 6) << "the second record spans lines 3 to 5";
    EXPECT_TRUE(check_chain(contents).holds());
}

// A crash can cut an append anywhere in its line: inside a plain field,
// inside a quoted one, after a line break that a field holds, between CR
// and LF. Wherever it is cut, the reader keeps every whole record and the
// next append is read whole too.
// The chain goes on from the last whole record.
TEST_F(JournalTest, RecordTornAtAnyByteLosesNothingElse)
{
    for (std::size_t cut = 1;; ++cut) {
        SCOPED_TRACE("cut after byte " + std::to_string(cut));
        std::filesystem::remove(file());
        const JournalRecord before = append(record("before"));
        // The record as its append would have written it.
        JournalRecord cut_record = awkward;
        cut_record.previous_sha256 = sha256_hex(line_of(before));
        const std::string torn_line = line_of(cut_record) + "\r\n";
        if (cut == torn_line.size())
            break;
        test::write_file(file(), test::read_file(file()) + torn_line.substr(0, cut));

        const JournalContents torn = read();
        const bool whole_but_lf = cut == torn_line.size() - 1;
        if (!whole_but_lf) {
            EXPECT_EQ(torn.records, std::vector<JournalRecord>{before});
            EXPECT_EQ(torn.damaged, 1);
        }

        const JournalRecord after = append(record("after"));
        const JournalContents read_after = read();
        if (whole_but_lf) {
            EXPECT_EQ(read_after.records, (std::vector<JournalRecord>{before, cut_record, after}));
        } else {
            EXPECT_EQ(read_after.records, (std::vector<JournalRecord>{before, after}));
            EXPECT_EQ(read_after.damaged, 1);
        }
        EXPECT_TRUE(check_chain(read_after).holds());
    }
}

TEST_F(JournalTest, RowOfTheWrongWidthIsSkippedAndCounted)
{
    JournalRecord two = record("two");
    two.previous_sha256 = sha256_hex(line_of(record("one")));
    test::write_file(file(), journal_text({record("one")}) + "a,b,c\r\n" + line_of(two) + "\r\n");
    const JournalContents contents = read();
    EXPECT_EQ(contents.records, (std::vector<JournalRecord>{record("one"), two}));
    EXPECT_EQ(contents.damaged, 1);
    EXPECT_TRUE(check_chain(contents).holds()) << "a line that is no record is no link";
}

TEST_F(JournalTest, ReadOnlyJournalIsReportedAndLeftAsItWas)
{
    const JournalRecord kept = append(record("kept"));
    const std::string before = test::read_file(file());
    std::filesystem::permissions(file(),
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);

    JournalRecord refused = record("refused");
    const Status status = append_journal(proj(), refused);
    EXPECT_FALSE(status);
    EXPECT_NE(status.message().find("journal.csv"), std::string::npos) << status.message();
    EXPECT_EQ(test::read_file(file()), before);
    EXPECT_EQ(read().records, std::vector<JournalRecord>{kept});
}

// A journal written before the mac and chain columns existed: 13 columns in
// its header and its records, and perhaps a record torn by a crash that the
// older version closed with 13 empty fields (15 fields in all).
TEST_F(JournalTest, OlderJournalWithoutChainGoesOnWithTheChain)
{
    const std::string old_header = "time,host,device,options,mode,address,mask,gateway,"
                                   "image_sha256,outcome,exit_code,verification,seconds";
    const std::string old_one = "2026-01-05T10:00:00+01:00,laptop,192.168.0.5,FW FR PW PR,S,"
                                "10.0.0.7,255.255.255.0,,abc,ended,0,answered,3";
    const std::string old_two = "2026-01-06T10:00:00+01:00,laptop,192.168.0.5,NO FR PW PR,T,"
                                "10.0.0.8,255.255.255.0,10.0.0.1,def,ended,2,not run,";
    const std::string old_mended = "2026-01-07T10:00:00+01:00,lap" + std::string(13, ',');
    test::write_file(file(), "\xEF\xBB\xBF" + old_header + "\r\n" + old_one + "\r\n" + old_mended +
                                 "\r\n" + old_two + "\r\n");

    const JournalRecord next = append(record("next"));
    const JournalRecord last = append(record("last"));
    EXPECT_EQ(next.previous_sha256, sha256_hex(old_two)) << "the chain starts from the last record";
    EXPECT_EQ(last.previous_sha256, sha256_hex(line_of(next)));
    EXPECT_TRUE(test::read_file(file()).starts_with("\xEF\xBB\xBF" + old_header + "\r\n" + old_one))
        << "nothing written is rewritten";

    const JournalContents contents = read();
    ASSERT_EQ(contents.records.size(), 4u);
    EXPECT_EQ(contents.damaged, 1) << "the closed torn record is no record";
    EXPECT_EQ(contents.records[1].seconds, "");
    EXPECT_EQ(contents.records[1].verification, "not run");
    EXPECT_EQ(contents.records[1].mac, "");
    EXPECT_EQ(contents.records[3], last);
    EXPECT_FALSE(contents.lines[1].chained);
    EXPECT_TRUE(contents.lines[2].chained);

    const ChainCheck chain = check_chain(contents);
    EXPECT_TRUE(chain.holds());
    EXPECT_EQ(chain.before_chain, 2);
    EXPECT_EQ(chain.links,
              (std::vector<RecordLink>{RecordLink::before_chain, RecordLink::before_chain,
                                       RecordLink::holds, RecordLink::holds}));
    EXPECT_EQ(chain.newest_sha256, sha256_hex(line_of(last)));
}

TEST(JournalTime, OffsetsAreTakenToOneTimeline)
{
    const struct {
        const char* time;
        std::optional<long long> utc;
    } cases[] = {
        {"1970-01-01T00:00:00+00:00", 0},
        {"1970-01-01T01:00:00+01:00", 0},
        {"1969-12-31T19:00:00-05:00", 0},
        {"2026-12-15T09:41:07Z", 1797327667},
        {"2026-12-15T15:11:07+05:30", 1797327667},
        {"2024-02-29T12:00:00+00:00", 1709208000},
        {"2026-12-15 09:41:07+01:00", std::nullopt},
        {"2026-13-15T09:41:07+01:00", std::nullopt},
        {"2026-12-15T09:41:07", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(journal_time_utc(c.time), c.utc) << c.time;
}

} // namespace
} // namespace trellan
