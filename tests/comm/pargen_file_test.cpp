// Reading and writing ParGen.xml through real files and the real parser.
#include <gtest/gtest.h>

#include <algorithm>

#include "comm/pargen_file.h"
#include "common/xml_doc.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

using test::TempDir;

// A Par_Gen document with the given children markup.
std::string par_gen(const std::string& children)
{
    // The children go in unescaped, so a case can supply nested elements, CDATA or repeated names
    // as they stand.
    return "<Par_Gen>" + children + "</Par_Gen>";
}

using Address = std::array<std::string, octets_per_address>;

// The file member is the whole text on disk, not just the children, so a row can also use another
// root name or put something ahead of the root.
struct ReadCase {
    const char* name;
    std::string file;
    int mode_index;
    bool gateway_enabled;
    Address ip;
    Address gat; // the mask is always the default one
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Spelled out instead of taken from pargen_defaults(), so a changed default makes the rows that
// rely on it fail.
const Address def_ip = {"192", "168", "0", "5"};
const Address def_sm = {"255", "255", "255", "0"};
const Address def_gat = {"192", "168", "0", "1"};

// The twelve octets in field order.
ParGenOctets octets_of(const Address& ip, const Address& sm, const Address& gat)
{
    // Each address is copied to its own offset, so the result follows the field layout whatever
    // order the three groups have in it.
    ParGenOctets out;
    std::copy(ip.begin(), ip.end(), out.begin() + ip_offset);
    std::copy(sm.begin(), sm.end(), out.begin() + mask_offset);
    std::copy(gat.begin(), gat.end(), out.begin() + gateway_offset);
    return out;
}

// The mode is converted to a number: "$1" gives 1 and "abc" gives 0, while 7 and -1 are kept
// although they match no entry. The gateway tick needs exactly "1", so " 1" leaves it off. Octets
// stay raw text. An empty element yields empty text, but one holding a child element yields the
// default. The root's name does not matter, yet a declaration or comment before the root makes the
// whole file read as defaults, even where valid values follow.
const ReadCase read_cases[] = {
    {"mode1_selectsT", par_gen("<wMBus_Mode>1</wMBus_Mode>"), 1, false, def_ip, def_gat},
    {"mode7_keptSoNothingIsSelected", par_gen("<wMBus_Mode>7</wMBus_Mode>"), 7, false, def_ip,
     def_gat},
    {"modeMinus1_keptSoNothingIsSelected", par_gen("<wMBus_Mode>-1</wMBus_Mode>"), -1, false,
     def_ip, def_gat},
    {"modeNotANumber_selectsS", par_gen("<wMBus_Mode>abc</wMBus_Mode>"), 0, false, def_ip, def_gat},
    {"modeHex_isConverted", par_gen("<wMBus_Mode>$1</wMBus_Mode>"), 1, false, def_ip, def_gat},
    {"enGatExactly1_ticks", par_gen("<Ethernet_EN_GAT>1</Ethernet_EN_GAT>"), 0, true, def_ip,
     def_gat},
    {"enGat0_doesNotTick", par_gen("<Ethernet_EN_GAT>0</Ethernet_EN_GAT>"), 0, false, def_ip,
     def_gat},
    {"enGatWord_doesNotTick", par_gen("<Ethernet_EN_GAT>yes</Ethernet_EN_GAT>"), 0, false, def_ip,
     def_gat},
    {"enGatBlankBefore1_doesNotTick", par_gen("<Ethernet_EN_GAT> 1</Ethernet_EN_GAT>"), 0, false,
     def_ip, def_gat},
    {"octetsTakenUnconvertedAndUntrimmed",
     par_gen("<Ethernet_IP1> 10</Ethernet_IP1><Ethernet_IP2>0x0A</Ethernet_IP2>"
             "<Ethernet_IP3>abc</Ethernet_IP3><Ethernet_IP4>300 </Ethernet_IP4>"),
     0,
     false,
     {" 10", "0x0A", "abc", "300 "},
     def_gat},
    {"emptyElement_isEmptyTextNotDefault",
     par_gen("<Ethernet_IP1/><Ethernet_GAT4></Ethernet_GAT4>"),
     0,
     false,
     {"", "168", "0", "5"},
     {"192", "168", "0", ""}},
    {"elementWithMarkup_takesDefault", par_gen("<Ethernet_IP1><b>7</b></Ethernet_IP1>"), 0, false,
     def_ip, def_gat},
    {"cdataText_isRead",
     par_gen("<Ethernet_IP1><![CDATA[<7>]]></Ethernet_IP1>"),
     0,
     false,
     {"<7>", "168", "0", "5"},
     def_gat},
    {"firstOfTwoSameNamedElementsWins",
     par_gen("<Ethernet_GAT1>10</Ethernet_GAT1><Ethernet_GAT1>20</Ethernet_GAT1>"),
     0,
     false,
     def_ip,
     {"10", "168", "0", "1"}},
    {"otherOrderAndUnknownChildren_readTheSame",
     "<Settings><Ethernet_EN_GAT>1</Ethernet_EN_GAT><Port>9</Port>"
     "<Ethernet_GAT4>4</Ethernet_GAT4><Ethernet_IP4>44</Ethernet_IP4>"
     "<wMBus_Mode>1</wMBus_Mode><Ethernet_IP1>11</Ethernet_IP1></Settings>",
     1,
     true,
     {"11", "168", "0", "44"},
     {"192", "168", "0", "4"}},
    {"declarationFirst_givesDefaults",
     "<?xml version=\"1.0\"?>" + par_gen("<wMBus_Mode>1</wMBus_Mode><Ethernet_IP1>1</Ethernet_IP1>"
                                         "<Ethernet_EN_GAT>1</Ethernet_EN_GAT>"),
     0, false, def_ip, def_gat},
    {"commentFirst_givesDefaults",
     "<!--x-->" + par_gen("<wMBus_Mode>1</wMBus_Mode><Ethernet_EN_GAT>1</Ethernet_EN_GAT>"), 0,
     false, def_ip, def_gat},
    {"emptyRoot_givesDefaults", "<Par_Gen/>", 0, false, def_ip, def_gat},
};

class ReadParGen : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadParGen, DialogValuesFollowTheReadingRules)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    const auto path = (dir / "ParGen.xml").string();
    test::write_file(path, c.file);

    auto read = read_pargen_file(path);
    ASSERT_TRUE(read) << read.message();
    // The result has two layers: the outer one tells whether reading worked, the inner one whether
    // there was a file. Both must hold before the double dereference below.
    ASSERT_TRUE(read->has_value());
    const ParGenValues v = pargen_values_from(**read);
    EXPECT_EQ(v.mode_index, c.mode_index);
    EXPECT_EQ(v.gateway_enabled, c.gateway_enabled);
    // The mask is compared with the default for all rows, so a row that sets a mask octet would
    // need a new member in ReadCase.
    EXPECT_EQ(v.octets, octets_of(c.ip, def_sm, c.gat));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadParGen, testing::ValuesIn(read_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ReadParGenFile, MissingFileIsNoValueNotAnError)
{
    TempDir dir;
    auto read = read_pargen_file((dir / "ParGen.xml").string());
    ASSERT_TRUE(read) << read.message();
    // A missing file counts as success with an empty inner value, so callers have to test for it
    // separately from an error.
    EXPECT_FALSE(read->has_value());
}

TEST(ReadParGenFile, NotWellFormedGivesTheParsersMessage)
{
    TempDir dir;
    const auto path = (dir / "ParGen.xml").string();
    // The root element is never closed, which makes the text not well-formed.
    test::write_file(path, "<Par_Gen><wMBus_Mode>1</wMBus_Mode>");

    auto read = read_pargen_file(path);
    ASSERT_FALSE(read);
    // Parsing the same path directly supplies the expected message, so the parser's wording is not
    // fixed here. The test only demands that it is passed on unchanged and names the file.
    auto parsed = XmlDocument::load_file(path);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(read.message(), parsed.message());
    EXPECT_NE(read.message().find("ParGen.xml"), std::string::npos) << read.message();
}

#ifndef _WIN32 // POSIX file modes
TEST(ReadParGenFile, UnreadableFileIsAnErrorNotDefaults)
{
    TempDir dir;
    const auto path = (dir / "ParGen.xml").string();
    test::write_file(path, par_gen("<wMBus_Mode>1</wMBus_Mode>"));
    // Group and others get the search bit on the folder, so a user other than the owner can reach
    // the file and the refusal comes from the file's own mode.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
    std::filesystem::permissions(path, std::filesystem::perms::none);

    // A superuser may read a file whatever its mode bits say, so the attempt has to run without
    // those rights to be refused.
    EXPECT_TRUE(test::run_unprivileged([&] {
        auto read = read_pargen_file(path);
        return !read && read.message().find("Permission denied") != std::string::npos;
    }));
}
#endif

// Every octet text is read whole, however long, so that the dialog and the
// image see what the file holds (the file's size limit guards the rest).
TEST(ReadParGenFile, OctetTextsAreReadWhole)
{
    // The lengths probe for a cut at some buffer size. The second text has 68 zeros before "10",
    // so a short cut would lose the digits that count. In the last one 63 letters precede a
    // two-byte UTF-8 character, which a cut after 64 bytes would split in half.
    const std::vector<std::string> texts = {" 255 ", std::string(68, '0') + "10",
                                            std::string(10000, '1'),
                                            std::string(63, 'a') + "\xc3\xa9" + "zz"};
    TempDir dir;
    const std::string path = (dir / "ParGen.xml").string();
    for (const std::string& text : texts) {
        // The trace shows the length because one of the texts has 10000 characters.
        SCOPED_TRACE(text.size());
        test::write_file(path, par_gen("<Ethernet_SM3>" + text + "</Ethernet_SM3>"));
        const auto read = read_pargen_file(path);
        ASSERT_TRUE(read.ok() && read->has_value());
        EXPECT_EQ((**read)[ParGenKey::Ethernet_SM3], text);
        // The text must survive both steps, the lookup by key and the move into the dialog's
        // values. The third mask octet sits at mask_offset + 2 because offsets count from zero.
        EXPECT_EQ(pargen_values_from(**read).octets[mask_offset + 2], text);
    }
}

TEST(WriteParGen, ExactBytesOfTheDefaults)
{
    // The comparison is byte for byte, so element order, the missing declaration and both line
    // ends are part of the format. The version comment has to follow the root: ahead of it, the
    // reader would return defaults for the whole file.
    EXPECT_EQ(pargen_document(pargen_defaults()),
              "<Par_Gen><wMBus_Mode>0</wMBus_Mode>"
              "<Ethernet_IP1>192</Ethernet_IP1><Ethernet_IP2>168</Ethernet_IP2>"
              "<Ethernet_IP3>0</Ethernet_IP3><Ethernet_IP4>5</Ethernet_IP4>"
              "<Ethernet_SM1>255</Ethernet_SM1><Ethernet_SM2>255</Ethernet_SM2>"
              "<Ethernet_SM3>255</Ethernet_SM3><Ethernet_SM4>0</Ethernet_SM4>"
              "<Ethernet_GAT1>192</Ethernet_GAT1><Ethernet_GAT2>168</Ethernet_GAT2>"
              "<Ethernet_GAT3>0</Ethernet_GAT3><Ethernet_GAT4>1</Ethernet_GAT4>"
              "<Ethernet_EN_GAT>0</Ethernet_EN_GAT></Par_Gen>\n"
              "<!--SW_VERSION = 1.002-->\n");
}

TEST(WriteParGen, ModeOutsideTheListIsWrittenAsNoSelection)
{
    // Reading keeps a mode such as 7, but writing turns it into -1, so loading and saving such a
    // file changes that element. Besides 7 and -5, the list holds 2, the first value after the
    // valid 0 and 1, and -1, which stays as it is.
    for (int mode : {7, -1, 2, -5}) {
        ParGenValues v = pargen_defaults();
        v.mode_index = mode;
        EXPECT_NE(pargen_document(v).find("<wMBus_Mode>-1</wMBus_Mode>"), std::string::npos)
            << mode;
    }
    ParGenValues t = pargen_defaults();
    t.mode_index = 1;
    EXPECT_NE(pargen_document(t).find("<wMBus_Mode>1</wMBus_Mode>"), std::string::npos);
}

TEST(WriteParGen, ValuesReadBackExactly)
{
    TempDir dir;
    const auto path = (dir / "ParGen.xml").string();
    ParGenValues v;
    // The mode has to be one that is written unchanged. With 7 the file would hold -1 and the
    // comparison below would fail.
    v.mode_index = 1;
    // The octets mix blanks, hex forms, an empty text, a non-ASCII character and the characters
    // XML reserves. The last kind must be escaped on writing and restored on reading, and none of
    // them may be trimmed or converted.
    v.octets = octets_of({" 10", "0x0A", "$0A", "x0A"}, {"010", "", "255 ", "a<b&c>\"'"},
                         {"abc", "1 2", "\xC3\xA9", "-1"});
    v.gateway_enabled = true;
    ASSERT_TRUE(write_pargen_file(path, v).ok());

    auto read = read_pargen_file(path);
    ASSERT_TRUE(read) << read.message();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(pargen_values_from(**read), v);
    // The file holds exactly what pargen_document returns, with nothing added on the way to disk.
    EXPECT_EQ(test::read_file(path), pargen_document(v));
}

#ifndef _WIN32 // POSIX folder permissions
TEST(WriteParGen, FailedWriteLeavesTheOldFileIntact)
{
    TempDir dir;
    const auto folder = dir / "project";
    std::filesystem::create_directory(folder);
    const auto path = (folder / "ParGen.xml").string();
    const std::string old = par_gen("<wMBus_Mode>1</wMBus_Mode>");
    test::write_file(path, old);
    namespace fs = std::filesystem;
    // The outer folder stays searchable for other users, so the refusal arises in the inner folder
    // and not on the way to it.
    fs::permissions(dir.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // Without the write bit no entry can be created, renamed or removed in this folder. The owner
    // keeps read and search rights, which the final read of the old file needs.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                                fs::perms::others_exec);

    EXPECT_TRUE(test::run_unprivileged([&] {
        // The message must carry both the system's reason and the file name.
        const Status st = write_pargen_file(path, pargen_defaults());
        return !st.ok() && st.message().find("Permission denied") != std::string::npos &&
               st.message().find("ParGen.xml") != std::string::npos;
    }));
    EXPECT_EQ(test::read_file(path), old);
}
#endif

} // namespace
} // namespace trellan
