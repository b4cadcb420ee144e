// Start-up placement of MASTER, PROJECTS and LANGUAGE beside the program.
#include <gtest/gtest.h>

#include <filesystem>

#include "context/program_folders.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(ProgramFolders, trailingSeparators_areDroppedAndFoldersCreatedBeside)
{
    TempDir tmp;
    AppContext ctx;
    // A name set beforehand shows that placing the folders also clears the open project.
    ctx.Proj_Name = "left over";
    // Two separators are appended, so dropping just one would leave Dir_App different from the
    // bare path.
    set_program_folders(ctx, tmp.path().string() + "//");

    EXPECT_EQ(ctx.Dir_App, tmp.path().string());
    EXPECT_EQ(ctx.Dir_Master, (tmp / "MASTER").string());
    EXPECT_EQ(ctx.Dir_Projects, (tmp / "PROJECTS").string());
    EXPECT_EQ(ctx.Dir_Language, (tmp / "LANGUAGE").string());
    for (const auto* dir : {&ctx.Dir_Master, &ctx.Dir_Projects, &ctx.Dir_Language})
        EXPECT_TRUE(fs::is_directory(*dir)) << *dir;
    EXPECT_EQ(ctx.Proj_Name, "");
}

TEST(ProgramFolders, fileInTheWayOfOneFolder_doesNotStopTheOthers)
{
    TempDir tmp;
    // A plain file named MASTER makes creating that folder impossible. Nothing is returned to
    // check, so the outcome is read from the disk.
    test::write_file(tmp / "MASTER", "not a folder");
    fs::create_directory(tmp / "PROJECTS");
    test::write_file(tmp / "PROJECTS" / "keep.txt", "x");

    AppContext ctx;
    set_program_folders(ctx, tmp.path().string());

    EXPECT_EQ(test::read_file(tmp / "MASTER"), "not a folder");
    EXPECT_EQ(test::read_file(tmp / "PROJECTS" / "keep.txt"), "x") << "existing folder emptied";
    EXPECT_TRUE(fs::is_directory(tmp / "LANGUAGE"));
}

TEST(ProgramFolders, missingProgramFolder_isNotCreatedWithParents)
{
    TempDir tmp;
    AppContext ctx;
    // Creating PROJECTS here would first need "gone" itself. The paths in the context are filled
    // in all the same, whether or not the folders could be made.
    set_program_folders(ctx, (tmp / "gone").string());
    EXPECT_FALSE(fs::exists(tmp / "gone")) << "folders are made one level only";
    EXPECT_EQ(ctx.Dir_Projects, (tmp / "gone" / "PROJECTS").string());
}

} // namespace
} // namespace trellan
