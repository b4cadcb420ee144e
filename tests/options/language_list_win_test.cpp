// The language list on Windows: "*.lng" in any case, and the files the
// system's attributes leave out, set with the system's own `attrib`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/paths.h"
#include "options/options_logic.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;

void attrib(const std::string& flags, const fs::path& file)
{
    const std::string command = "attrib " + flags + " \"" + file.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(LangListWindows, patternIgnoresCase_attributesLeaveOutFoldersAndReadOnlyFiles)
{
    test::TempDir dir;
    for (const char* name : {"English.lng", "Deutsch.LNG", "Italiano.Lng", "Hidden.lng",
                             "System.lng", "Archived.lng", "ReadOnly.lng", "readme.txt", ".lng"})
        test::write_file(dir / name, "STR0 = x\r\n");
    fs::create_directory(dir / "Folder.lng");
    attrib("+h", dir / "Hidden.lng");
    attrib("+s", dir / "System.lng");
    attrib("+a", dir / "Archived.lng");
    attrib("+r", dir / "ReadOnly.lng");

    const auto list = Create_Lang_List(utf8_from_path(dir.path()));
    EXPECT_EQ(list, (std::vector<std::string>{"Archived.lng", "Deutsch.LNG", "English.lng",
                                              "Hidden.lng", "Italiano.Lng", "System.lng"}));
    // The temporary folder is removed afterwards, the read-only file too.
    attrib("-r", dir / "ReadOnly.lng");
}

} // namespace
} // namespace trellan
