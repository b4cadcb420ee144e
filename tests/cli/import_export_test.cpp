// `trellan import`, `new` and `export`: sheets as spreadsheet programs write
// them, each kind of refused row, and files byte for byte as the dialogs
// write them.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_fixture.h"
#include "i18n/language.h"
#include "i18n/str.h"

namespace trellan::test {
namespace {

namespace fs = std::filesystem;

// Runs the command line through the fixture's cli() and checks three things: exit status, the
// exact text on both output streams, and the files left under projects(). A test writes its sheet
// to disk, passes the path to import, then compares pargen_of() with the document that
// pargen_document() builds from the same settings. Expected messages come from the program's own
// default texts, so a test pins which message appears and with which values, not its wording.
// Status 0 means done, 1 a refusal while working, 2 a wrong command line.
std::string line_refusal(int line, const std::string& reason)
{
    // The reason goes in as a finished text, so a caller fills the reason's own placeholders
    // first, as with text_of(Str::CliModeInvalid, {"Q"}).
    return "trellan: " +
           fill_placeholders(default_text(Str::CliSheetLine),
                             std::vector<std::string>{std::to_string(line), reason}) +
           "\n";
}

// Gives the message without prefix or line end; callers add "trellan: " and "\n" where the program
// prints them. The values go in by position, so their order has to match the text.
std::string text_of(Str id, std::vector<std::string> values = {})
{
    return fill_placeholders(default_text(id), values);
}

class ImportTest : public CliTest {};

// Sheets that are read alike, however a spreadsheet program wrote them.
TEST_F(ImportTest, EverySpellingOfASheetGivesTheDialogsFiles)
{
    // `why` is printed with a failure through SCOPED_TRACE; `bytes` is the raw sheet with its own
    // line ends.
    struct Case {
        const char* why;
        std::string bytes;
    };
    // The three sheets must describe the same two configurations, since one set of expectations
    // serves them all. An empty mode counts as S, an empty gateway and NONE both mean no gateway,
    // and the row of bare commas is neither created nor refused. Mind the byte-order mark: a hex
    // escape swallows any hex digits after it, so a first column starting with a to f would need
    // the literal split there.
    const std::vector<Case> cases = {
        {"comma, LF, no mark", "name,mode,ip,mask,gateway\n"
                               "Plant A,T,10.0.0.7,255.255.0.0,10.0.0.1\n"
                               "Plant B,S,192.168.1.20,255.255.255.0,\n"},
        {"semicolon, CR LF, byte-order mark, columns in another order, extra column",
         "\xEF\xBB\xBFgateway;Name;comment;IP;mask;mode\r\n"
         "10.0.0.1;Plant A;\"Hall 3; north, \"\"old\"\" side\";10.0.0.7;255.255.0.0;t\r\n"
         ";Plant B;;192.168.1.20;255.255.255.0;S\r\n"},
        {"quoted names and a comment over two lines, gateway none, blanks",
         "comment,name,mode,ip,mask,gateway\r\n"
         "\"first\r\nsecond\",\"Plant A\",T, 10.0.0.7 ,255.255.0.0,10.0.0.1\r\n"
         ",Plant B,,192.168.1.20,255.255.255.0,NONE\r\n"
         ",,,,,\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Without this the second sheet would find Plant A and Plant B from the first one and have
        // both rows refused as taken.
        fs::remove_all(projects());
        const CliOutcome r = cli({"import", sheet(c.bytes)});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The three numbers are created, replaced and refused rows, here 2, 0 and 0.
        EXPECT_EQ(r.out, text_of(Str::CliImportDone, {"2", "0", "0"}) + "\n");
        // The leading 1 stands for mode T and 0 for S; the last argument is the gateway, with
        // nullopt for none.
        EXPECT_EQ(pargen_of("Plant A"),
                  pargen_document(dialog_values(1, {"10", "0", "0", "7"}, {"255", "255", "0", "0"},
                                                std::array<std::string, 4>{"10", "0", "0", "1"})));
        EXPECT_EQ(pargen_of("Plant B"),
                  pargen_document(dialog_values(0, {"192", "168", "1", "20"},
                                                {"255", "255", "255", "0"}, std::nullopt)));
        EXPECT_TRUE(fs::is_directory(projects() / "Plant A" / "bin"));
    }
}

// Each kind of bad row is refused with its line and the dialogs' reason; it
// leaves nothing behind, and the good rows around it are created.
TEST_F(ImportTest, RefusedRowsSayWhereAndWhyAndChangeNothing)
{
    // Must exist before the import, so that the sheet's row of the same name meets a taken name.
    ASSERT_EQ(cli({"new", "Existing", "--ip", "10.1.1.1"}).status, 0);
    const std::string existing = pargen_of("Existing");
    const CliOutcome r = cli({"import", sheet("name,mode,ip,mask,gateway,note\n"
                                              "Good 1,S,10.0.0.2,255.0.0.0,,\n"
                                              ",S,10.0.0.3,255.0.0.0,,\n"
                                              "CON,S,10.0.0.4,255.0.0.0,,\n"
                                              "a:b,S,10.0.0.5,255.0.0.0,,\n"
                                              "Existing,S,10.0.0.6,255.0.0.0,,\n"
                                              "Bad ip,S,10.0.300.7,255.0.0.0,,\n"
                                              "Short mask,S,10.0.0.8,255.0.0,,\n"
                                              "Bad gateway,S,10.0.0.9,255.0.0.0,10.x.0.1,\n"
                                              "Bad mode,Q,10.0.0.10,255.0.0.0,,\n"
                                              "good 1,S,10.0.0.11,255.0.0.0,,\"spans\n"
                                              "two lines\"\n"
                                              "Good 2,T,10.0.0.12,255.0.0.0,10.0.0.1,\n")});
    // One refused row is enough for status 1, although two rows were created.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, line_refusal(3, text_of(Str::NameEmpty)) +
                         line_refusal(4, text_of(Str::NameNotValid)) +
                         line_refusal(5, text_of(Str::NameNotValid)) +
                         line_refusal(6, text_of(Str::CliNameTaken, {"Existing"})) +
                         line_refusal(7, text_of(Str::Ip3Range)) +
                         line_refusal(8, text_of(Str::CliAddressParts, {"mask", "255.0.0", "3"})) +
                         line_refusal(9, text_of(Str::Gateway2Range)) +
                         line_refusal(10, text_of(Str::CliModeInvalid, {"Q"})) +
                         line_refusal(11, text_of(Str::CliSheetDuplicate, {"good 1", "2"})) +
                         // With a refusal, the summary goes with the messages.
                         text_of(Str::CliImportDone, {"2", "0", "9"}) + "\n");
    EXPECT_EQ(r.out, "");

    // Listing the whole folder also catches something left behind by a refused row, which a check
    // of the expected names alone would miss.
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(projects()))
        folders.push_back(utf8_from_path(entry.path().filename()));
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"Existing", "Good 1", "Good 2"}));
    EXPECT_EQ(pargen_of("Existing"), existing) << "a refused row changed a configuration";
}

TEST_F(ImportTest, ReplaceGivesExistingConfigurationsTheRowsSettings)
{
    ASSERT_EQ(cli({"new", "Plant A"}).status, 0);
    ASSERT_EQ(cli({"new", "Plant B"}).status, 0);
    // Overwrites the valid file that `new` made with markup that cannot be parsed, to test
    // replacing a configuration whose old settings are unreadable.
    write_file(projects() / "Plant B" / "ParGen.xml", "<Par_Gen><unclosed>");
    const std::string rows = "name,mode,ip,mask,gateway\n"
                             "Plant A,T,10.0.0.7,255.255.0.0,10.0.0.1\n"
                             "Plant B,S,10.0.0.8,255.255.0.0,\n"
                             "Plant C,S,10.0.0.9,255.255.0.0,\n";
    const CliOutcome r = cli({"import", sheet(rows), "--replace"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Plant C is the one created; Plant A and the unreadable Plant B both count as replaced, none
    // as refused.
    EXPECT_EQ(r.out, text_of(Str::CliImportDone, {"1", "2", "0"}) + "\n");
    EXPECT_EQ(pargen_of("Plant A"),
              pargen_document(dialog_values(1, {"10", "0", "0", "7"}, {"255", "255", "0", "0"},
                                            std::array<std::string, 4>{"10", "0", "0", "1"})));
    // The file that could not be read is kept beside the new one, as OK in
    // the settings dialog keeps it.
    EXPECT_EQ(read_file(projects() / "Plant B" / "ParGen.xml.unreadable"), "<Par_Gen><unclosed>");
    EXPECT_TRUE(fs::exists(projects() / "Plant C" / "ParGen.xml"));
}

TEST_F(ImportTest, SheetsThatCannotBeImportedAtAll)
{
    // The command line is well formed and the file is absent, so the status is 1 and not 2.
    EXPECT_EQ(cli({"import", (dir / "missing.csv").string()}).status, 1);
    // Without a name column no row can be assigned to a configuration, so the sheet is refused as
    // a whole, with neither a line number nor a summary.
    const CliOutcome no_name = cli({"import", sheet("label,ip\nPlant A,10.0.0.1\n")});
    EXPECT_EQ(no_name.status, 1);
    EXPECT_EQ(no_name.err, "trellan: " + text_of(Str::CliSheetNoName) + "\n");
    const CliOutcome torn =
        cli({"import", sheet("name,ip\nPlant A,10.0.0.1\n\"Plant B,10.0.0.2\nPlant C,10.0.0.3\n")});
    EXPECT_EQ(torn.status, 1);
    EXPECT_EQ(torn.err, line_refusal(3, text_of(Str::CliSheetTorn)) +
                            text_of(Str::CliImportDone, {"1", "0", "1"}) + "\n");
    EXPECT_TRUE(fs::exists(projects() / "Plant A")) << "the rows before the torn one are whole";
    // A missing sheet argument and an unknown option are both wrong command lines, hence 2 where
    // the absent file above gave 1.
    EXPECT_EQ(cli({"import"}).status, 2);
    EXPECT_EQ(cli({"import", "a.csv", "--force"}).status, 2);
}

TEST_F(ImportTest, ExportedSheetImportsToTheSameFiles)
{
    // Covers what a round trip could lose: both separators inside a name, letters outside ASCII,
    // an octet with a leading zero and a gateway spelled "none".
    const CliOutcome imported =
        cli({"import", sheet("name;mode;ip;mask;gateway\r\n"
                             "\"Hall 3, north; east\";T;10.0.0.7;255.255.0.0;10.0.0.1\r\n"
                             "Plant ÄÖÜ 水;S;010.0.0.8;255.255.255.0;\r\n"
                             "plain;S;10.0.0.9;255.255.255.252;none\r\n")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const CliOutcome exported = cli({"export"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // The export uses commas and CR LF whatever the imported sheet used, quotes the name that
    // holds a comma, and leaves a missing gateway empty. The octet 010 stays as typed. "plain"
    // comes before "Plant" because the order ignores case; by bytes the capital P would come
    // first.
    EXPECT_EQ(exported.out, "\xEF\xBB\xBFname,mode,ip,mask,gateway\r\n"
                            "\"Hall 3, north; east\",T,10.0.0.7,255.255.0.0,10.0.0.1\r\n"
                            "plain,S,10.0.0.9,255.255.255.252,\r\n"
                            "Plant ÄÖÜ 水,S,010.0.0.8,255.255.255.0,\r\n");

    // Keeps the file's bytes by configuration name, to compare after the folders are gone.
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::directory_iterator(projects()))
        before[utf8_from_path(entry.path().filename())] = read_file(entry.path() / "ParGen.xml");
    // The second import has to create the configurations anew; left in place, they would be
    // refused as taken.
    fs::remove_all(projects());
    ASSERT_EQ(cli({"import", sheet(exported.out, "exported.csv")}).status, 0);
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(pargen_of(name), bytes) << name;

    // A sheet with a row missing is no sheet: nothing on standard output.
    const CliOutcome some = cli({"export", "plain", "nobody"});
    EXPECT_EQ(some.status, 1);
    EXPECT_EQ(some.out, "");
    EXPECT_EQ(some.err, "trellan: " + text_of(Str::CliNoConfiguration, {"nobody"}) + "\n");
}

TEST_F(ImportTest, NewChecksEverythingBeforeItCreatesAnything)
{
    const CliOutcome made = cli({"new", "Plant A"});
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(made.out, text_of(Str::CliCreated, {"Plant A"}) + "\n");
    // With no options given, the new file holds exactly the defaults.
    EXPECT_EQ(pargen_of("Plant A"), pargen_document(pargen_defaults()));

    // A value that is not of its option's kind is a wrong command line, said
    // with the usage line; a name that is taken (in any case) or not valid
    // is refused.
    const std::string usage =
        text_of(Str::CliUsage,
                {"trellan new NAME [--mode S|T] [--ip A.B.C.D] [--mask A.B.C.D]\n"
                 "                   [--gateway A.B.C.D|none] [--replace] [--dry-run]"}) +
        "\n";
    // `err` leaves out the "trellan: " prefix, which the loop adds.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 2 goes with the usage line and status 1 without it. An octet of 256 is a bad option
    // value here, and the parts message names the option where a sheet's names the column. "PLANT
    // a" is refused with the stored spelling, "Plant A".
    const std::vector<Case> cases = {
        {{"new", "Plant B", "--ip", "10.0.0.256"},
         2,
         text_of(Str::CliBadValue, {"10.0.0.256", "--ip"}) + "\n" + usage},
        {{"new", "Plant B", "--mask=255.255"},
         2,
         text_of(Str::CliAddressParts, {"--mask", "255.255", "2"}) + "\n" + usage},
        {{"new", "Plant B", "--gateway", "1.2.3.4.5"},
         2,
         text_of(Str::CliAddressParts, {"--gateway", "1.2.3.4.5", "5"}) + "\n" + usage},
        {{"new", "Plant B", "--mode", "X"}, 2, text_of(Str::CliModeInvalid, {"X"}) + "\n" + usage},
        {{"new", "Plant A"}, 1, text_of(Str::CliNameTaken, {"Plant A"}) + "\n"},
        {{"new", "PLANT a"}, 1, text_of(Str::CliNameTaken, {"Plant A"}) + "\n"},
        {{"new", "../up"}, 1, text_of(Str::NameNotValid) + "\n"},
        {{"new", "Plant B", "--ip"}, 2, text_of(Str::CliMissingValue, {"--ip"}) + "\n" + usage},
        {{"new", "Plant B", "--colour", "red"},
         2,
         text_of(Str::CliUnknownOption, {"new", "--colour"}) + "\n" + usage},
        {{"new"}, 2, text_of(Str::CliWrongArguments, {"new"}) + "\n" + usage},
    };
    for (const Case& c : cases) {
        const CliOutcome r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_EQ(r.err, "trellan: " + c.err) << c.args.back();
        EXPECT_EQ(r.out, "") << c.args.back();
        // No case may leave Plant B behind, and no earlier step of this test creates it, so the
        // check holds for the cases with other names too.
        EXPECT_FALSE(fs::exists(projects() / "Plant B")) << c.args.back();
    }

    ASSERT_EQ(
        cli({"new", "Plant C", "--mode", "T", "--ip", "10.9.8.7", "--gateway", "10.9.8.1"}).status,
        0);
    EXPECT_EQ(pargen_of("Plant C"),
              pargen_document(dialog_values(1, {"10", "9", "8", "7"}, {"255", "255", "255", "0"},
                                            std::array<std::string, 4>{"10", "9", "8", "1"})));
}

} // namespace
} // namespace trellan::test
