// Checks the language files and flags we ship: every file decodes, every entry
// line is taken, every text a window shows is translated, and every flag is a
// picture the options dialog can draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/paths.h"
#include "i18n/language.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;

const fs::path languages_dir = TRELLAN_LANGUAGES_DIR;

// The entries that some window or message shows; the rest stay unused.
constexpr int shown_entries[] = {
    0,  1,  2,  3,  9,  10, 11, 12, 13, 14,  15,  16,  17,  18,  19,  20, 25, 26, 27,
    28, 29, 30, 31, 32, 33, 34, 35, 36, 37,  38,  39,  40,  41,  42,  43, 44, 45, 46,
    47, 48, 49, 50, 51, 52, 53, 54, 55, 56,  57,  58,  59,  60,  61,  62, 63, 64, 65,
    66, 67, 68, 69, 70, 71, 72, 73, 74, 75,  76,  77,  78,  83,  84,  85, 86, 89, 90,
    91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 108, 147, 148, 149};

// The entries the program had from its first version end here.
constexpr int first_added_entry = 147;

const char* const shipped_languages[] = {"English", "Italiano", "Deutsch",
                                         "Fran\xC3\xA7"
                                         "ais",
                                         "Espa\xC3\xB1"
                                         "ol"};

// No file would ever set this text, so an entry that still holds it was not set.
const std::string unset = "\x01unset";

std::vector<fs::path> language_files()
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(languages_dir))
        if (entry.path().extension() == ".lng")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ShippedLanguages, AllFiveLanguagesAndTheirFlagsArePresent)
{
    for (const char* name : shipped_languages) {
        EXPECT_TRUE(fs::is_regular_file(languages_dir / path_from_utf8(std::string(name) + ".lng")))
            << name;
        EXPECT_TRUE(fs::is_regular_file(languages_dir / path_from_utf8(std::string(name) + ".bmp")))
            << name;
    }
    EXPECT_TRUE(fs::is_regular_file(languages_dir / "DefaultFlag.bmp"));
}

// The table after the built-in texts and then `file`; empty when the file
// cannot be read.
std::vector<std::string> table_of(const fs::path& file)
{
    AppContext ctx;
    Set_Default_Lang(ctx);
    if (!Load_Lang_File(ctx, file).status.ok())
        return {};
    return ctx.Lang_Strings;
}

TEST(ShippedLanguages, EveryFileDecodesTakesEveryLineAndSetsEveryShownEntry)
{
    const auto files = language_files();
    ASSERT_GE(files.size(), std::size(shipped_languages));
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        AppContext ctx;
        ctx.Lang_Strings.assign(lang_count, unset);

        const LangFileReport report = Load_Lang_File(ctx, file);

        EXPECT_TRUE(report.status.ok()) << report.status.message();
        EXPECT_EQ(report.ignored, 0)
            << "first dropped line "
            << (report.ignored_lines.empty() ? 0 : report.ignored_lines[0]);
        for (int index : shown_entries)
            EXPECT_NE(ctx.Lang_Strings[static_cast<std::size_t>(index)], unset)
                << "entry " << index;
        // Every entry added after the first 147 is shown somewhere.
        for (int index = first_added_entry; index < lang_count; ++index)
            EXPECT_NE(ctx.Lang_Strings[static_cast<std::size_t>(index)], unset)
                << "entry " << index;
    }
}

TEST(ShippedLanguages, TranslationsHoldTheSamePlaceholdersAsTheEnglish)
{
    // A translation may move %1 and %2 about, but one that drops or mistypes
    // a placeholder shows a sentence with a value missing.
    const auto placeholders = [](const std::string& text) {
        std::multiset<std::string> found;
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '%' && text[i + 1] >= '0' && text[i + 1] <= '9')
                found.insert(text.substr(i, 2));
        return found;
    };
    const auto& english = default_strings();
    for (const fs::path& file : language_files()) {
        SCOPED_TRACE(file.filename().string());
        const auto table = table_of(file);
        ASSERT_EQ(table.size(), english.size());
        for (std::size_t i = 0; i < english.size(); ++i)
            EXPECT_EQ(placeholders(table[i]), placeholders(english[i]))
                << "entry " << i << ": \"" << table[i] << '"';
    }
}

TEST(ShippedLanguages, TranslationsKeepTheBlanksTheEnglishIsJoinedWith)
{
    // "Page " + "2" + " / " + "3": a lost pilcrow runs the words together.
    const auto& english = default_strings();
    for (const fs::path& file : language_files()) {
        SCOPED_TRACE(file.filename().string());
        const auto table = table_of(file);
        ASSERT_EQ(table.size(), english.size());
        for (std::size_t i = 0; i < english.size(); ++i) {
            const std::string& text = table[i];
            if (english[i].ends_with(' ')) {
                EXPECT_TRUE(text.ends_with(' ')) << "entry " << i << ": \"" << text << '"';
            }
            if (english[i].starts_with(' ')) {
                EXPECT_TRUE(text.starts_with(' ')) << "entry " << i << ": \"" << text << '"';
            }
        }
    }
}

TEST(ShippedLanguages, EnglishFileSetsEveryEntryToItsDefault)
{
    AppContext ctx;
    ctx.Lang_Strings.assign(lang_count, unset);
    const LangFileReport report = Load_Lang_File(ctx, languages_dir / "English.lng");
    ASSERT_TRUE(report.status.ok());
    EXPECT_EQ(report.applied, lang_count);
    EXPECT_EQ(ctx.Lang_Strings, default_strings());
}

// A line of a window or the console that ends between "60" and "s" leaves
// the unit alone on the next one; the texts added since the first version
// join every number to its unit with a no-break space (U+00A0), and the
// reader keeps it.
TEST(ShippedLanguages, NumbersAndTheirUnitsAreJoinedByANoBreakSpace)
{
    const std::string units = "(s|ms|bytes?|Bytes|octets|seconds|Sekunden|secondes|segundos|"
                              "secondi|milliseconds|Millisekunden|millisecondes|milisegundos|"
                              "millisecondi)(?![A-Za-z])";
    const std::string number = "(%[0-9]|[0-9])";
    const std::regex broken(number + "[ \t]+" + units);
    const std::regex joined(number + "\xC2\xA0" + units);
    // Each entry with a number and its unit, and how many pairs it holds.
    struct Joined {
        int entry;
        std::ptrdiff_t pairs;
    };
    const Joined with_units[] = {{172, 1}, {191, 1}, {193, 2}, {194, 1}, {195, 1},
                                 {196, 1}, {247, 2}, {360, 1}, {370, 1}};

    std::vector<std::pair<std::string, std::vector<std::string>>> tables = {
        {"built-in", default_strings()}};
    for (const char* name : shipped_languages)
        tables.emplace_back(name,
                            table_of(languages_dir / path_from_utf8(std::string(name) + ".lng")));
    for (const auto& [name, table] : tables) {
        SCOPED_TRACE(name);
        ASSERT_EQ(table.size(), static_cast<std::size_t>(lang_count));
        for (int i = first_added_entry + 1; i < lang_count; ++i) {
            const std::string& text = table[static_cast<std::size_t>(i)];
            EXPECT_FALSE(std::regex_search(text, broken)) << "entry " << i << ": \"" << text << '"';
        }
        for (const Joined& j : with_units) {
            const std::string& text = table[static_cast<std::size_t>(j.entry)];
            EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), joined),
                                    std::sregex_iterator()),
                      j.pairs)
                << "entry " << j.entry << ": \"" << text << '"';
        }
    }
}

TEST(ShippedLanguages, LoadLanguageFindsTheShippedFilesByName)
{
    AppContext ctx;
    ctx.Dir_Language = languages_dir.string();
    for (const char* name : shipped_languages) {
        ctx.Lang_Name = name;
        Load_Language(ctx);
        EXPECT_EQ(ctx.Lang_Name, name);
    }
    EXPECT_EQ(ctx.Lang_Strings[12], "Informaci\xC3\xB3n");
}

std::uint32_t le32(const std::string& b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t le16(const std::string& b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

TEST(ShippedFlags, AreUncompressed48x48PicturesWithMagentaBottomLeft)
{
    int flags = 0;
    for (const auto& entry : fs::directory_iterator(languages_dir)) {
        if (entry.path().extension() != ".bmp")
            continue;
        ++flags;
        SCOPED_TRACE(utf8_from_path(entry.path().filename()));
        const std::string b = test::read_file(entry.path());
        ASSERT_GE(b.size(), 54u);
        EXPECT_EQ(b.substr(0, 2), "BM");
        EXPECT_EQ(le32(b, 2), b.size());
        const std::uint32_t pixels = le32(b, 10);
        EXPECT_EQ(le32(b, 14), 40u); // BITMAPINFOHEADER
        EXPECT_EQ(static_cast<std::int32_t>(le32(b, 18)), 48); // width
        EXPECT_EQ(static_cast<std::int32_t>(le32(b, 22)), 48); // height, bottom-up
        EXPECT_EQ(le16(b, 28), 24); // bits per pixel
        EXPECT_EQ(le32(b, 30), 0u); // no compression
        ASSERT_EQ(b.size(), pixels + 48u * 48u * 3u);
        // Rows are stored bottom-up, so the first pixel is the bottom-left one:
        // the colour the dialog draws as transparent. Stored as blue, green, red.
        EXPECT_EQ(b.substr(pixels, 3), std::string("\xFF\x00\xFF", 3));
        // The flag itself must not vanish: its centre is not magenta.
        const std::size_t centre = pixels + (24u * 48u + 24u) * 3u;
        EXPECT_NE(b.substr(centre, 3), std::string("\xFF\x00\xFF", 3));
    }
    EXPECT_EQ(flags, static_cast<int>(std::size(shipped_languages)) + 1);
}

} // namespace
} // namespace trellan
