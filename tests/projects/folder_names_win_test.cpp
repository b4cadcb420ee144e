// Configuration names that Windows cannot hold as a folder are refused, and
// names that differ only in case name the same configuration.
#include "projects/project_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "context/program_folders.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

struct NameCase {
    const char* name;
    const char* text;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

const NameCase refused_names[] = {
    {"deviceCon", "CON"},
    {"deviceLowerCase", "nul"},
    {"deviceWithExtension", "aux.txt"},
    {"deviceWithBlanksBeforeExtension", "PRN  .cfg"},
    {"serialPort", "COM1"},
    {"printerPort", "lpt9"},
    {"superscriptPort", "COM\xC2\xB9"},
    {"lessThan", "a<b"},
    {"greaterThan", "a>b"},
    {"colon", "C:x"},
    {"pipe", "a|b"},
    {"question", "why?"},
    {"star", "a*"},
    {"doubleQuote", "a\"b"},
    {"controlCharacter", "a\tb"},
    {"trailingBlank", "Plant "},
    {"trailingFullStop", "Plant."},
};

class WindowsRefusedName : public testing::TestWithParam<NameCase> {};

TEST_P(WindowsRefusedName, isRefusedWithCannotCreate_andNothingIsMade)
{
    test::TempDir dir;
    AppContext ctx;
    set_program_folders(ctx, utf8_from_path(dir.path()));
    EXPECT_EQ(create_new_project(ctx, GetParam().text), Str::NameNotValid);
    EXPECT_TRUE(std::filesystem::is_empty(path_from_utf8(ctx.Dir_Projects)));
    EXPECT_TRUE(ctx.Proj_Dir.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, WindowsRefusedName, testing::ValuesIn(refused_names),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(WindowsNames, acceptedNamesNearTheReservedOnes_areCreated)
{
    test::TempDir dir;
    AppContext ctx;
    set_program_folders(ctx, utf8_from_path(dir.path()));
    for (const char* name :
         {"CONSOLE", "COM10", "LPT0", "Plant.A", "NULL", "\xC3\x89t\xC3\xA9 \xE6\xB0\xB4"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(create_new_project(ctx, name), std::nullopt);
        EXPECT_TRUE(std::filesystem::is_directory(path_from_utf8(ctx.Proj_Dir) / "bin"));
    }
}

TEST(WindowsNames, namesDifferingOnlyInCase_areOneConfiguration)
{
    test::TempDir dir;
    AppContext ctx;
    set_program_folders(ctx, utf8_from_path(dir.path()));
    ASSERT_EQ(create_new_project(ctx, "Plant A"), std::nullopt);
    EXPECT_EQ(create_new_project(ctx, "PLANT a"), Str::NameExists);
    const auto list = Load_Existing_Configuration(ctx.Dir_Projects);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], "Plant A");
    EXPECT_EQ(Search_Open_Conf(list, "plant A"), 0);
}

// A program folder deeper than 260 characters: configurations are created,
// listed and reopened there as anywhere else.
TEST(WindowsLongPaths, configurationsInADeepProgramFolder_areCreatedListedAndReopened)
{
    test::TempDir dir;
    std::filesystem::path deep = dir.path();
    while (deep.native().size() < 280) {
        deep /= std::wstring(40, L'p');
        ASSERT_TRUE(create_folder(deep).ok());
    }
    AppContext ctx;
    set_program_folders(ctx, utf8_from_path(deep));
    ASSERT_TRUE(is_real_projects_folder(ctx.Dir_Projects));
    ASSERT_EQ(create_new_project(ctx, "Plant A"), std::nullopt);
    ASSERT_EQ(create_new_project(ctx, "Plant B"), std::nullopt);
    EXPECT_TRUE(is_real_folder(path_from_utf8(ctx.Proj_Dir) / "bin"));
    EXPECT_EQ(Load_Existing_Configuration(ctx.Dir_Projects),
              (std::vector<std::string>{"Plant A", "Plant B"}));
    ctx.Proj_Name = "Plant A";
    EXPECT_TRUE(reopen_last_project(ctx));
    EXPECT_EQ(create_new_project(ctx, "plant a"), Str::NameExists);
}

} // namespace
} // namespace trellan
