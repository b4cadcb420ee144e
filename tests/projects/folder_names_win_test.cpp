// On Windows: names that differ only in case name the same configuration, and
// a name is refused where the updater could not open the image by its path.
#include "projects/project_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/win_text.h"
#include "context/program_folders.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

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

TEST(WindowsNames, nameWhoseImagePathPassesMaxPath_isRefused_theLongestBelowIsCreated)
{
    test::TempDir dir;
    AppContext ctx;
    set_program_folders(ctx, utf8_from_path(dir.path()));
    // PROJECTS\name\bin\bank.bin in fewer than 260 UTF-16 units.
    const std::size_t longest = 259 - to_utf16(ctx.Dir_Projects).size() - 1 - 13;
    ASSERT_LT(longest, 250u);

    EXPECT_EQ(create_new_project(ctx, std::string(longest + 1, 'x')), Str::NameNotValid);
    EXPECT_TRUE(std::filesystem::is_empty(path_from_utf8(ctx.Dir_Projects)));
    EXPECT_TRUE(ctx.Proj_Dir.empty());

    ASSERT_EQ(create_new_project(ctx, std::string(longest, 'x')), std::nullopt);
    const std::string image = join_path(join_path(ctx.Proj_Dir, "bin"), "bank.bin");
    EXPECT_EQ(to_utf16(image).size(), 259u);
}

// A program folder deeper than 260 characters: configurations put there are
// listed and reopened as anywhere else.
TEST(WindowsLongPaths, configurationsInADeepProgramFolder_areListedAndReopened)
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
    // Made by hand (copied from another computer): a new name is refused
    // here, since the updater could not take its image's path.
    for (const char* name : {"Plant A", "Plant B"}) {
        ASSERT_TRUE(create_folder(path_from_utf8(ctx.Dir_Projects) / name).ok());
        ASSERT_TRUE(create_folder(path_from_utf8(ctx.Dir_Projects) / name / "bin").ok());
    }
    EXPECT_EQ(Load_Existing_Configuration(ctx.Dir_Projects),
              (std::vector<std::string>{"Plant A", "Plant B"}));
    ctx.Proj_Name = "Plant A";
    EXPECT_TRUE(reopen_last_project(ctx));
    EXPECT_EQ(create_new_project(ctx, "plant a"), Str::NameExists);
}

} // namespace
} // namespace trellan
