// Configuration names that Windows cannot hold as a folder, or that Linux
// hides, are refused on every system: configurations travel between them.
#include "projects/project_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    {"leadingFullStop_hiddenOnLinux", ".Plant"},
};

class RefusedName : public testing::TestWithParam<NameCase> {};

TEST_P(RefusedName, isRefusedWithCannotCreate_andNothingIsMade)
{
    test::TempDir dir;
    AppContext ctx;
    set_program_folders(ctx, utf8_from_path(dir.path()));
    EXPECT_EQ(create_new_project(ctx, GetParam().text), Str::NameNotValid);
    EXPECT_TRUE(std::filesystem::is_empty(path_from_utf8(ctx.Dir_Projects)));
    EXPECT_TRUE(ctx.Proj_Dir.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedName, testing::ValuesIn(refused_names),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FolderNames, acceptedNamesNearTheReservedOnes_areCreated)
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

} // namespace
} // namespace trellan
