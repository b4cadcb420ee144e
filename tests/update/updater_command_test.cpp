// The updater's command line, as text and as the arguments it arrives as.
#include "update/updater_command.h"

#include "context/app_context.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace trellan {
namespace {

// Folders with blanks in them, as a user's program folder often has, written
// the platform's way.
const std::string app_dir =
    std::filesystem::path::preferred_separator == '\\' ? "C:\\Users\\u\\My Cfg" : "/home/u/My Cfg";

std::string at(std::string folder, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        folder += path_separator + std::string(name);
    return folder;
}

const std::string dir_master = at(app_dir, {"MASTER"});
const std::string proj_dir = at(app_dir, {"PROJECTS", "Plant 1"});

TEST(UpdaterCommand, programSitsBesideThisOne)
{
    EXPECT_EQ(updater_program_path(app_dir), at(app_dir, {"TCP_48213_Update.exe"}));
}

// Each of the three paths is measured, in characters (not bytes); the first
// one over the limit is named.
TEST(UpdaterCommand, pathsLongerThanTheUpdaterTakes_areNamed)
{
    const std::string image = at(proj_dir, {"bin", "bank.bin"});
    const std::string program = updater_program_path(app_dir);
    const std::string firmware = at(dir_master, {"sim48213.sim"});
    const std::size_t image_chars = image.size();
    EXPECT_EQ(updater_path_too_long(app_dir, dir_master, proj_dir, image_chars), "");
    EXPECT_EQ(updater_path_too_long(app_dir, dir_master, proj_dir, image_chars - 1), image);
    EXPECT_EQ(updater_path_too_long(app_dir, dir_master, proj_dir, program.size() - 1), program);
    EXPECT_EQ(updater_path_too_long(app_dir, dir_master, proj_dir, firmware.size() - 1),
              firmware.size() > program.size() ? firmware : program);
    // "Ä" is two bytes and one character.
    const std::string umlaut_dir = at(app_dir, {"PROJECTS", "\xC3\x84"});
    const std::string umlaut_image = at(umlaut_dir, {"bin", "bank.bin"});
    EXPECT_EQ(updater_path_too_long(app_dir, dir_master, umlaut_dir, umlaut_image.size() - 1), "");
    EXPECT_EQ(updater_path_too_long(app_dir, dir_master, umlaut_dir, umlaut_image.size() - 2),
              umlaut_image);
}

TEST(UpdaterCommand, allOptions_exactText)
{
    EXPECT_EQ(updater_parameter_text("192.168.2.205", UpdateOptions{true, true, true, true},
                                     dir_master, proj_dir),
              "192.168.2.205 2007 FW FR PW PR \"" + at(dir_master, {"sim48213.sim"}) + "\" \"" +
                  at(proj_dir, {"bin", "bank.bin"}) + "\"");
}

TEST(UpdaterCommand, onlyConfiguration_otherWordsAreNO)
{
    EXPECT_EQ(updater_parameter_text("10.0.0.1", UpdateOptions{false, false, true, false},
                                     dir_master, proj_dir),
              "10.0.0.1 2007 NO NO PW NO \"" + at(dir_master, {"sim48213.sim"}) + "\" \"" +
                  at(proj_dir, {"bin", "bank.bin"}) + "\"");
}

TEST(UpdaterCommand, eachOptionWordLandsInItsOwnSlot)
{
    // One box at a time, so a swapped pair of words shows.
    const char* words[] = {"FW", "FR", "PW", "PR"};
    for (int box = 0; box < 4; ++box) {
        const auto args = split_command_line(
            updater_parameter_text("1.2.3.4", UpdateOptions{box == 0, box == 1, box == 2, box == 3},
                                   dir_master, proj_dir));
        ASSERT_EQ(args.size(), 8u);
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(args[static_cast<std::size_t>(2 + slot)], slot == box ? words[slot] : "NO")
                << "box " << box << " slot " << slot;
    }
}

TEST(UpdaterCommand, splitsBackIntoTheUpdatersArguments)
{
    const auto args = split_command_line(updater_parameter_text(
        "192.168.2.205", UpdateOptions{true, true, true, true}, dir_master, proj_dir));
    EXPECT_EQ(args, (std::vector<std::string>{"192.168.2.205", "2007", "FW", "FR", "PW", "PR",
                                              at(dir_master, {"sim48213.sim"}),
                                              at(proj_dir, {"bin", "bank.bin"})}));
}

// A program folder on POSIX may hold double quotes, blanks and backslashes.
// The real updater, a child started without a shell, must get both paths
// whole: a quote inside a path must not end it, and a backslash before a
// quote must not swallow it.
#ifndef _WIN32 // Windows folder names hold no double quote
TEST(UpdaterCommand, programFolderWithQuotesBlanksAndBackslashes_updaterGetsThePathsWhole)
{
    namespace fs = std::filesystem;
    test::TempDir tmp;
    const fs::path dir_app = tmp / "my \"prog\" dir\\\"x\\";
    const fs::path master = dir_app / "MASTER";
    const fs::path plant = dir_app / "PROJECTS" / "Plant 1";
    fs::create_directories(master);
    fs::create_directories(plant / "bin");

    const std::string program = updater_program_path(dir_app.string());
    const fs::path out = tmp / "args";
    test::write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + out.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);

    const std::string text = updater_parameter_text(
        "192.168.2.205", UpdateOptions{true, false, true, false}, master.string(), plant.string());
    ASSERT_EQ(start_program_and_wait(program, text, system_clock()).kind,
              LaunchOutcome::Kind::ended);

    std::vector<std::string> got;
    std::istringstream lines(test::read_file(out));
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{program, "192.168.2.205", "2007", "FW", "NO", "PW",
                                             "NO", (master / "sim48213.sim").string(),
                                             (plant / "bin" / "bank.bin").string()}));
}
#endif

} // namespace
} // namespace trellan
