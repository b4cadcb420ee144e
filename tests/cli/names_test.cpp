// Configuration names in the console program: names that differ only in
// case are one configuration for every command, names that are not UTF-8 or
// hold invisible characters are refused, `list` says what it leaves out, and
// `rename` mends what earlier versions left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "cli_fixture.h"
#include "i18n/language.h"
#include "i18n/str.h"
#include "platform/file_lock.h"

namespace trellan::test {
namespace {

namespace fs = std::filesystem;

std::string text_of(Str id, std::vector<std::string> values = {})
{
    return fill_placeholders(default_text(id), values);
}

[[maybe_unused]] std::string not_offered(const std::string& shown, Str reason,
                                         std::vector<std::string> values = {})
{
    return "trellan: " + text_of(Str::CliNotOffered, {shown, text_of(reason, values)}) + "\n";
}

class NamesTest : public CliTest {
protected:
    std::vector<std::string> folders() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(projects()))
            names.push_back(utf8_from_path(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(NamesTest, EveryCommandFindsAConfigurationInAnyCase_andNoneMakesASecond)
{
    ASSERT_EQ(cli({"new", "Plant Ä", "--ip", "10.0.0.7"}).status, 0);
    EXPECT_EQ(cli({"show", "PLANT ä"}).status, 0);
    const CliOutcome image = cli({"image", "plant ä"});
    EXPECT_EQ(image.status, 0) << image.err;
    EXPECT_TRUE(fs::exists(projects() / path_from_utf8("Plant Ä") / "bin" / "bank.bin"));
    const CliOutcome exported = cli({"export", "pLANT Ä"});
    EXPECT_EQ(exported.status, 0);
    EXPECT_NE(exported.out.find("\r\nPlant Ä,S,10.0.0.7,"), std::string::npos) << exported.out;

    const CliOutcome twin = cli({"new", "PLANT ä"});
    EXPECT_EQ(twin.status, 1);
    EXPECT_EQ(twin.err, "trellan: " + text_of(Str::CliNameTaken, {"Plant Ä"}) + "\n")
        << "names the existing spelling and --replace";

    const std::string sheet_text = "name,ip\nPLANT Ä,10.0.0.9\n";
    const CliOutcome refused = cli({"import", sheet(sheet_text)});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.rfind(
                  "trellan: " +
                      text_of(Str::CliSheetLine, {"2", text_of(Str::CliNameTaken, {"Plant Ä"})}) +
                      "\n",
                  0),
              0u)
        << refused.err;
    const CliOutcome replaced = cli({"import", sheet(sheet_text), "--replace"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.out, text_of(Str::CliImportDone, {"0", "1", "0"}) + "\n");
    EXPECT_EQ(folders(), std::vector<std::string>{"Plant Ä"}) << "the existing spelling stays";
    EXPECT_NE(pargen_of("Plant Ä").find("<Ethernet_IP4>9</Ethernet_IP4>"), std::string::npos);
}

// A name that is not UTF-8, or that hides characters, is refused by `new`
// and by `import`, with the sheet's line.
TEST_F(NamesTest, NamesThatAreNotUtf8OrHideCharactersAreRefused)
{
    for (const char* name : {"Plant \xFF", "Plant\xE2\x80\xAEtxt", "\xEF\xBB\xBFPlant", "COM0"}) {
        SCOPED_TRACE(name);
        const CliOutcome r = cli({"new", name});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "trellan: " + text_of(Str::NameNotValid) + "\n");
    }
    // After a UTF-8 mark the bytes are taken as they are, so the bad one
    // reaches the name check and is refused on its own line.
    const CliOutcome r = cli({"import", sheet("\xEF\xBB\xBFname,ip\r\nGood,10.0.0.1\r\n"
                                              "Bad \xC3\x28,10.0.0.2\r\n"
                                              "a\xE2\x80\x8F"
                                              "b,10.0.0.3\r\n")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err.rfind(
            "trellan: " + text_of(Str::CliSheetLine, {"3", text_of(Str::NameNotValid)}) + "\n" +
                "trellan: " + text_of(Str::CliSheetLine, {"4", text_of(Str::NameNotValid)}) + "\n",
            0),
        0u)
        << r.err;
    EXPECT_EQ(folders(), std::vector<std::string>{"Good"});
}

#ifndef _WIN32 // folders of bytes that are not UTF-8, case twins, links
TEST_F(NamesTest, ListSaysWhatItDoesNotOffer)
{
    for (const char* name : {"Alpha", "alpha", "bad\xFF", "a\\b",
                             "a\xE2\x80\x8E"
                             "b"})
        fs::create_directories(projects() / name);
    fs::create_directory_symlink("Alpha", projects() / "Link");
    write_file(projects() / "notes.txt", "a file is no configuration");

    const CliOutcome r = cli({"list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Alpha\n");
    EXPECT_EQ(r.err, not_offered("Link", Str::NotOfferedLink) +
                         not_offered("a\\\\b", Str::NotOfferedName) +
                         not_offered("alpha", Str::NotOfferedCaseTwin, {"Alpha"}) +
                         not_offered("a\\u200Eb", Str::NotOfferedName) +
                         not_offered("bad\\xFF", Str::NotOfferedNotUtf8));
}

// What `list` leaves out can be renamed into a configuration: the folder
// moves with its journal and report; the new name follows every rule.
TEST_F(NamesTest, RenameMendsWhatListLeavesOut)
{
    ASSERT_EQ(cli({"new", "Alpha"}).status, 0);
    fs::create_directories(projects() / "alpha");
    fs::create_directories(projects() / "bad\xFF");
    write_file(projects() / "bad\xFF" / "journal.csv", "journal");
    write_file(projects() / "bad\xFF" / "report.html", "report");
    fs::create_directory_symlink("Alpha", projects() / "Link");

    const CliOutcome mended = cli({"rename", "bad\xFF", "Mended"});
    EXPECT_EQ(mended.status, 0) << mended.err;
    EXPECT_EQ(mended.out, text_of(Str::CliRenamed, {"bad\\xFF", "Mended"}) + "\n");
    EXPECT_EQ(read_file(projects() / "Mended" / "journal.csv"), "journal");
    EXPECT_EQ(read_file(projects() / "Mended" / "report.html"), "report");

    EXPECT_EQ(cli({"rename", "alpha", "Alpha 2"}).status, 0) << "a case twin";
    EXPECT_EQ(cli({"rename", "ALPHA", "alpha"}).status, 0) << "only the case changes";
    EXPECT_EQ(folders(), (std::vector<std::string>{"Alpha 2", "Link", "Mended", "alpha"}));

    struct Refusal {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Refusal refusals[] = {
        {{"rename", "Mended", "ALPHA 2"}, 1, "trellan: " + text_of(Str::NameExists) + "\n"},
        // The link now leads nowhere, so it takes no name; it is not
        // replaced either.
        {{"rename", "Mended", "Link"},
         1,
         "trellan: " + text_of(Str::NameNotValid) + " " + std::strerror(EEXIST) + "\n"},
        {{"rename", "Mended", "x\xFF"}, 1, "trellan: " + text_of(Str::NameNotValid) + "\n"},
        {{"rename", "Mended", "LPT0"}, 1, "trellan: " + text_of(Str::NameNotValid) + "\n"},
        {{"rename", "Nobody", "Somebody"},
         1,
         "trellan: " + text_of(Str::CliNoConfiguration, {"Nobody"}) + "\n"},
        {{"rename", "Link", "Linked"}, 1, not_offered("Link", Str::NotOfferedLink)},
        {{"rename", "Mended"},
         2,
         "trellan: " + text_of(Str::CliWrongArguments, {"rename"}) + "\n" +
             text_of(Str::CliUsage, {"trellan rename FOLDER NEW"}) + "\n"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.args[1] + " -> " + (c.args.size() > 2 ? c.args[2] : ""));
        const CliOutcome r = cli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(folders(), (std::vector<std::string>{"Alpha 2", "Link", "Mended", "alpha"}));
}

// While another process writes the configuration (an update, the settings
// dialog's OK), it is not renamed under it.
TEST_F(NamesTest, RenameIsRefusedWhileAnotherProcessHoldsTheConfiguration)
{
    ASSERT_EQ(cli({"new", "Busy"}).status, 0);
    const std::string lock = configuration("Busy").lock_file();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const LockAttempt held = try_lock_file(lock, "program=window\nconfiguration=Busy\n");
        const char ok = held.kind == LockAttempt::Kind::taken ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = '0';
    (void)!::read(ready[0], &ok, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(ok, '1');

    const CliOutcome refused = cli({"rename", "Busy", "Quiet"});
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Busy"), std::string::npos) << refused.err;
    EXPECT_EQ(folders(), std::vector<std::string>{"Busy"});

    EXPECT_EQ(cli({"rename", "Busy", "Quiet"}).status, 0) << "the holder has ended";
    EXPECT_EQ(folders(), std::vector<std::string>{"Quiet"});
}
#endif

} // namespace
} // namespace trellan::test
