// The configuration image, built from real ParGen.xml files and written to a
// real bin folder.
#include <gtest/gtest.h>

#include <chrono>

#include <map>
#include <optional>

#include "comm/pargen_file.h"
#include "common/atomic_file.h"
#include "common/xml_doc.h"
#include "image/bin_image.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

using test::TempDir;
using ByteMap = std::map<std::size_t, std::uint8_t>;

// Offsets missing from the map stay 0, because the image is value-initialised before the listed
// bytes are set. An expectation therefore has to list each non-zero byte, and comparing whole
// images also checks the gaps.
BinImage image_with(const ByteMap& bytes)
{
    BinImage img{};
    for (const auto& [offset, value] : bytes)
        img[offset] = value;
    return img;
}

// Every non-zero byte of the image for mode 0, 192.168.0.5, 255.255.255.0 and
// the gateway 192.168.0.1 enabled, as the device maker documents it.
const ByteMap published_mode0_gateway = {
    {0, 0x90}, {1, 0xD0},   {2, 0x03},   {4, 0x90},    {5, 0xD0},    {6, 0x03},  {8, 0x80},
    {9, 0x25}, {40, 192},   {41, 168},   {43, 5},      {44, 255},    {45, 255},  {46, 255},
    {48, 192}, {49, 168},   {51, 1},     {52, 0x10},   {53, 0x27},   {56, 0xF6}, {57, 0x01},
    {59, 1},   {60, 0x80},  {61, 0x25},  {72, 192},    {73, 168},    {75, 10},   {505, 0x4B},
    {528, 1},  {534, 8},    {568, 3},    {570, 30},    {584, 3},     {585, 5},   {586, 5},
    {592, 1},  {597, 0x7C}, {598, 0x06}, {2044, 0x89}, {2045, 0x0D},
};

// A change to 0 erases the entry instead of storing it, so the result again holds non-zero bytes
// only. With {568, 0} in `changes`, the 3 at offset 568 of the base disappears and image_with
// leaves that byte 0. `base` is taken by value, so the shared table stays as it is.
ByteMap with(ByteMap base, const ByteMap& changes)
{
    for (const auto& [offset, value] : changes) {
        if (value == 0)
            base.erase(offset);
        else
            base[offset] = value;
    }
    return base;
}

// `a` with the entries of `b` added, zeros kept (for use as changes).
ByteMap plus(ByteMap a, const ByteMap& b)
{
    // Assignment rather than insert lets `b` win where both maps hold an offset. A zero has to
    // survive here, since with() needs to see it to erase the base entry.
    for (const auto& [offset, value] : b)
        a[offset] = value;
    return a;
}

const ByteMap gateway_off = {{48, 255}, {49, 255}, {50, 255}, {51, 255}};

// Reads the four checksum bytes lowest first: 0x89, 0x0D, 0, 0 gives 0x0D89, which is 3465.
std::uint32_t stored_checksum(const BinImage& img)
{
    std::uint32_t v = 0;
    for (std::size_t b = 0; b < 4; ++b)
        v |= static_cast<std::uint32_t>(img[bin_checksum_offset + b]) << (8 * b);
    return v;
}

// Plain sum of each byte in front of the checksum field, which is what that field must hold. The
// checksum bytes themselves are left out, otherwise the sum would depend on its own result.
std::uint32_t sum_before_checksum(const BinImage& img)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bin_checksum_offset; ++i)
        sum += img[i];
    return sum;
}

// The length is passed explicitly because the image is full of zero bytes, and a string built from
// the pointer alone would end at the first one.
std::string bytes_of(const BinImage& img)
{
    return std::string(reinterpret_cast<const char*>(img.data()), img.size());
}

// A configuration folder with its bin folder, as a new configuration has.
struct Project {
    TempDir dir;
    // Creates the bin folder but no ParGen.xml. A test that wants settings writes that file
    // itself; without it, Create_Bin is exercised on a missing file.
    Project() { std::filesystem::create_directory(dir / "bin"); }
    std::string proj_dir() const { return dir.path().string(); }
    std::string pargen() const { return (dir / "ParGen.xml").string(); }
    std::filesystem::path bank() const { return dir / "bin" / "bank.bin"; }
};

struct PublishedCase {
    const char* name;
    std::optional<ParGenValues> settings; // written by the dialog's writer; none: no file
    ByteMap nonzero;
    // The same number that the last bytes of `nonzero` encode, given a second time in decimal so
    // that a typing error in the byte table shows up as such.
    std::uint32_t checksum;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const PublishedCase& c, std::ostream* os)
{
    *os << c.name;
}

// Just the mode and the gateway switch differ from pargen_defaults(), so the addresses expected in
// the published images come from those defaults.
ParGenValues dialog_values(int mode, bool gateway)
{
    ParGenValues v = pargen_defaults();
    v.mode_index = mode;
    v.gateway_enabled = gateway;
    return v;
}

const PublishedCase published_cases[] = {
    {"noParGen_defaultImage", std::nullopt,
     with(published_mode0_gateway, plus(gateway_off, {{568, 0}, {2044, 0x19}, {2045, 0x10}})),
     4121},
    {"modeSWithGateway", dialog_values(0, true), published_mode0_gateway, 3465},
    {"modeTWithoutGateway", dialog_values(1, false),
     with(published_mode0_gateway, plus(gateway_off, {{568, 7}, {2044, 0x20}, {2045, 0x10}})),
     4128},
};

class PublishedImage : public testing::TestWithParam<PublishedCase> {};

TEST_P(PublishedImage, BankBinMatchesByteForByte)
{
    const PublishedCase& c = GetParam();
    Project p;
    // Without settings no file is written, and Create_Bin must still succeed and give the default
    // image.
    if (c.settings) {
        ASSERT_TRUE(write_pargen_file(p.pargen(), *c.settings).ok());
    }

    BinImageBuilder builder;
    ASSERT_TRUE(builder.Create_Bin(p.pargen()).ok());
    ASSERT_TRUE(builder.Save_Bin(p.proj_dir()).ok());

    const BinImage expected = image_with(c.nonzero);
    // Checks the table against itself first, so a wrong expectation is not mistaken for a wrong
    // builder.
    EXPECT_EQ(stored_checksum(expected), c.checksum) << "the expectation itself is off";
    EXPECT_EQ(builder.image(), expected);
    // Compares the file as well as the image in memory, so a save that cuts or alters bytes is
    // noticed.
    EXPECT_EQ(test::read_file(p.bank()), bytes_of(expected));
}

// The case name becomes part of the test name, so it must be unique within the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PublishedImage, testing::ValuesIn(published_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// A ParGen.xml with a gateway that differs from every fallback, changed by
// `overrides` (no value: the element is left out). Texts go in unescaped, so
// a row can put markup into an element.
std::string pargen_with(const std::map<std::string, std::optional<std::string>>& overrides)
{
    std::map<std::string, std::optional<std::string>> values = {
        {"wMBus_Mode", "0"},     {"Ethernet_IP1", "192"},  {"Ethernet_IP2", "168"},
        {"Ethernet_IP3", "0"},   {"Ethernet_IP4", "5"},    {"Ethernet_SM1", "255"},
        {"Ethernet_SM2", "255"}, {"Ethernet_SM3", "255"},  {"Ethernet_SM4", "0"},
        {"Ethernet_GAT1", "10"}, {"Ethernet_GAT2", "20"},  {"Ethernet_GAT3", "30"},
        {"Ethernet_GAT4", "40"}, {"Ethernet_EN_GAT", "1"},
    };
    for (const auto& [name, text] : overrides)
        values[name] = text;
    std::string xml = "<Par_Gen>";
    // Elements come out in the order of pargen_names, not in map order. An override whose name is
    // not in that list is silently dropped, so a misspelt name in a row would test the unchanged
    // file.
    for (std::string_view name : pargen_names) {
        const auto& text = values[std::string(name)];
        if (text) {
            // Appended piece by piece: "<" + std::string(...) trips a false
            // -Wrestrict in GCC 12's string.
            xml.append("<").append(name).append(">").append(*text);
            xml.append("</").append(name).append(">");
        }
    }
    return xml + "</Par_Gen>";
}

// Unlike the published images, a 0 in `expected` is a real check: {47, 0} demands that the byte is
// 0, while an offset left out is not looked at.
struct EdgeCase {
    const char* name;
    std::string file;
    ByteMap expected; // only these offsets are checked
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

const ByteMap gateway_as_read = {{48, 10}, {49, 20}, {50, 30}, {51, 40}};
const ByteMap all_fallbacks = {{568, 3},  {40, 192}, {41, 168}, {42, 0}, {43, 5},
                               {44, 255}, {45, 255}, {46, 255}, {47, 0}, {48, 255},
                               {49, 255}, {50, 255}, {51, 255}};

// Address numbers keep their low byte: 300 is 256 + 44 and gives 44, -1 gives 255. Modes are
// mapped before any cut: 256 gives the code 1 of an unknown mode, whereas cut to 0 first it would
// give 3. "010" is decimal 10, not octal 8. In the row of long texts, a reader stopping after 64
// characters would get 0 and the fallback 5 instead of 10 and 7. The gateway goes off for a
// missing element, for exactly "0" and for markup inside it; other texts, even " 0", keep it on.
const EdgeCase edge_cases[] = {
    {"noEnGatElement_gatewayOff", pargen_with({{"Ethernet_EN_GAT", std::nullopt}}), gateway_off},
    {"enGat0_gatewayOff", pargen_with({{"Ethernet_EN_GAT", "0"}}), gateway_off},
    {"enGatWithMarkup_gatewayOff", pargen_with({{"Ethernet_EN_GAT", "<b>1</b>"}}), gateway_off},
    {"enGatEmpty_keepsGateway", pargen_with({{"Ethernet_EN_GAT", ""}}), gateway_as_read},
    {"enGatWord_keepsGateway", pargen_with({{"Ethernet_EN_GAT", "no"}}), gateway_as_read},
    {"enGatBlankBefore0_keepsGateway", pargen_with({{"Ethernet_EN_GAT", " 0"}}), gateway_as_read},
    {"mode1_code7", pargen_with({{"wMBus_Mode", "1"}}), {{568, 7}}},
    {"mode2_code15", pargen_with({{"wMBus_Mode", "2"}}), {{568, 15}}},
    {"mode3_code17", pargen_with({{"wMBus_Mode", "3"}}), {{568, 17}}},
    {"mode4_code11", pargen_with({{"wMBus_Mode", "4"}}), {{568, 11}}},
    {"mode5_code1", pargen_with({{"wMBus_Mode", "5"}}), {{568, 1}}},
    {"modeMinus1_code1", pargen_with({{"wMBus_Mode", "-1"}}), {{568, 1}}},
    {"mode256_mappedBeforeTruncation_code1", pargen_with({{"wMBus_Mode", "256"}}), {{568, 1}}},
    {"modeHex_converted", pargen_with({{"wMBus_Mode", "0x1"}}), {{568, 7}}},
    {"modeNotANumber_code3", pargen_with({{"wMBus_Mode", "abc"}}), {{568, 3}}},
    {"modeEmpty_code3", pargen_with({{"wMBus_Mode", ""}}), {{568, 3}}},
    {"modeMissing_code3", pargen_with({{"wMBus_Mode", std::nullopt}}), {{568, 3}}},
    {"ip300_lowByte44", pargen_with({{"Ethernet_IP1", "300"}}), {{40, 44}}},
    {"ipMinus1_lowByte255", pargen_with({{"Ethernet_IP2", "-1"}}), {{41, 255}}},
    {"ipNotANumber_fallback", pargen_with({{"Ethernet_IP1", "x"}}), {{40, 192}}},
    {"ipLongerThan64Characters_wholeTextRead",
     pargen_with({{"Ethernet_IP3", std::string(68, '0') + "10"},
                  {"Ethernet_IP4", std::string(64, ' ') + "7"}}),
     {{42, 10}, {43, 7}}},
    {"ipTrailingBlank_fallback", pargen_with({{"Ethernet_IP4", "9 "}}), {{43, 5}}},
    {"ipLeadingBlankAndHex_read",
     pargen_with({{"Ethernet_IP1", " 10"}, {"Ethernet_IP2", "$0B"}, {"Ethernet_IP3", "010"}}),
     {{40, 10}, {41, 11}, {42, 10}}},
    {"maskMissing_fallback",
     pargen_with({{"Ethernet_SM4", std::nullopt}, {"Ethernet_SM1", "x"}}),
     {{44, 255}, {47, 0}}},
    {"gatewayFallbackWhenEnabled_is192_168_0_1",
     pargen_with({{"Ethernet_GAT1", "x"}, {"Ethernet_GAT4", std::nullopt}}),
     {{48, 192}, {49, 20}, {50, 30}, {51, 1}}},
    {"declarationFirst_allFallbacks",
     "<?xml version=\"1.0\"?>" + pargen_with({{"wMBus_Mode", "1"}}), all_fallbacks},
    {"commentFirst_allFallbacks", "<!--x-->" + pargen_with({{"Ethernet_IP1", "1"}}), all_fallbacks},
    {"otherRootName_stillRead",
     "<Config><Ethernet_EN_GAT>1</Ethernet_EN_GAT><Ethernet_GAT1>7</Ethernet_GAT1>"
     "<wMBus_Mode>1</wMBus_Mode></Config>",
     {{568, 7}, {48, 7}, {49, 168}, {50, 0}, {51, 1}}},
};

class EdgeImage : public testing::TestWithParam<EdgeCase> {};

// Runs Create_Bin alone, without saving. Each row must build successfully, since an unreadable
// value leads to a fallback and not to an error.
TEST_P(EdgeImage, VariableBytesFollowTheReadingRules)
{
    const EdgeCase& c = GetParam();
    Project p;
    test::write_file(p.pargen(), c.file);

    BinImageBuilder builder;
    ASSERT_TRUE(builder.Create_Bin(p.pargen()).ok());
    const BinImage& img = builder.image();
    for (const auto& [offset, value] : c.expected)
        EXPECT_EQ(img[offset], value) << "offset " << offset;
    // The rows give no checksum of their own, so it is recomputed from the built bytes. This
    // catches a variable byte written after the sum was taken.
    EXPECT_EQ(stored_checksum(img), sum_before_checksum(img));
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeImage, testing::ValuesIn(edge_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// Goes from a file with settings to no file and back on one builder, and compares each step with a
// builder used once. A byte left over from the earlier build, such as the mask byte 128 or the
// mode code 11, would make the images differ.
TEST(BinImageBuilder, SecondBuildKeepsNothingOfTheFirst)
{
    Project with_gateway;
    test::write_file(
        with_gateway.pargen(),
        pargen_with({{"wMBus_Mode", "4"}, {"Ethernet_IP1", "10"}, {"Ethernet_SM4", "128"}}));
    Project without_file;

    BinImageBuilder fresh_none, fresh_gateway;
    ASSERT_TRUE(fresh_none.Create_Bin(without_file.pargen()).ok());
    ASSERT_TRUE(fresh_gateway.Create_Bin(with_gateway.pargen()).ok());

    BinImageBuilder reused;
    ASSERT_TRUE(reused.Create_Bin(with_gateway.pargen()).ok());
    ASSERT_TRUE(reused.Create_Bin(without_file.pargen()).ok());
    EXPECT_EQ(reused.image(), fresh_none.image());
    ASSERT_TRUE(reused.Create_Bin(with_gateway.pargen()).ok());
    EXPECT_EQ(reused.image(), fresh_gateway.image());
}

TEST(BinImageBuilder, UnparsableParGenIsTheParsersErrorAndTouchesNothing)
{
    Project p;
    BinImageBuilder builder;
    ASSERT_TRUE(builder.Create_Bin(p.pargen()).ok());
    ASSERT_TRUE(builder.Save_Bin(p.proj_dir()).ok());
    // A copy, not a reference to the builder's image, so the comparison after the failed build is
    // against the old bytes.
    const BinImage before = builder.image();
    const std::string old_bank = test::read_file(p.bank());

    // wMBus_Mode is not closed before Par_Gen ends, so the text is not well-formed XML.
    test::write_file(p.pargen(), "<Par_Gen><wMBus_Mode>1</Par_Gen>");
    const Status st = builder.Create_Bin(p.pargen());
    ASSERT_FALSE(st.ok());
    // Loading the same file directly yields the expected message, so the test does not depend on
    // the parser's wording.
    auto parsed = XmlDocument::load_file(p.pargen());
    ASSERT_FALSE(parsed);
    EXPECT_EQ(st.message(), parsed.message());
    EXPECT_EQ(builder.image(), before) << "a failed build must not leave a half-built image";
    EXPECT_EQ(test::read_file(p.bank()), old_bank);
}

TEST(BinImageBuilder, SaveFailuresReportTheReasonAndCreateNothing)
{
    struct Case {
        const char* name;
        bool bin_is_file;
        const char* reason;
    };
    // The two rows fail for different reasons: with no bin folder the path does not exist, and
    // with a plain file called bin a component of the path is not a folder.
    for (const Case c : {Case{"binFolderMissing", false, "No such file or directory"},
                         Case{"binIsAPlainFile", true, "Not a directory"}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.bin_is_file)
            test::write_file(dir / "bin", "not a folder");
        BinImageBuilder builder;
        // No ParGen.xml exists here, so the default image is built and the failure can come from
        // the save alone.
        ASSERT_TRUE(builder.Create_Bin((dir / "ParGen.xml").string()).ok());

        const Status st = builder.Save_Bin(dir.path().string());
        ASSERT_FALSE(st.ok());
        EXPECT_NE(st.message().find("bank.bin"), std::string::npos) << st.message();
        EXPECT_NE(st.message().find(c.reason), std::string::npos) << st.message();
        // Holds in both rows: bin is either still absent or still a plain file.
        EXPECT_EQ(std::filesystem::is_directory(dir / "bin"), false)
            << "Save_Bin must not create the bin folder";
    }
}

#ifndef _WIN32 // POSIX folder permissions
TEST(BinImageBuilder, ReadOnlyBinFolderKeepsTheOldBankBin)
{
    Project p;
    test::write_file(p.bank(), "old image");
    namespace fs = std::filesystem;
    // Group and others get the right to pass through the project folder, so that another user can
    // reach bin and is refused there rather than one level higher.
    fs::permissions(p.dir.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // Without write permission on the folder no entry can be created or replaced in it, whatever
    // the permissions of bank.bin itself are.
    fs::permissions(p.dir / "bin", fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_exec | fs::perms::others_exec);

    BinImageBuilder builder;
    ASSERT_TRUE(builder.Create_Bin(p.pargen()).ok());
    // Root is not held back by permission bits, so the save has to run without those rights for
    // the refusal to happen. The image is built beforehand, which leaves just the save inside the
    // call.
    EXPECT_TRUE(test::run_unprivileged([&] {
        const Status st = builder.Save_Bin(p.proj_dir());
        return !st.ok() && st.message().find("Permission denied") != std::string::npos;
    }));
    EXPECT_EQ(test::read_file(p.bank()), "old image");
}
#endif

// Whether bank.bin is still the file that was there before Save_Bin: the same
// back-dated modification time (an atomic replace makes a new file, and a
// write in place would move it to now).
using FileIdentity = std::filesystem::file_time_type;

FileIdentity back_date(const std::filesystem::path& path)
{
    // 87600 hours, about ten years. A file written during the test cannot get this time by chance,
    // even where the file system keeps times coarsely.
    const auto long_ago =
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10);
    std::filesystem::last_write_time(path, long_ago);
    // Read back instead of returning long_ago, because the file system may round the time it
    // stores and an exact comparison would then fail.
    return std::filesystem::last_write_time(path);
}

bool untouched(const std::filesystem::path& path, const FileIdentity& before)
{
    std::error_code ec;
    // The call fills `ec` before the right side of && reads it. A file that is missing or cannot
    // be queried therefore counts as touched instead of throwing.
    return std::filesystem::last_write_time(path, ec) == before && !ec;
}

TEST(BinImageBuilder, OnlyABankBinHoldingExactlyTheImageIsLeftAsItIs)
{
    BinImageBuilder builder;
    Project p;
    ASSERT_TRUE(builder.Create_Bin(p.pargen()).ok());
    const std::string image = bytes_of(builder.image());
    std::string other_image = image;
    // Changes one address byte from 192 to 10 and leaves the length and the stored checksum alone,
    // so neither a comparison of sizes nor one of checksums would notice the difference.
    other_image[40] = 10;

    // The longer and the shorter file agree with the image as far as both reach, so comparing just
    // the common part would wrongly keep them.
    const struct {
        const char* name;
        std::string existing;
        bool kept;
    } cases[] = {
        {"sameImage_kept", image, true},
        {"otherImage_replaced", other_image, false},
        {"imagePlusOneByte_replaced", image + '\0', false},
        {"imageCutShort_replaced", image.substr(0, bin_image_size - 1), false},
        {"empty_replaced", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(p.bank(), c.existing);
        // Must follow write_file, which sets a new modification time for each row.
        const FileIdentity before = back_date(p.bank());

        ASSERT_TRUE(builder.Save_Bin(p.proj_dir()).ok());
        EXPECT_EQ(untouched(p.bank(), before), c.kept);
        // Whether the file was kept or replaced, it must end up holding exactly the image.
        EXPECT_EQ(test::read_file(p.bank()), image);
    }
}

// A save killed half-way left its temporary file beside an image that is
// already right: the save is made after all, which clears it.
TEST(BinImageBuilder, ALeftoverOfAKilledSaveIsClearedAlsoWhenTheImageIsUnchanged)
{
    BinImageBuilder builder;
    Project p;
    ASSERT_TRUE(builder.Create_Bin(p.pargen()).ok());
    // The first save puts the right image in place, so the second one would have nothing to write
    // if the leftover were ignored.
    ASSERT_TRUE(builder.Save_Bin(p.proj_dir()).ok());
#ifdef _WIN32
    const std::filesystem::path leftover = p.bank().parent_path() / ".bank.bin.tmp-0123abcd";
#else
    const std::filesystem::path leftover = p.bank().parent_path() / ".bank.bin.tmp-Ab12Cd";
#endif
    test::write_file(leftover, "torn");
    // Makes sure the invented name is one that counts as a leftover on this platform; otherwise a
    // later failure would say nothing about Save_Bin.
    ASSERT_TRUE(has_save_leftovers(p.bank()));

    ASSERT_TRUE(builder.Save_Bin(p.proj_dir()).ok());
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_FALSE(has_save_leftovers(p.bank()));
    EXPECT_EQ(test::read_file(p.bank()), bytes_of(builder.image()));
}

// The bin folder exists here, so a missing folder cannot be the cause: the save must be refused
// because no image has been built yet.
TEST(BinImageBuilder, SaveBeforeAnyBuildWritesNothing)
{
    Project p;
    BinImageBuilder builder;
    EXPECT_FALSE(builder.Save_Bin(p.proj_dir()).ok());
    EXPECT_FALSE(std::filesystem::exists(p.bank()));
}

} // namespace
} // namespace trellan
