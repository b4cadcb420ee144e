// Folders made by hand in PROJECTS under names that Linux allows and the
// program refuses: the open dialog's list holds exactly the ones that open.
#include "projects/project_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "context/program_folders.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

TEST(FolderNames, handMadeFolders_everyListedOneOpens_andTheOthersAreNotListed)
{
    test::TempDir dir;
    AppContext ctx;
    set_program_folders(ctx, utf8_from_path(dir.path()));
    for (const char* name : {"Plant A", "a\\b", "CON", "nul.txt", "a:b", "Trailing ", "Trailing.",
                             ".hidden", "Plant.B"})
        ASSERT_TRUE(std::filesystem::create_directory(path_from_utf8(ctx.Dir_Projects) / name))
            << name;

    const std::vector<std::string> listed = Load_Existing_Configuration(ctx.Dir_Projects);
    EXPECT_EQ(listed, (std::vector<std::string>{"Plant A", "Plant.B"}));
    for (const std::string& name : listed) {
        Open_Project(ctx, name);
        EXPECT_EQ(ctx.Proj_Dir, join_path(ctx.Dir_Projects, name)) << name;
    }
}

} // namespace
} // namespace trellan
