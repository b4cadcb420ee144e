// The history of three program folders, copies of one another taken at
// different times on different computers: every record once, by the moment
// it was written whatever the computer's time zone, marked with its computer
// and with whether its chain holds.
#include "update/history.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/paths.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Checks merge_history against journals written and copied on disk. SetUp appends records and
// copies journal files between folders A, B and C, so that the copies share some records and
// differ in others; the order of its steps decides which records each copy holds. The tests then
// merge the folders and compare the entries, flattened to text or to their times, with an expected
// list in order.
JournalRecord update(const std::string& time, const std::string& host, const std::string& device)
{
    JournalRecord r;
    r.time = time;
    r.host = host;
    r.device = device;
    r.options = "FW FR PW PR";
    r.mode = "S";
    r.address = "10.0.0.4";
    r.mask = "255.255.255.0";
    r.outcome = "ended";
    r.exit_code = "0";
    r.verification = "answered";
    return r;
}

class HistoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Laptop A updates Hall 1; B copies A's folder, then updates Hall 1
        // too; A updates again; C copies A's Hall 1 and updates Hall 2.
        append("A", "Hall 1", update("2026-12-10T09:00:00+01:00", "laptop-a", "192.168.1.20"));
        // copy replaces the whole journal, so B must take A's file before adding its own record;
        // the other way round, B's record would be lost.
        copy("A", "B", "Hall 1");
        JournalRecord at_b = update("2026-12-12T11:00:00+11:00", "laptop-b", "192.168.1.20");
        at_b.mac = "00:1A:2B:3C:4D:5E";
        at_b.address = "10.0.0.9";
        append("B", "Hall 1", at_b);
        append("A", "Hall 1", update("2026-12-12T09:00:00+01:00", "laptop-a", "192.168.1.20"));
        copy("A", "C", "Hall 1");
        // With no host in the record, the merged entry is expected to show the folder's path as
        // its computer.
        JournalRecord at_c = update("2026-12-11T10:00:00+05:30", "", "192.168.7.7");
        at_c.address = "10.0.7.7";
        append("C", "Hall 2", at_c);
    }
    std::string folder(const std::string& name) const { return utf8_from_path(dir / name); }
    fs::path journal(const std::string& folder, const std::string& configuration) const
    {
        return dir / folder / "PROJECTS" / configuration / "journal.csv";
    }
    void append(const std::string& folder, const std::string& configuration, JournalRecord r)
    {
        fs::create_directories(journal(folder, configuration).parent_path());
        ASSERT_TRUE(
            append_journal(utf8_from_path(journal(folder, configuration).parent_path()), r));
    }
    void copy(const std::string& from, const std::string& to, const std::string& configuration)
    {
        fs::create_directories(journal(to, configuration).parent_path());
        fs::copy_file(journal(from, configuration), journal(to, configuration),
                      fs::copy_options::overwrite_existing);
    }
    History merged(std::string_view device = {}, std::vector<std::string> names = {"A", "B", "C"})
    {
        std::vector<std::string> folders;
        for (const std::string& name : names)
            folders.push_back(folder(name));
        return merge_history(folders, device);
    }
    // Each entry as "time computer configuration holds".
    static std::vector<std::string> summary(const History& h)
    {
        std::vector<std::string> out;
        for (const HistoryEntry& e : h.entries)
            out.push_back(e.record.time + " " + e.computer + " " + e.configuration +
                          (e.chain_holds ? " holds" : " broken"));
        return out;
    }

    TempDir dir;
};

TEST_F(HistoryTest, ThreeFoldersMergeIntoOneTimelineWithoutDuplicates)
{
    // Sorted by instant, not by text: 11:00+11:00 is 00:00 UTC on the 12th and 09:00+01:00 is
    // 08:00 UTC, so laptop-b comes first though its clock reads later.
    const std::vector<std::string> expected = {
        "2026-12-10T09:00:00+01:00 laptop-a Hall 1 holds",
        "2026-12-11T10:00:00+05:30 " + folder("C") + " Hall 2 holds",
        "2026-12-12T11:00:00+11:00 laptop-b Hall 1 holds",
        "2026-12-12T09:00:00+01:00 laptop-a Hall 1 holds",
    };
    const History history = merged();
    EXPECT_EQ(summary(history), expected);
    // Journals are counted per file, whatever they share: the four files hold 2 + 2 + 2 + 1 = 7
    // records, which merge into the 4 entries above.
    EXPECT_EQ(history.journals.size(), 4u) << "A: Hall 1; B: Hall 1; C: Hall 1, Hall 2";
    for (const HistoryJournal& j : history.journals)
        EXPECT_TRUE(j.problem.empty() && j.chain.holds()) << j.path;

    // The same folder twice, or in another order, changes nothing.
    EXPECT_EQ(summary(merged({}, {"C", "A", "B", "A"})), expected);
}

TEST_F(HistoryTest, RecordEditedInOneCopyStandsApartAndIsMarked)
{
    // C's copy of Hall 1 has its first record edited by hand.
    std::string text = test::read_file(journal("C", "Hall 1"));
    // find stops at the first match, so only record 1 changes although record 2 also names
    // laptop-a.
    text.replace(text.find("laptop-a"), 8, "laptop-x");
    test::write_file(journal("C", "Hall 1"), text);

    const History history = merged();
    // The edited record no longer equals the one in A and B, so both are listed: five entries
    // instead of four. C's Hall 2 journal has a chain of its own and is untouched by the edit.
    EXPECT_EQ(summary(history), (std::vector<std::string>{
                                    "2026-12-10T09:00:00+01:00 laptop-a Hall 1 holds",
                                    "2026-12-10T09:00:00+01:00 laptop-x Hall 1 broken",
                                    "2026-12-11T10:00:00+05:30 " + folder("C") + " Hall 2 holds",
                                    "2026-12-12T11:00:00+11:00 laptop-b Hall 1 holds",
                                    // A's copy of it vouches for it.
                                    "2026-12-12T09:00:00+01:00 laptop-a Hall 1 holds",
                                }));
    const auto broken = std::find_if(history.journals.begin(), history.journals.end(),
                                     [](const HistoryJournal& j) { return !j.chain.holds(); });
    ASSERT_NE(broken, history.journals.end());
    EXPECT_EQ(broken->path, utf8_from_path(journal("C", "Hall 1")));
    // The break shows at record 2, whose link no longer fits the edited record 1, while the mark
    // in the timeline falls on record 1.
    EXPECT_EQ(broken->chain.first_bad, 2);
}

TEST_F(HistoryTest, OneDeviceByEitherAddressOrItsHardwareAddress)
{
    const struct {
        const char* device;
        std::vector<std::string> times;
    } cases[] = {
        {"192.168.7.7", {"2026-12-11T10:00:00+05:30"}},
        {"10.0.7.7", {"2026-12-11T10:00:00+05:30"}},
        {"00-1a-2b-3c-4d-5e", {"2026-12-12T11:00:00+11:00"}},
        {"10.0.0.9", {"2026-12-12T11:00:00+11:00"}},
        {"192.168.1.20",
         {"2026-12-10T09:00:00+01:00", "2026-12-12T11:00:00+11:00", "2026-12-12T09:00:00+01:00"}},
        {"192.168.1.21", {}},
    };
    for (const char* name : {"192.168.7.7", "00-1a-2b-3c-4d-5e", "00:1A:2B:3C:4D:5E"})
        EXPECT_TRUE(is_device_name(name)) << name;
    // A partial address is no device name: three parts or five pairs are refused, as are a G among
    // the hex digits and the dotted notation in groups of four.
    for (const char* name :
         {"", "plant-7", "192.168.7", "00:1A:2B:3C:4D", "00:1A:2B:3C:4D:5G", "001A.2B3C.4D5E"})
        EXPECT_FALSE(is_device_name(name)) << name;
    for (const auto& c : cases) {
        std::vector<std::string> times;
        // The loop binds to a member of the temporary History, which keeps the whole object alive
        // until the loop ends.
        for (const HistoryEntry& e : merged(c.device).entries)
            times.push_back(e.record.time);
        EXPECT_EQ(times, c.times) << c.device;
    }
}

} // namespace
} // namespace trellan
