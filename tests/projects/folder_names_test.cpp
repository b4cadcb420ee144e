// Configuration names that Windows cannot hold as a folder, or that Linux
// hides, are refused on every system: configurations travel between them.
#include "projects/project_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "context/program_folders.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

// `name` ends up in the test's name and must be unique there; `text` is the folder name to try, as
// raw bytes that need not be valid UTF-8.
struct NameCase {
    const char* name;
    const char* text;
};

// Prints the readable name, since some texts hold control characters, invisible marks or broken
// UTF-8 that would garble a report.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

// Some literals are cut in two because a hex escape takes in every hex digit that follows: "\x8E"
// directly before an A would be read as \x8EA.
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
    {"serialPortZero", "com0"},
    {"printerPortZero", "LPT0.log"},
    {"printerPortSuperscriptThree", "lpt\xC2\xB3"},
    {"consoleInput", "CONIN$"},
    {"consoleOutputAnyCaseWithExtension", "conOut$.txt"},
    {"notUtf8", "Plant \xFF"},
    {"deleteCharacter", "a\x7F"},
    {"c1Control", "a\xC2\x85"},
    {"byteOrderMark", "\xEF\xBB\xBFPlant"},
    {"leftToRightMark", "Plant\xE2\x80\x8E"
                        "A"},
    {"rightToLeftMark", "\xE2\x80\x8FPlant"},
    {"rightToLeftOverride", "Plant\xE2\x80\xAEtxt.exe"},
    {"leftToRightIsolate", "a\xE2\x81\xA6"
                           "b"},
    {"popDirectionalIsolate", "a\xE2\x81\xA9"
                              "b"},
    {"softHyphen_invisibleFormat", "Pl\xC2\xADnt"},
    {"wordJoiner_invisibleFormat", "a\xE2\x81\xA0"
                                   "b"},
    {"joinerAtTheStart", "\xE2\x80\x8D"
                         "a"},
    {"nonJoinerAtTheEnd", "a\xE2\x80\x8C"},
};

class RefusedName : public testing::TestWithParam<NameCase> {};

TEST_P(RefusedName, isRefusedWithCannotCreate_andNothingIsMade)
{
    test::TempDir dir;
    AppContext ctx;
    set_program_folders(ctx, utf8_from_path(dir.path()));
    EXPECT_EQ(create_new_project(ctx, GetParam().text), Str::NameNotValid);
    // std::filesystem::is_empty throws for a folder that does not exist, so this relies on
    // set_program_folders having made Dir_Projects.
    EXPECT_TRUE(std::filesystem::is_empty(path_from_utf8(ctx.Dir_Projects)));
    // A refused name must not leave a project set in the context either.
    EXPECT_TRUE(ctx.Proj_Dir.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedName, testing::ValuesIn(refused_names),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The other side of the limit: COM10 has one digit more than a port name, CONIN lacks the $, and
// CONOUT$x goes on after it. A check that only compared beginnings would refuse them.
TEST(FolderNames, acceptedNamesNearTheReservedOnes_areCreated)
{
    test::TempDir dir;
    AppContext ctx;
    set_program_folders(ctx, utf8_from_path(dir.path()));
    // All names are created in the same projects folder, so each must differ from the others, also
    // when case is ignored.
    for (const char* name :
         {"CONSOLE", "COM10", "CONIN", "CONOUT$x", "Plant.A", "NULL",
          "\xC3\x89t\xC3\xA9 \xE6\xB0\xB4", "=x", "+1", "-a", "@b",
          // Joiners between letters shape them (Persian, Indic scripts).
          "\xD9\x85\xE2\x80\x8C\xDB\x8C", "\xE0\xA4\x95\xE2\x80\x8D\xE0\xA4\xB7"}) {
        // Adds the name to each failure, which in a loop would otherwise not tell which one
        // failed.
        SCOPED_TRACE(name);
        EXPECT_EQ(create_new_project(ctx, name), std::nullopt);
        // Success also points Proj_Dir at the new project, and its bin folder is there at once.
        EXPECT_TRUE(std::filesystem::is_directory(path_from_utf8(ctx.Proj_Dir) / "bin"));
    }
}

} // namespace
} // namespace trellan
