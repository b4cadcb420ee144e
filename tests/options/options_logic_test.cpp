// Language list, paging, texts, flags and enabling rules of the options.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "options/options_logic.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

AppContext default_texts()
{
    AppContext ctx;
    ctx.Lang_Strings.resize(147);
    ctx.Lang_Strings[43] = "Page ";
    ctx.Lang_Strings[44] = " / ";
    ctx.Lang_Strings[54] = "Do you want to change the Language from ";
    ctx.Lang_Strings[55] = " to ";
    ctx.Lang_Strings[56] = "?";
    ctx.Lang_Count = 147;
    return ctx;
}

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

TEST_P(LangPaging, ShowsSlotsButtonsAndLabel_pageStaysAtEitherEnd)
{
    const PageCase& c = GetParam();
    const int pages = page_count(c.count);
    const LangPage page = lang_page(c.count, c.page);
    EXPECT_EQ(page_label(default_texts(), c.page, pages), c.label);
    EXPECT_EQ(page.prev_visible, c.prev_visible);
    EXPECT_EQ(page.next_visible, c.next_visible);
    EXPECT_EQ(page.first, (c.page - 1) * 6);
    EXPECT_EQ(page.shown, c.shown);
    EXPECT_EQ(next_page(c.page, pages, true), c.after_next);
    EXPECT_EQ(next_page(c.page, pages, false), c.after_prev);
}

INSTANTIATE_TEST_SUITE_P(Table, LangPaging, ::testing::Values(
    // No language file: page 1 of 0, Next shown but going nowhere.
    PageCase{0, 1, "Page 1 / 0", false, true, 0, 1, 1},
    PageCase{6, 1, "Page 1 / 1", false, false, 6, 1, 1},
    PageCase{7, 1, "Page 1 / 2", false, true, 6, 2, 1},
    PageCase{7, 2, "Page 2 / 2", true, false, 1, 2, 1},
    PageCase{13, 1, "Page 1 / 3", false, true, 6, 2, 1},
    PageCase{13, 2, "Page 2 / 3", true, true, 6, 3, 1},
    PageCase{13, 3, "Page 3 / 3", true, false, 1, 3, 2}));

TEST(LangList, SortedIgnoringCase_onlyReadableRegularLngFiles)
{
    TempDir dir;
    for (const char* name : {"English.lng", "deutsch.lng", "Zulu.lng", "italiano.lng", "readme.txt",
                             "English.lng.bak", ".lng", "Upper.LNG"})
        write_file(dir / name, "x");
    fs::create_directory(dir / "Folder.lng");
    fs::create_symlink(dir / "English.lng", dir / "Link.lng");
    fs::create_symlink(dir / "missing", dir / "Dangling.lng");
    ::mkfifo((dir / "Pipe.lng").c_str(), 0644);

    const auto list = Create_Lang_List(dir.path().string());
    EXPECT_EQ(list, (std::vector<std::string>{"deutsch.lng", "English.lng", "italiano.lng", "Zulu.lng"}));
}

TEST(LangList, UnreadableFileIsNotListed)
{
    TempDir dir;
    write_file(dir / "English.lng", "x");
    write_file(dir / "Locked.lng", "x");
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "English.lng", fs::perms::owner_read | fs::perms::others_read);
    fs::permissions(dir / "Locked.lng", fs::perms::none);

    const std::string folder = dir.path().string();
    EXPECT_TRUE(test::run_unprivileged([&] {
        const auto list = Create_Lang_List(folder);
        for (const auto& name : list)
            std::fprintf(stderr, "listed: %s\n", name.c_str());
        return list == std::vector<std::string>{"English.lng"};
    }));
}

TEST(LangList, MissingFolderGivesEmptyList)
{
    TempDir dir;
    EXPECT_TRUE(Create_Lang_List((dir / "LANGUAGE").string()).empty());
}

TEST(LangList, SlotFiveOfPageTwoIsTheEleventhFile)
{
    TempDir dir;
    // Written in reverse and in mixed case, so only a real sort puts them right.
    for (char c = 'm'; c >= 'a'; --c) {
        std::string name = std::string(1, (c % 2) ? static_cast<char>(c - 32) : c) + "lang.lng";
        write_file(dir / name, "x");
    }
    const auto list = Create_Lang_List(dir.path().string());
    ASSERT_EQ(list.size(), 13u);
    const int entry = slot_entry(2, 5);
    EXPECT_EQ(entry, 10);
    EXPECT_EQ(language_name(list[static_cast<std::size_t>(entry)]), "Klang");
    EXPECT_EQ(language_name(list.front()), "Alang");
}

TEST(LangTexts, LanguageNameDropsExtension_questionJoinsInOrder)
{
    EXPECT_EQ(language_name("English.lng"), "English");
    EXPECT_EQ(language_name("Fran\xC3\xA7" "ais.lng"), "Fran\xC3\xA7" "ais");
    EXPECT_EQ(change_language_question(default_texts(), "English", "Italiano"),
              "Do you want to change the Language from English to Italiano?");
}

TEST(FlagPath, OwnFlagThenDefaultThenNone)
{
    const struct {
        const char* name;
        bool own;           // Italiano.bmp is a file
        bool own_is_folder; // Italiano.bmp is a folder
        bool fallback;      // DefaultFlag.bmp is a file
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
        if (c.expected)
            EXPECT_EQ(path, (dir / c.expected).string());
        else
            EXPECT_EQ(path, std::nullopt);
    }
}

TEST(UpdateCheckBox, ManualCheckOnlyWithBothBoxesChecked)
{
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
