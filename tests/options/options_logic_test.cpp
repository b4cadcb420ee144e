// Language list, paging, texts, flags and enabling rules of the options.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "i18n/language.h"
#include "options/options_logic.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// Only the built-in strings are filled in; the rest of the context keeps its default state. Labels
// and questions built from it are therefore in English, whatever language files exist.
AppContext default_texts()
{
    AppContext ctx;
    ctx.Lang_Strings = default_strings();
    return ctx;
}

// One row gives a file count and a page, then everything the paging functions must answer for
// them. The index of the first file is not in the table because the test works it out from the
// page.
struct PageCase {
    int count;
    int page;
    const char* label;
    bool prev_visible;
    bool next_visible;
    int shown;
    int after_next; // page after a click on Next
    int after_prev; // page after a click on Prev
};

class LangPaging : public ::testing::TestWithParam<PageCase> {};

// The three paging functions are checked against the same row, so the number of pages, the visible
// slots and the page reached by a click have to agree.
TEST_P(LangPaging, ShowsSlotsButtonsAndLabel_pageStaysAtEitherEnd)
{
    const PageCase& c = GetParam();
    const int pages = page_count(c.count);
    const LangPage page = lang_page(c.count, c.page);
    EXPECT_EQ(page_label(default_texts(), c.page, pages), c.label);
    EXPECT_EQ(page.prev_visible, c.prev_visible);
    EXPECT_EQ(page.next_visible, c.next_visible);
    // Pages count from 1 and entries from 0, with six to a page: page 3 starts at (3 - 1) * 6 =
    // 12, the thirteenth file.
    EXPECT_EQ(page.first, (c.page - 1) * 6);
    EXPECT_EQ(page.shown, c.shown);
    // The flag gives the direction, true for Next and false for Prev. The result stays within the
    // pages: with 13 files, page 3 of 3 stays 3 going forward and page 1 stays 1 going back. With
    // no pages at all, page 1 stays 1 and does not drop to 0.
    EXPECT_EQ(next_page(c.page, pages, true), c.after_next);
    EXPECT_EQ(next_page(c.page, pages, false), c.after_prev);
}

INSTANTIATE_TEST_SUITE_P(Table, LangPaging,
                         ::testing::Values(
                             // No language file: page 1 of 0, Next shown but going nowhere.
                             PageCase{0, 1, "Page 1 / 0", false, true, 0, 1, 1},
                             PageCase{6, 1, "Page 1 / 1", false, false, 6, 1, 1},
                             PageCase{7, 1, "Page 1 / 2", false, true, 6, 2, 1},
                             PageCase{7, 2, "Page 2 / 2", true, false, 1, 2, 1},
                             PageCase{13, 1, "Page 1 / 3", false, true, 6, 2, 1},
                             PageCase{13, 2, "Page 2 / 3", true, true, 6, 3, 1},
                             PageCase{13, 3, "Page 3 / 3", true, false, 1, 3, 2}));

#ifndef _WIN32 // FIFOs, links and file modes
TEST(LangList, SortedIgnoringCase_onlyReadableRegularLngFiles)
{
    // Here the pattern is exact about case, so Upper.LNG is left out, and so is ".lng", which has
    // no name before the extension.
    TempDir dir;
    for (const char* name : {"English.lng", "deutsch.lng", "Zulu.lng", "italiano.lng", "readme.txt",
                             "English.lng.bak", ".lng", "Upper.LNG"})
        write_file(dir / name, "x");
    // The entries made from here on match the pattern by name but are not regular files. Even the
    // link to the readable English.lng must be skipped.
    fs::create_directory(dir / "Folder.lng");
    fs::create_symlink(dir / "English.lng", dir / "Link.lng");
    fs::create_symlink(dir / "missing", dir / "Dangling.lng");
    ::mkfifo((dir / "Pipe.lng").c_str(), 0644);

    // "deutsch" has to come before "English". A plain byte comparison would put it after Zulu,
    // because capitals have the lower codes.
    const auto list = Create_Lang_List(dir.path().string());
    EXPECT_EQ(list,
              (std::vector<std::string>{"deutsch.lng", "English.lng", "italiano.lng", "Zulu.lng"}));
}
#endif

#ifndef _WIN32 // POSIX file modes
TEST(LangList, UnreadableFileIsNotListed)
{
    TempDir dir;
    write_file(dir / "English.lng", "x");
    write_file(dir / "Locked.lng", "x");
    // Others may list and enter the folder, so that the file modes alone decide what the
    // unprivileged check finds.
    fs::permissions(dir.path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "English.lng", fs::perms::owner_read | fs::perms::others_read);
    fs::permissions(dir / "Locked.lng", fs::perms::none);

    const std::string folder = dir.path().string();
    // Root can read a file whatever its mode says, so the listing has to run without privileges
    // for the locked file to count as unreadable.
    EXPECT_TRUE(test::run_unprivileged([&] {
        const auto list = Create_Lang_List(folder);
        // The check hands back only a bool; the names go to stderr so that a failure shows what
        // was listed.
        for (const auto& name : list)
            std::fprintf(stderr, "listed: %s\n", name.c_str());
        return list == std::vector<std::string>{"English.lng"};
    }));
}
#endif

TEST(LangList, MissingFolderGivesEmptyList)
{
    // The LANGUAGE folder is never created: a missing folder must give an empty list, not an
    // exception.
    TempDir dir;
    EXPECT_TRUE(Create_Lang_List((dir / "LANGUAGE").string()).empty());
}

TEST(LangList, SlotFiveOfPageTwoIsTheEleventhFile)
{
    TempDir dir;
    // Written in reverse and in mixed case, so only a real sort puts them right.
    for (char c = 'm'; c >= 'a'; --c) {
        // Letters with an odd code become capitals: 'a' is 97 and gives "Alang.lng", 'b' is 98 and
        // gives "blang.lng".
        std::string name = std::string(1, (c % 2) ? static_cast<char>(c - 32) : c) + "lang.lng";
        write_file(dir / name, "x");
    }
    const auto list = Create_Lang_List(dir.path().string());
    ASSERT_EQ(list.size(), 13u);
    // Slot 5 of page 2 is (2 - 1) * 6 + 5 - 1 = 10, counted from 0. A sort that minded case would
    // put all seven capitals first and have "hlang.lng" there instead of "Klang.lng".
    const int entry = slot_entry(2, 5);
    EXPECT_EQ(entry, 10);
    EXPECT_EQ(language_name(list[static_cast<std::size_t>(entry)]), "Klang");
    EXPECT_EQ(language_name(list.front()), "Alang");
}

TEST(LangTexts, LanguageNameDropsExtension_questionJoinsInOrder)
{
    EXPECT_EQ(language_name("English.lng"), "English");
    // The literal is split because a hex escape takes in every hex digit that follows, and the "a"
    // of "ais" would become part of it.
    EXPECT_EQ(language_name("Fran\xC3\xA7"
                            "ais.lng"),
              "Fran\xC3\xA7"
              "ais");
    EXPECT_EQ(change_language_question(default_texts(), "English", "Italiano"),
              "Do you want to change the Language from English to Italiano?");
}

TEST(FlagPath, OwnFlagThenDefaultThenNone)
{
    const struct {
        const char* name;
        bool own; // Italiano.bmp is a file
        bool own_is_folder; // Italiano.bmp is a folder
        bool fallback; // DefaultFlag.bmp is a file
        const char* expected;
    } cases[] = {
        {"own flag wins", true, false, true, "Italiano.bmp"},
        {"default when own is missing", false, false, true, "DefaultFlag.bmp"},
        {"a folder is no flag", false, true, true, "DefaultFlag.bmp"},
        {"none at all", false, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.own)
            write_file(dir / "Italiano.bmp", "BM");
        if (c.own_is_folder)
            fs::create_directory(dir / "Italiano.bmp");
        if (c.fallback)
            write_file(dir / "DefaultFlag.bmp", "BM");
        const auto path = flag_path(dir.path().string(), "Italiano");
        // A null expectation stands for no flag at all, which the function reports as an empty
        // optional.
        if (c.expected)
            EXPECT_EQ(path, (dir / c.expected).string());
        else
            EXPECT_EQ(path, std::nullopt);
    }
}

// A bitmap with a 40-byte header: `width` × `height` pixels of `bits` each,
// rows padded to 32 bits; negative height stores the rows top-down.
std::string make_bmp(int width, int height, int bits, std::uint32_t compression = 0,
                     std::uint32_t image_size = 0)
{
    const auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    const auto u16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    // Bits are rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes.
    const std::size_t row = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    // Compressed data has no fixed row size, so its length is the one the caller announces.
    const std::size_t pixels =
        compression == 0 ? row * static_cast<std::size_t>(std::abs(height)) : image_size;
    // The pixels start at byte 54, after 14 bytes of file header and the 40-byte header. No colour
    // table is written, whatever the depth.
    std::string b = "BM" + u32(static_cast<std::uint32_t>(54 + pixels)) + u32(0) + u32(54);
    b += u32(40) + u32(static_cast<std::uint32_t>(width)) +
         u32(static_cast<std::uint32_t>(height)) + u16(1) + u16(static_cast<std::uint16_t>(bits)) +
         u32(compression) + u32(image_size) + u32(2835) + u32(2835) + u32(0) + u32(0);
    return b + std::string(pixels, '\x7f');
}

TEST(FlagBitmap, OnlyAWholeBitmapIsAFlag)
{
    const std::string flag = make_bmp(48, 48, 24);
    const std::string padded = make_bmp(3, 2, 24); // 9 bytes of pixels, 12 per row
    // The whole 48x48 flag has 48 rows of 144 bytes, 6912 in all, and 54 bytes of headers, so a
    // cut at 3000 falls inside the pixels. The run-length file is 54 + 100 = 154 bytes long and is
    // cut at 120.
    const struct {
        const char* name;
        std::string bytes;
        bool complete;
    } cases[] = {
        {"whole 48x48 flag", flag, true},
        {"last byte missing", flag.substr(0, flag.size() - 1), false},
        {"cut inside the pixels", flag.substr(0, 3000), false},
        {"headers only", flag.substr(0, 54), false},
        {"cut inside the headers", flag.substr(0, 40), false},
        {"empty file", "", false},
        {"top-down rows, whole", make_bmp(48, -48, 24), true},
        {"top-down rows, cut", make_bmp(48, -48, 24).substr(0, 3000), false},
        {"row padding counted", padded, true},
        {"padding of the last row missing", padded.substr(0, padded.size() - 3), false},
        {"palette bitmap, 4 bits", make_bmp(48, 48, 4), true},
        {"not a bitmap (PNG signature)", "\x89PNG\r\n\x1a\n" + flag.substr(8), false},
        {"zero width", make_bmp(0, 48, 24), false},
        {"impossible bit depth", make_bmp(48, 48, 7), false},
        {"run-length data as announced", make_bmp(48, 48, 8, 1, 100), true},
        {"run-length data cut", make_bmp(48, 48, 8, 1, 100).substr(0, 120), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bmp_complete(c.bytes), c.complete) << c.name;
}

TEST(UpdateCheckBox, ManualCheckOnlyWithBothBoxesChecked)
{
    // The manual check needs both marks, while the update box depends on the internet box alone.
    const struct {
        bool en_con, update, update_enabled, check_enabled;
    } cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        {false, true, false, false}, // the update box keeps its mark but is disabled
        {false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "en_con=" << c.en_con << " update=" << c.update);
        const CheckBoxEnables e = Update_CheckBox(c.en_con, c.update);
        EXPECT_EQ(e.update_enabled, c.update_enabled);
        EXPECT_EQ(e.check_enabled, c.check_enabled);
    }
}

} // namespace
} // namespace trellan
