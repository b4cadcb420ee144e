// Tests of the string table: the built-in texts, the language file format
// with its encodings and line ends, and the order of loading with fallbacks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/paths.h"
#include "common/text.h"
#include "i18n/language.h"
#include "i18n/text_decoding.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

using test::TempDir;
using test::write_file;

// Copied by hand from the table of built-in texts and checked against it
// entry by entry; blanks at either end are deliberate.
const char* const expected_defaults[] = {
    "Begin",
    "Step 1",
    "Step 2",
    "Step 3",
    "Step 4",
    "Step 5",
    "Step 6",
    "Step 7",
    "Step 8",
    "None Configuration Opened ",
    "Use Step1 to open or create new configuration",
    "Opened Configuration of the Converter : ",
    "Information",
    "Options",
    "Close Configurator",
    "New Configuration",
    "Open Configuration",
    "Update Device",
    "Error! Project not Valid",
    "New Version Available. Click Here for more Details",
    "Set Communication",
    "wM-Bus Access",
    " ",
    " ",
    " ",
    "Create New Configuration",
    "Create New Configuration",
    "Name of the new Configuration",
    "OK",
    "Cancel",
    "Error! Name project is not valid",
    "Error! Name project is not valid because directory already exists",
    "Error! Name Project is not valid",
    "Open Configuration",
    "Open an Existing Configuration",
    "List of Available Configurations",
    "OK",
    "Cancel",
    "Software Options",
    "Software Options",
    "Language",
    "Connection Options",
    "Selected Language : ",
    "Page ",
    " / ",
    "Previous",
    "Next",
    "Enable Internet Connection",
    "Check Software Update at Start of Program",
    "Check Available Update",
    "OK",
    "Cancel",
    "New Version Available. Click Here for more Details",
    "No Update Available",
    "Do you want to change the Language from ",
    " to ",
    "?",
    "Update Firmware from Ethernet (UDP)",
    "Insert the IP Address of ",
    "Check the Connection the device",
    "Ping",
    "Cancel",
    "Next",
    "Update Device Options",
    "Firmware",
    "Read Firmware when finish",
    "Configuration",
    "Read Configuration when finish",
    "Execute update firmware",
    "Device Found!",
    "Device Not Found!",
    "Error!!! Check the Ip Address",
    "Device not found in network",
    "Set Communication",
    "Set Communication Setting",
    "OK",
    "Cancel",
    " wM-Bus ",
    "Mode",
    "Enable Filtering",
    "Received Signal Strength Indication",
    "Link Quality Indication",
    "Length",
    " Ethernet ",
    "IP ADDRESS",
    "SUBNET Mask",
    "GATEWAY",
    "Port",
    "IP Companion",
    "Collapse",
    "Expand",
    "Error Ethernet!! IP Address 1 must be between 0 and 255",
    "Error Ethernet!! IP Address 2 must be between 0 and 255",
    "Error Ethernet!! IP Address 3 must be between 0 and 255",
    "Error Ethernet!! IP Address 4 must be between 0 and 255",
    "Error Ethernet!! SUBNET Mask 1 must be between 0 and 255",
    "Error Ethernet!! SUBNET Mask 2 must be between 0 and 255",
    "Error Ethernet!! SUBNET Mask 3 must be between 0 and 255",
    "Error Ethernet!! SUBNET Mask 4 must be between 0 and 255",
    "Error Ethernet!! GATEWAY IP 1 must be between 0 and 255",
    "Error Ethernet!! GATEWAY IP 2 must be between 0 and 255",
    "Error Ethernet!! GATEWAY IP 3 must be between 0 and 255",
    "Error Ethernet!! GATEWAY IP 4 must be between 0 and 255",
    "Error Ethernet!! Port must be different to 0 or 10000 and between 1 and 65535",
    "Error Ethernet!! IP Companion 1 must be between 0 and 255",
    "Error Ethernet!! IP Companion 2 must be between 0 and 255",
    "Error Ethernet!! IP Companion 3 must be between 0 and 255",
    "Error Ethernet!! IP Companion 4 must be between 0 and 255",
    "Do you want to exit without saving changes?",
    "wM-Bus Access",
    "wM-Bus Access Definition",
    "OK",
    "Cancel",
    "Delete Row",
    "Insert Row",
    "N",
    "Manufacturer ID",
    "Address",
    "Version",
    "Device Type",
    "Key",
    "Key En",
    "Mnemonic",
    "Error row ",
    "!! Manufacturer Id must be between 0x0000 and 0xFFFF",
    "!! Address must be between 0x00000000 and 0xFFFFFFFF",
    "!! Version must be between 0x00 and 0xFF",
    "!! Device Type must be between 0x00 and 0xFF",
    "!! Key (Byte 1) must be between 0x00 and 0xFF",
    "!! Key (Byte 2) must be between 0x00 and 0xFF",
    "!! Key (Byte 3) must be between 0x00 and 0xFF",
    "!! Key (Byte 4) must be between 0x00 and 0xFF",
    "!! Key (Byte 5) must be between 0x00 and 0xFF",
    "!! Key (Byte 6) must be between 0x00 and 0xFF",
    "!! Key (Byte 7) must be between 0x00 and 0xFF",
    "!! Key (Byte 8) must be between 0x00 and 0xFF",
    "!! Key (Byte 9) must be between 0x00 and 0xFF",
    "!! Key (Byte 10) must be between 0x00 and 0xFF",
    "!! Key (Byte 11) must be between 0x00 and 0xFF",
    "!! Key (Byte 12) must be between 0x00 and 0xFF",
    "!! Key (Byte 13) must be between 0x00 and 0xFF",
    "!! Key (Byte 14) must be between 0x00 and 0xFF",
    "!! Key (Byte 15) must be between 0x00 and 0xFF",
    "!! Key (Byte 16) must be between 0x00 and 0xFF",
    "Are you sure to delete the Row number ",
    "Enable",
    "Radio Channel",
};

// The sizes are checked with ASSERT because the loop would otherwise read past the end of a short
// table. Only the listed texts are compared, so an entry added at the end needs no change here.
TEST(DefaultStrings, MatchTheBuiltInTableEntryByEntry)
{
    // The program's first 147 texts never change; later entries only add.
    ASSERT_GT(std::size_t{lang_count}, std::size(expected_defaults));
    const auto& texts = default_strings();
    ASSERT_EQ(texts.size(), std::size_t{lang_count});
    for (std::size_t i = 0; i < std::size(expected_defaults); ++i)
        EXPECT_EQ(texts[static_cast<std::size_t>(i)], expected_defaults[i]) << "entry " << i;
}

// Messages are built by joining entries, as with 54, 55 and 56 around two language names. A
// trimmed " to " would run the words together.
TEST(DefaultStrings, KeepTheBlanksThatMessagesAreJoinedWith)
{
    const auto& texts = default_strings();
    EXPECT_EQ(texts[9], "None Configuration Opened ");
    EXPECT_EQ(texts[11], "Opened Configuration of the Converter : ");
    EXPECT_EQ(texts[22], " ");
    EXPECT_EQ(texts[44], " / ");
    EXPECT_EQ(texts[55], " to ");
    EXPECT_EQ(texts[77], " wM-Bus ");
    EXPECT_EQ(texts[83], " Ethernet ");
    EXPECT_EQ(texts[146], "Radio Channel");
}

TEST(FillPlaceholders, PlaceholdersTakeTheirValuesInOnePass)
{
    struct Case {
        const char* text;
        std::vector<std::string> values;
        const char* expected;
    };
    // In the third row a second pass would turn the inserted %2 into x and give "x and x". A
    // placeholder without a value stays as written, and so does a percent sign with no digit after
    // it, in the middle or at the end.
    const Case cases[] = {
        {"Folder %1.", {"C:\\Prog"}, "Folder C:\\Prog."},
        // A translation may put the values in another order.
        {"%2 then %1", {"a", "b"}, "b then a"},
        // A value that looks like a placeholder is not expanded again.
        {"%1 and %2", {"%2", "x"}, "%2 and x"},
        {"%2 has no value, 100% stays", {"a"}, "%2 has no value, 100% stays"},
        {"trailing %", {"a"}, "trailing %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fill_placeholders(c.text, c.values), c.expected) << c.text;
}

TEST(DefaultStrings, SetDefaultLangReplacesAnOversizedOrEditedTable)
{
    AppContext ctx;
    // If the defaults were only written over the front of the table, stale entries beyond
    // lang_count would survive; comparing count and contents rules that out.
    ctx.Lang_Strings.assign(200, "stale");
    Set_Default_Lang(ctx);
    EXPECT_EQ(ctx.Lang_Count(), lang_count);
    EXPECT_EQ(ctx.Lang_Strings, default_strings());
}

// The table after loading: the defaults with `changes` applied.
std::vector<std::string> defaults_with(const std::map<int, std::string>& changes)
{
    // Starting from a full copy lets the tests compare whole tables, so a write to an entry the
    // case does not name fails too. The indexes are not checked and must lie within the table.
    std::vector<std::string> table = default_strings();
    for (const auto& [index, text] : changes)
        table[static_cast<std::size_t>(index)] = text;
    return table;
}

// ---------------------------------------------------------------------------
// One row per rule of the line format. Every file is UTF-8 without a mark.

struct FormatCase {
    // Also becomes the last part of the test's name, so it must be unique within the suite and
    // hold only letters, digits and underscores.
    const char* name;
    std::string file;
    std::map<int, std::string> changes;
    int ignored; // lines that began with STR but were dropped
    // Needed when two lines set the same entry: laterLineWins stores 2 lines but changes 1 entry.
    int applied = -1; // lines stored; -1: one per changed entry
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class LangFileFormat : public testing::TestWithParam<FormatCase> {};

// Each row gets its own folder and a fresh default table, so no row sees what another one loaded.
TEST_P(LangFileFormat, SetsExactlyTheEntriesTheRulesAllow)
{
    const FormatCase& c = GetParam();
    TempDir dir;
    write_file(dir / "Test.lng", c.file);
    AppContext ctx;
    Set_Default_Lang(ctx);

    // After the equals sign the rows expect "/#/" and all behind it to be cut first, then outer
    // blanks, and only then the pilcrows to be taken as text limits. "¶Open ¶ /#/ x" thus becomes
    // "¶Open ¶" and then "Open " with its blank kept. Text that ends up empty leaves the entry
    // alone, except between two pilcrows, which empty it on purpose.
    const LangFileReport report = Load_Lang_File(ctx, dir / "Test.lng");

    // Dropped lines are no failure of the load: the status stays good and the counters tell of
    // them.
    EXPECT_TRUE(report.status.ok());
    EXPECT_EQ(ctx.Lang_Strings, defaults_with(c.changes));
    EXPECT_EQ(report.applied, c.applied >= 0 ? c.applied : static_cast<int>(c.changes.size()));
    EXPECT_EQ(report.ignored, c.ignored);
    // The list of line numbers must have as many items as the counter says.
    EXPECT_EQ(report.ignored_lines.size(), static_cast<std::size_t>(c.ignored));
}

// The index lies between STR and the one character before the equals sign, whatever that character
// is. In "STR12=Open" the 2 is taken as that separator, so entry 1 is set; "STR12 = Open" has a
// blank there and sets entry 12. In "STR5=Open" the equals sign is the fifth character, too early,
// and the line is dropped. Positions count characters, not bytes: were the two bytes of é counted
// apart, its first byte would end up in the index. "$C" is hexadecimal for 12. Lines not beginning
// with STR are passed over uncounted.
INSTANTIATE_TEST_SUITE_P(
    Rules, LangFileFormat,
    testing::Values(
        FormatCase{"charBeforeEqualsIsSeparator_STR12_setsEntry1", "STR12=Open", {{1, "Open"}}, 0},
        FormatCase{"equalsWithinFirstFive_setsNothing", "STR5=Open", {}, 1},
        FormatCase{"blanksAroundIndex_accepted", "STR 12 = Open", {{12, "Open"}}, 0},
        FormatCase{"usualSpacing_accepted", "STR12 = Open", {{12, "Open"}}, 0},
        FormatCase{"anySeparatorChar_accepted", "STR12_=Open", {{12, "Open"}}, 0},
        FormatCase{"separatorCountsAsOneCharNotTwoBytes", "STR12\xC3\xA9=Open", {{12, "Open"}}, 0},
        FormatCase{"noBreakSpaceSeparator_countsAsOneChar", "STR1\xC2\xA0=Open", {{1, "Open"}}, 0},
        FormatCase{"lowerCaseStr_notAnEntryLine", "str12 = Open", {}, 0},
        FormatCase{"leadingTabsAndBlanks_trimmedAway", " \t STR12 = Open\t ", {{12, "Open"}}, 0},
        FormatCase{"laterLineWins", "STR12 = First\nSTR12 = Second", {{12, "Second"}}, 0, 2},
        FormatCase{"lastIndex_accepted",
                   "STR" + std::to_string(lang_count - 1) + " = Channel",
                   {{lang_count - 1, "Channel"}},
                   0},
        FormatCase{"indexPastTable_outOfRange", "STR" + std::to_string(lang_count) + " = X", {}, 1},
        FormatCase{"hugeIndex_outOfRange", "STR99999999999 = X", {}, 1},
        FormatCase{"negativeIndex_ignored", "STR-1 = X", {}, 1},
        FormatCase{"nonNumericIndex_ignored", "STRab = X", {}, 1},
        FormatCase{"noEquals_ignored", "STR12 Open", {}, 1},
        FormatCase{"hexIndex_convertedLikeEveryNumber", "STR$C = Open", {{12, "Open"}}, 0},
        FormatCase{"furtherEqualsBelongToText", "STR12 = a=b", {{12, "a=b"}}, 0},
        FormatCase{"commentCutAndTrimmed", "STR12 = Open /#/ button caption", {{12, "Open"}}, 0},
        FormatCase{"onlyComment_leavesEntry", "STR12 = /#/ note", {}, 1},
        FormatCase{"emptyText_leavesEntry", "STR12 =", {}, 1},
        FormatCase{"blankText_leavesEntry", "STR12 =  \t ", {}, 1},
        FormatCase{"twoPilcrows_emptyTheEntry", "STR22 = \xC2\xB6\xC2\xB6", {{22, ""}}, 0},
        FormatCase{"pilcrowsKeepBlanks", "STR55 = \xC2\xB6 to \xC2\xB6", {{55, " to "}}, 0},
        FormatCase{
            "openingPilcrowOnly_keepsLeadingBlank", "STR43 = \xC2\xB6 Page", {{43, " Page"}}, 0},
        FormatCase{"textAfterClosingPilcrow_dropped",
                   "STR12 = \xC2\xB6Open\xC2\xB6 rest",
                   {{12, "Open"}},
                   0},
        FormatCase{"midTextPilcrow_cutsThere",
                   "STR12 = Op\xC2\xB6"
                   "en",
                   {{12, "Op"}},
                   0},
        FormatCase{
            "commentCutBeforePilcrows", "STR12 = \xC2\xB6Open \xC2\xB6 /#/ x", {{12, "Open "}}, 0},
        FormatCase{"headingsCommentsBlankLines_notCounted",
                   "; heading\n# comment\n\n   \nSTR12 = Open\nSome text = 3",
                   {{12, "Open"}},
                   0},
        FormatCase{"badLineDoesNotStopLaterLines",
                   "STR999 = X\nSTR12 = Open\nSTRx = Y\nSTR13 = Shut",
                   {{12, "Open"}, {13, "Shut"}},
                   2},
        FormatCase{"emptyFile_changesNothing", "", {}, 0}),
    [](const testing::TestParamInfo<FormatCase>& row) { return std::string(row.param.name); });

TEST(LangFileReport, ListsTheLineNumbersOfDroppedEntryLines)
{
    TempDir dir;
    write_file(dir / "Test.lng", "; head\r\nSTR1 = A\r\nSTR500 = B\r\n\r\nSTR2 =\r\nSTR3 = C");
    AppContext ctx;
    Set_Default_Lang(ctx);
    const LangFileReport report = Load_Lang_File(ctx, dir / "Test.lng");
    EXPECT_EQ(report.applied, 2);
    // Line numbers start at 1, blank lines are counted and CR LF is one line end. Counted as two,
    // it would move the first dropped line from 3 to 5.
    EXPECT_EQ(report.ignored_lines, (std::vector<int>{3, 5}));
}

TEST(LangFile, EntriesTheFileDoesNotSetKeepTheirPresentText)
{
    TempDir dir;
    write_file(dir / "Test.lng", "STR12 = Apri\n");
    AppContext ctx;
    Set_Default_Lang(ctx);
    // Load_Lang_File only lays a file over the present table and does not restore defaults.
    // Load_Language does that before it loads, as the switching test further down shows.
    ctx.Lang_Strings[13] = "from an earlier file";
    ASSERT_TRUE(Load_Lang_File(ctx, dir / "Test.lng").status.ok());
    EXPECT_EQ(ctx.Lang_Strings, defaults_with({{12, "Apri"}, {13, "from an earlier file"}}));
}

// ---------------------------------------------------------------------------
// Encodings and line ends.

std::string utf16(std::u32string_view text, bool big_endian)
{
    // The function writes the byte-order mark itself, so callers pass text without one; otherwise
    // a second U+FEFF would stand before the first line.
    std::string out;
    const auto put = [&](char16_t u) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        // The same two bytes in either order are all that tells the two encodings apart, the mark
        // included: FE FF or FF FE.
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    };
    put(0xFEFF);
    for (char32_t c : text) {
        // Characters beyond the BMP take two units. For U+1F600 the rest after subtracting 0x10000
        // is 0xF600: its upper ten bits 0x3D give D83D, its lower ten bits 0x200 give DE00.
        if (c >= 0x10000) {
            put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<char16_t>(c));
        }
    }
    return out;
}

struct EncodingCase {
    const char* name;
    // Written to disk unchanged, so a row fixes the mark, the encoding and the line ends byte by
    // byte.
    std::string bytes;
    std::map<int, std::string> changes;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.name;
}

// A suite of its own because its rows must decode without loss, whereas LangFileFormat also has
// rows with dropped lines.
class LangFileEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(LangFileEncoding, DecodesEveryLine)
{
    const EncodingCase& c = GetParam();
    TempDir dir;
    write_file(dir / "Test.lng", c.bytes);
    AppContext ctx;
    Set_Default_Lang(ctx);

    const LangFileReport report = Load_Lang_File(ctx, dir / "Test.lng");

    EXPECT_TRUE(report.status.ok()) << report.status.message();
    // The table holds UTF-8 whatever the file was in, so rows in different encodings can share one
    // set of expected texts.
    EXPECT_EQ(ctx.Lang_Strings, defaults_with(c.changes));
    // Headings and empty lines are not counted, so anything but zero means an entry line was
    // garbled or split wrongly.
    EXPECT_EQ(report.ignored, 0);
}

// Ü, é, ¶ and a character outside the BMP, so that every decoder must produce
// more than ASCII and surrogate pairs get joined.
const std::u32string sample =
    U"\uFEFF; Deutsch\r\nSTR12 = \u00DCber\r\nSTR55 = \u00B6 \u00E0 \u00B6\r\n"
    U"STR13 = Option \U0001F600\r\n";
// The literal is split after \x9C because b and e are hex digits and would be read as part of the
// escape.
const std::map<int, std::string> sample_changes = {{12, "\xC3\x9C"
                                                        "ber"},
                                                   {55, " \xC3\xA0 "},
                                                   {13, "Option \xF0\x9F\x98\x80"}};

// Replaces CR LF pairs only; a CR or LF standing alone is copied as it is. This lets one sample
// text serve for every kind of line end.
std::u32string with_line_ends(std::u32string text, std::u32string_view end)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound is tested before the next character is read, so a CR at the very end is copied
        // like any other character.
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') {
            out += end;
            // Steps over the LF of the pair; the loop's own increment has only passed the CR.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string utf8_without_mark(std::u32string_view text)
{
    // Drops the first character without looking at it, so the text must begin with U+FEFF, as the
    // sample does.
    return to_utf8(text.substr(1));
}

// utf16 gets the sample without its first character because it adds the mark itself, while
// utf8WithMark keeps it. In the mixed row "\r\r" and "\n\r\n" are each two line ends with an empty
// line between them, so all three entries are still found. In the Windows-1252 row 0xE9 is
// followed by a blank, which UTF-8 does not allow, and that is what rules UTF-8 out. A file that
// is nothing but a mark is a valid empty file.
INSTANTIATE_TEST_SUITE_P(
    Files, LangFileEncoding,
    testing::Values(EncodingCase{"utf16LittleEndianWithMark_crlf", utf16(sample.substr(1), false),
                                 sample_changes},
                    EncodingCase{"utf16BigEndianWithMark_lf",
                                 utf16(with_line_ends(sample.substr(1), U"\n"), true),
                                 sample_changes},
                    EncodingCase{"utf8WithMark_crlf", to_utf8(sample), sample_changes},
                    EncodingCase{"utf8WithoutMark_lf",
                                 utf8_without_mark(with_line_ends(sample, U"\n")), sample_changes},
                    EncodingCase{"crOnlyLineEnds", utf8_without_mark(with_line_ends(sample, U"\r")),
                                 sample_changes},
                    EncodingCase{"mixedLineEnds_blankLinesBetween",
                                 "STR1 = A\r\rSTR2 = B\n\r\nSTR3 = C\r",
                                 {{1, "A"}, {2, "B"}, {3, "C"}}},
                    // 0xB6 pilcrow, 0xE9 é, 0x80 euro sign, 0x9F Y with diaeresis: not UTF-8, so
                    // Windows-1252 with its full upper half.
                    EncodingCase{"windows1252_pilcrowAndHighHalf",
                                 "STR55 = \xB6 \xE0 \xB6\r\nSTR12 = Caf\xE9 \x80 \x9F\r\n",
                                 {{55, " \xC3\xA0 "}, {12, "Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8"}}},
                    EncodingCase{"markOnly_emptyFile", "\xFF\xFE", {}}),
    [](const testing::TestParamInfo<EncodingCase>& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// Files that cannot be read or decoded to the end.

struct FaultCase {
    const char* name;
    std::string bytes;
    std::map<int, std::string> changes; // what was decoded before the fault
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

// Kept apart from LangFileEncoding because here the status must be bad although part of the file
// may have been applied.
class LangFileFault : public testing::TestWithParam<FaultCase> {};

TEST_P(LangFileFault, AppliesOnlyWholeLinesBeforeTheFault)
{
    const FaultCase& c = GetParam();
    TempDir dir;
    write_file(dir / "Test.lng", c.bytes);
    AppContext ctx;
    Set_Default_Lang(ctx);

    const LangFileReport report = Load_Lang_File(ctx, dir / "Test.lng");

    // The fault is reported even when every complete line was stored, as in the first row, where
    // only a stray byte follows the last line end.
    EXPECT_FALSE(report.status.ok());
    // A line counts as whole only if its line end was decoded before the fault. The comparison
    // with the full table also shows that nothing after the fault was taken up.
    EXPECT_EQ(ctx.Lang_Strings, defaults_with(c.changes));
}

// Broken UTF-16 is made by joining pieces: substr(2) removes the mark that utf16 puts before the
// second piece, and the explicit length 2 keeps the zero byte of the surrogate, which would
// otherwise end the string. In the high surrogate row "STR2 = B" decodes, but the fault comes
// before its line end, so only entry 1 is set. In the last row the mark settles the encoding, so
// the bad byte is a fault and not a reason to try Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Files, LangFileFault,
    testing::Values(FaultCase{"utf16OddTrailingByte_afterLineEnd",
                              utf16(U"STR1 = A\r\nSTR2 = B\r\n", false) + "x",
                              {{1, "A"}, {2, "B"}}},
                    // The unterminated last line may have been cut short: a half text never
                    // reaches the table.
                    FaultCase{"utf16OddTrailingByte_dropsCutLine",
                              utf16(U"STR1 = A\r\nSTR2 = Bx", true) + "y",
                              {{1, "A"}}},
                    FaultCase{"utf16LoneHighSurrogate_stopsThere",
                              utf16(U"STR1 = A\nSTR2 = B", false) + std::string("\x00\xD8", 2) +
                                  utf16(U"C\nSTR3 = C\n", false).substr(2),
                              {{1, "A"}}},
                    FaultCase{"utf16LoneLowSurrogate_stopsThere",
                              utf16(U"STR1 = A\n", true) + std::string("\xDC\x00", 2) +
                                  utf16(U"\nSTR3 = C\n", true).substr(2),
                              {{1, "A"}}},
                    FaultCase{"utf8WithMarkMalformed_stopsThere",
                              "\xEF\xBB\xBFSTR1 = A\nSTR2 = B\xFF\nSTR3 = C\n",
                              {{1, "A"}}}),
    [](const testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.name); });

TEST(LangFileFault, MissingFileOrFolderLeavesTheTable)
{
    TempDir dir;
    // A folder named like a language file: the path exists, yet there is no text to read.
    std::filesystem::create_directory(dir / "Folder.lng");
    for (const char* name : {"Missing.lng", "Folder.lng"}) {
        // A new context for each name, so the second check does not rest on what the first load
        // left.
        AppContext ctx;
        Set_Default_Lang(ctx);
        const LangFileReport report = Load_Lang_File(ctx, dir / name);
        EXPECT_FALSE(report.status.ok()) << name;
        EXPECT_EQ(ctx.Lang_Strings, default_strings()) << name;
    }
}

TEST(LangFileFault, OversizedFileIsRefusedWhole)
{
    TempDir dir;
    std::string bytes = "STR12 = Open\n";
    // One byte over the limit. The padding is blanks after a valid entry line, so size is the only
    // thing wrong with the file.
    bytes.resize(max_lang_file_size + 1, ' ');
    write_file(dir / "Huge.lng", bytes);
    AppContext ctx;
    Set_Default_Lang(ctx);
    const LangFileReport report = Load_Lang_File(ctx, dir / "Huge.lng");
    EXPECT_FALSE(report.status.ok());
    // The first line alone would have set entry 12. Zero shows that the file is refused as a whole
    // and not read up to the limit.
    EXPECT_EQ(report.applied, 0);
    EXPECT_EQ(ctx.Lang_Strings, default_strings());
}

TEST(LangFileFault, TableNeverLoadedTakesNoEntries)
{
    TempDir dir;
    write_file(dir / "Test.lng", "STR0 = Start\n");
    AppContext ctx; // no defaults: the table is empty
    // Loading does not make the table grow: with no entries, even index 0 is out of range.
    // Set_Default_Lang therefore has to come first.
    const LangFileReport report = Load_Lang_File(ctx, dir / "Test.lng");
    EXPECT_EQ(report.applied, 0);
    EXPECT_TRUE(ctx.Lang_Strings.empty());
}

// ---------------------------------------------------------------------------
// Load_Language: defaults first, then the chosen file, then English.

class LoadLanguage : public testing::Test {
protected:
    // Both members exist by the time this body runs, so each test starts with an empty language
    // folder and a table without defaults.
    LoadLanguage() { ctx.Dir_Language = dir.path().string(); }

    // Names are UTF-8 and relative to the temporary folder, even after a test has pointed
    // Dir_Language elsewhere. They go through path_from_utf8 because Windows does not read narrow
    // path strings as UTF-8 by default.
    void add(const std::string& file_name, const std::string& text)
    {
        write_file(dir.path() / path_from_utf8(file_name), text);
    }

    TempDir dir;
    AppContext ctx;
};

TEST_F(LoadLanguage, ChosenFileIsLoadedOverTheDefaults)
{
    add("Italiano.lng", "STR12 = Informazioni\n");
    // Sets a different entry from the Italian file, so reading English as well would show in the
    // comparison below.
    add("English.lng", "STR13 = Not this one\n");
    ctx.Lang_Name = "Italiano";
    Load_Language(ctx);
    EXPECT_EQ(ctx.Lang_Name, "Italiano");
    EXPECT_EQ(ctx.Lang_Count(), lang_count);
    EXPECT_EQ(ctx.Lang_Strings, defaults_with({{12, "Informazioni"}}));
}

TEST_F(LoadLanguage, MissingFileFallsBackToEnglishFile)
{
    add("English.lng", "STR12 = Info\n");
    ctx.Lang_Name = "Klingon";
    Load_Language(ctx);
    // The name is changed to the language really loaded, so it does not go on naming a file that
    // was not found.
    EXPECT_EQ(ctx.Lang_Name, "English");
    EXPECT_EQ(ctx.Lang_Strings, defaults_with({{12, "Info"}}));
}

TEST_F(LoadLanguage, NoFileAtAllKeepsDefaultsAndNamesEnglish)
{
    ctx.Lang_Name = "Klingon";
    // A short leftover table. Defaults must replace it even though no file is found, or most
    // indexes would lie past its end.
    ctx.Lang_Strings.assign(3, "stale");
    Load_Language(ctx);
    EXPECT_EQ(ctx.Lang_Name, "English");
    EXPECT_EQ(ctx.Lang_Strings, default_strings());
    EXPECT_EQ(ctx.Lang_Count(), lang_count);
}

TEST_F(LoadLanguage, NameDifferingOnlyInCaseFindsTheFileAndKeepsItsSpelling)
{
    // The literal is split because the a after \xA7 is a hex digit and would be taken into the
    // escape.
    add("Fran\xC3\xA7"
        "ais.lng",
        "STR12 = Informations\n");
    add("english.lng", "STR12 = Info\n");
    // The capital Ç is C3 87 and the small ç in the file name is C3 A7, so folding only ASCII
    // letters would not find the file.
    ctx.Lang_Name = "FRAN\xC3\x87"
                    "AIS";
    Load_Language(ctx);
    // The name stays as it was set; it is not changed to the spelling of the file that was found.
    EXPECT_EQ(ctx.Lang_Name, "FRAN\xC3\x87"
                             "AIS");
    EXPECT_EQ(ctx.Lang_Strings[12], "Informations");

    // The fallback is matched without regard to case as well: english.lng is loaded, but the name
    // becomes "English".
    ctx.Lang_Name = "Missing";
    Load_Language(ctx);
    EXPECT_EQ(ctx.Lang_Name, "English");
    EXPECT_EQ(ctx.Lang_Strings[12], "Info");
}

#ifndef _WIN32 // names that differ only in case are one file on Windows
TEST_F(LoadLanguage, ExactNameWinsOverCaseInsensitiveMatches)
{
    // Folder listings have no fixed order, so a search taking the first match regardless of case
    // could pick one of the wrong files. The exact name has to be preferred.
    add("DEUTSCH.lng", "STR12 = wrong\n");
    add("Deutsch.lng", "STR12 = Information\n");
    add("deutsch.lng", "STR12 = wrong too\n");
    ctx.Lang_Name = "Deutsch";
    Load_Language(ctx);
    EXPECT_EQ(ctx.Lang_Strings[12], "Information");
}
#endif

TEST_F(LoadLanguage, SwitchingShowsDefaultsForEntriesTheNewFileLacks)
{
    add("Italiano.lng", "STR12 = Informazioni\nSTR13 = Opzioni\n");
    add("Deutsch.lng", "STR13 = Optionen\n");
    ctx.Lang_Name = "Italiano";
    Load_Language(ctx);
    ctx.Lang_Name = "Deutsch";
    Load_Language(ctx);
    // Entry 12 is back at its default and not left in Italian, because the table is reset before
    // the second file is applied.
    EXPECT_EQ(ctx.Lang_Strings, defaults_with({{13, "Optionen"}}));
}

TEST_F(LoadLanguage, NameThatLeavesTheFolderIsNotFollowed)
{
    std::filesystem::create_directory(dir / "LANGUAGE");
    // The language folder is now one level down, so Secret.lng lies just outside it and
    // "../Secret" would reach it.
    ctx.Dir_Language = (dir / "LANGUAGE").string();
    add("Secret.lng", "STR12 = outside\n");
    add("LANGUAGE/English.lng", "STR12 = Info\n");
    // A folder with a matching name and ending, which must not be taken for the chosen file.
    std::filesystem::create_directory(dir / "LANGUAGE" / "Folder.lng");
    // "C:Secret" names Secret.lng in the current folder of drive C on
    // Windows: here the folder that holds it.
    const std::filesystem::path before = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back at the end. The checks in
    // the loop are EXPECT, which carry on after a failure, so that line is still reached.
    std::filesystem::current_path(dir.path());
    for (const char* name : {"../Secret", "..", "", "Folder", "C:Secret"}) {
        ctx.Lang_Name = name;
        Load_Language(ctx);
        EXPECT_EQ(ctx.Lang_Name, "English") << name;
        // "outside" here would mean the name had been followed. The fallback inside the folder
        // must work for each of these names, the empty one included.
        EXPECT_EQ(ctx.Lang_Strings[12], "Info") << name;
    }
    std::filesystem::current_path(before);
}

} // namespace
} // namespace trellan

namespace trellan {
namespace {

// As UTF-8, a text is never cut short: what does not decode stays in place
// as bytes that are not UTF-8, so the line it stood on can still be named.
TEST(TextFileAsUtf8, KeepsWhatDoesNotDecodeWhereItStood)
{
    struct Case {
        const char* why;
        std::string bytes;
        std::string utf8;
    };
    // Explicit lengths are needed because the UTF-16 bytes contain zeros. 3D D8 00 DE is the pair
    // D83D DE00, which joins to U+1F600. A lone D800 is written as ED A0 80, three bytes that are
    // not valid UTF-8, and decoding goes on with the next line. An odd last byte becomes a single
    // FF. A mark at the start does not appear in the result.
    const Case cases[] = {
        {"UTF-8 with a mark, a bad byte kept",
         "\xEF\xBB\xBF"
         "a\xFF\nb\n",
         "a\xFF\nb\n"},
        {"UTF-8 without a mark", "K\xC3\xB6ln\n", "K\xC3\xB6ln\n"},
        {"not UTF-8, no mark: Windows-1252", "K\xF6ln \x80\n", "K\xC3\xB6ln \xE2\x82\xAC\n"},
        {"UTF-16 little-endian, a pair",
         std::string("\xFF\xFE"
                     "a\0=\xD8\x00\xDE",
                     8),
         "a\xF0\x9F\x98\x80"},
        {"UTF-16, a lone surrogate and what follows",
         std::string("\xFF\xFE"
                     "a\0\x00\xD8\n\0b\0",
                     10),
         "a\xED\xA0\x80\nb"},
        {"UTF-16 big-endian, an odd last byte", std::string("\xFE\xFF\0a\0", 5), "a\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Unlike Load_Lang_File, which stops at the first fault in such files, this conversion
        // reports no error: the bad bytes in the result are the only sign.
        EXPECT_EQ(text_file_as_utf8(c.bytes), c.utf8);
    }
}

} // namespace
} // namespace trellan
