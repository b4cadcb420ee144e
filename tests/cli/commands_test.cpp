// `trellan list`, `show`, `image`, the program's own options, its exit
// statuses and its language.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_fixture.h"
#include "common/product.h"
#include "common/sha256.h"
#include "i18n/language.h"
#include "i18n/str.h"
#include "image/bin_image.h"
#include "projects/project_folders.h"
#include "support/settings_xml.h"

namespace trellan::test {
namespace {

namespace fs = std::filesystem;

// Gives the default wording of a message with its placeholders filled. The language test at the
// end spells out its German text instead, since this can't supply it.
std::string text_of(Str id, std::vector<std::string> values = {})
{
    return fill_placeholders(default_text(id), values);
}

class CommandsTest : public CliTest {};

// The output is compared twice: with what Load_Existing_Configuration returns, so that both keep
// the same list, and with a literal, so that a change in that function's order or filter is
// noticed as well.
TEST_F(CommandsTest, ListShowsWhatTheOpenDialogLists)
{
    for (const char* name : {"beta", "Alpha", "gamma 水", "Beta 2"})
        ASSERT_EQ(cli({"new", name}).status, 0);
    // Not configurations: hidden, a file, a link, a name the program refuses.
    fs::create_directory(projects() / ".hidden");
    write_file(projects() / "file", "x");
    std::error_code no_links_here; // Windows without the right to make links
    // With the error_code argument a refusal doesn't throw. The test then goes on without the
    // link, and the expected list stays the same.
    fs::create_directory_symlink(projects() / "beta", projects() / "link", no_links_here);
#ifndef _WIN32 // Windows drops a trailing full stop from every name it is given
    fs::create_directory(projects() / "trailing.");
#endif

    const CliOutcome r = cli({"list"});
    EXPECT_EQ(r.status, 0);
    std::string expected;
    for (const std::string& name : Load_Existing_Configuration(utf8_from_path(projects())))
        expected += name + "\n";
    EXPECT_EQ(r.out, expected);
    // The order ignores case: by plain byte values `Beta 2` would come before `beta`, as B is 0x42
    // and b is 0x62.
    EXPECT_EQ(r.out, "Alpha\nbeta\nBeta 2\ngamma 水\n");
    EXPECT_EQ(cli({"list", "extra"}).status, 2);
}

TEST_F(CommandsTest, ShowGivesTheSettingsAndTheFindings)
{
    ASSERT_EQ(cli({"new", "Plant A", "--ip", "10.0.0.255", "--mask", "255.255.255.0"}).status, 0);
    // The digest is worked out from an image built here from the same ParGen.xml. No `image`
    // command has run, so `show` can't depend on a saved image file.
    BinImageBuilder builder;
    ASSERT_TRUE(builder.Create_Bin(configuration("Plant A").pargen()).ok());
    const std::string digest = sha256_hex(
        std::string_view(reinterpret_cast<const char*>(builder.image().data()), bin_image_size));
    // Found by the same case rule as the names.
    const CliOutcome r = cli({"show", "plant a"});
    EXPECT_EQ(r.status, 0);
    // The whole text is compared, so order and blank lines count too. Mode S and the missing
    // gateway were not given to `new`; they are the defaults.
    EXPECT_EQ(r.out, text_of(Str::SummaryConfiguration, {"Plant A"}) +
                         "\nMode: S\nIP ADDRESS: 10.0.0.255\nSUBNET Mask: 255.255.255.0\n"
                         "GATEWAY: none\n" +
                         text_of(Str::CliImageSha256, {digest}) + "\n\nNetwork findings:\n" +
                         text_of(Str::AddressIsBroadcast, {"10.0.0.255", "10.0.0.0/24"}) + "\n");

    // The element is left unclosed, so the settings can't be parsed. The configuration still
    // exists, and the message must name the file at fault.
    write_file(projects() / "Plant A" / "ParGen.xml", "<Par_Gen>");
    const CliOutcome unreadable = cli({"show", "Plant A"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_NE(unreadable.err.find(configuration("Plant A").pargen()), std::string::npos);
    EXPECT_EQ(cli({"show", "Nobody"}).status, 1);
}

// The image is Update Device's: the same builder on the same file, the same
// bytes, and the same refusal of a settings file it cannot read.
TEST_F(CommandsTest, ImageWritesWhatUpdateDeviceWrites)
{
    // Mode and gateway are set away from their defaults, so an image built from default values
    // would not match.
    ASSERT_EQ(
        cli({"new", "Plant A", "--mode", "T", "--ip", "10.1.2.3", "--gateway", "10.1.2.1"}).status,
        0);
    ASSERT_EQ(cli({"new", "Plant B"}).status, 0);
    const CliOutcome r = cli({"image", "Plant A"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, text_of(Str::CliImageSaved, {configuration("Plant A").image()}) + "\n");
    BinImageBuilder builder;
    ASSERT_TRUE(builder.Create_Bin(configuration("Plant A").pargen()).ok());
    const std::string image = read_file(configuration("Plant A").image());
    EXPECT_EQ(image, std::string(builder.image().begin(), builder.image().end()));
    // Naming one configuration must leave the other without an image, and `--all` below then has
    // to create it.
    EXPECT_FALSE(fs::exists(configuration("Plant B").image()));

    EXPECT_EQ(cli({"image", "--all"}).status, 0);
    EXPECT_EQ(read_file(configuration("Plant B").image()).size(), bin_image_size);

    write_file(configuration("Plant B").pargen(), "<Par_Gen><x></Par_Gen>");
    BinImageBuilder broken;
    // The builder's own message is kept as the expected reason, which ties the command's refusal
    // to the one the builder gives for the same file.
    const Status refused = broken.Create_Bin(configuration("Plant B").pargen());
    ASSERT_FALSE(refused.ok());
    // After a failure, what was written is said with the messages.
    const CliOutcome failed = cli({"image", "--all"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    // Plant B's failure comes first, although Plant A precedes it by name. The line on the saved
    // image moves from standard output to standard error once something has failed.
    EXPECT_EQ(failed.err, "trellan: Plant B: " + refused.message() + "\n" +
                              text_of(Str::CliImageSaved, {configuration("Plant A").image()}) +
                              "\n");
    EXPECT_EQ(read_file(configuration("Plant A").image()), image) << "the others are still written";

    // Neither a name nor `--all`, or both at once, is a wrong command line and gives 2. A
    // well-formed command with an unknown name gives 1.
    EXPECT_EQ(cli({"image"}).status, 2);
    EXPECT_EQ(cli({"image", "Plant A", "--all"}).status, 2);
    EXPECT_EQ(cli({"image", "Nobody"}).status, 1);
}

TEST_F(CommandsTest, ExitStatusesAndTheProgramsOwnOptions)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // The `update` rows show that the command line is judged before the name is looked up:
    // `Nobody` gives 2 while `--device` is missing and 1 once it is there, and a bad number gives
    // 2 although X doesn't exist.
    for (const Case& c : std::vector<Case>{
             {{}, 2},
             {{"frobnicate"}, 2},
             {{"--help"}, 0},
             {{"list", "--help"}, 0},
             {{"--version"}, 0},
             {{"show"}, 2},
             {{"show", "Nobody"}, 1},
             {{"journal", "Nobody"}, 1},
             {{"update", "Nobody"}, 2},
             {{"update", "Nobody", "--device", "127.0.0.1"}, 1},
             {{"update", "X", "--device", "1.2.3.4", "--verify-seconds", "soon"}, 2}}) {
        const CliOutcome r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args) << r.err;
        // Every refusal and failure says something on standard error.
        EXPECT_EQ(r.err.empty(), c.status == 0) << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(cli({"--version"}).out, "trellan " + std::string(sw_version) + "\n");
    const CliOutcome help = cli({"--help"});
    for (const char* command :
         {"list", "show NAME", "new NAME", "import SHEET.csv", "export", "image NAME",
          "update NAME --device", "journal NAME", "report NAME", "--dir FOLDER"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;

    // run_cli is called directly because cli() puts its own `--dir` in front. A folder that
    // doesn't exist is a failure with status 1, and it must not be created.
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string> missing = {"--dir", (dir / "nowhere").string(), "list"};
    EXPECT_EQ(run_cli(missing, out, err, services), 1);
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// The messages come in the language of the program folder's Trellan.xml;
// the file itself is never written.
TEST_F(CommandsTest, MessagesSpeakTheChosenLanguage)
{
    fs::create_directory(dir / "LANGUAGE");
    fs::copy_file(fs::path(TRELLAN_LANGUAGES_DIR) / "Deutsch.lng",
                  dir / "LANGUAGE" / "Deutsch.lng");
    SettingsXml{.language = "Deutsch"}.write_in(dir.path());
    // Read after the language has been set, so the comparison below sees only what the commands
    // themselves change.
    const std::string settings = read_file(dir / "Trellan.xml");

    const CliOutcome r = cli({"show", "Nobody"});
    EXPECT_EQ(r.err, "trellan: Es gibt keine Konfiguration namens Nobody.\n");
    EXPECT_NE(cli({"--help"}).out.find("Rückgabewert"), std::string::npos);
    EXPECT_EQ(read_file(dir / "Trellan.xml"), settings);
    EXPECT_FALSE(fs::exists(dir / "Trellan.lock"));
}

} // namespace
} // namespace trellan::test
