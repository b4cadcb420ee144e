// The command line as the commands declare it: the parser, the usage line
// after a wrong command line, the help read from the same declaration in
// every shipped language, commands that create nothing, failures that leave
// standard output empty, and names found by the case rule.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/command.h"
#include "cli_fixture.h"
#include "i18n/language.h"
#include "i18n/str.h"
#include "support/settings_xml.h"

namespace trellan::test {
namespace {

namespace fs = std::filesystem;

// The expected wording is taken from the string table by id, with `values` put into its
// placeholders, so a test names the message it wants and survives a rewording. It yields the
// default text: a test that has called choose_language can't compare its output with this.
std::string text_of(Str id, std::vector<std::string> values = {})
{
    return fill_placeholders(default_text(id), values);
}

// A command declared as the real ones are, to drive the parser alone.
class Declared final : public Command {
public:
    // The options differ in the property under test: a required address, a gateway, a bounded
    // number, one that stands in for the operands, a plain flag and a repeatable one. Those
    // without `.value` take none, which is why the table below expects `--flag=yes` to be refused.
    // Changing a property here changes which rows of that table hold.
    Declared()
        : Command(
              {.name = "try",
               .description = Str::CliHelpList,
               .operands = {{.placeholder = "NAME",
                             .count = OperandDeclaration::Count::at_least_one}},
               .options = {{.name = "--device",
                            .value = "A.B.C.D",
                            .kind = ValueKind::address,
                            .help = Str::CliOptDevice,
                            .required = true},
                           {.name = "--gateway",
                            .value = "A.B.C.D|none",
                            .kind = ValueKind::gateway,
                            .help = Str::CliOptGateway},
                           {.name = "--seconds",
                            .value = "N",
                            .kind = ValueKind::seconds,
                            .help = Str::CliOptVerifySeconds},
                           {.name = "--all", .help = Str::CliOptAll, .instead_of_operands = true},
                           {.name = "--flag", .help = Str::CliOptDryRun},
                           {.name = "--dir",
                            .value = "FOLDER",
                            .help = Str::CliHelpDir,
                            .repeatable = true}}})
    {
    }
    int run(CommandRun&, const CommandArgs&) const override { return exit_ok; }
};

// The table checks which command lines are accepted and, for the others, which message refuses
// them. The longer command line after it checks how an accepted one is split into operands and
// values.
TEST(CommandDeclaration, TheParserTakesWhatTheDeclarationSaysAndNothingElse)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<Str> refusal; // nothing: accepted
    };
    const std::vector<Case> cases = {
        {{"a", "--device", "10.0.0.1"}, std::nullopt},
        {{"--device=10.0.0.1", "a", "b", "--flag"}, std::nullopt},
        {{"--device", " 10.0.0.01 ", "--all"}, std::nullopt},
        {{"--device", "10.0.0.1", "--", "--flag"}, std::nullopt}, // an operand after "--"
        {{"a", "--device", "10.0.0.1", "--gateway", "NONE", "--seconds", "3600"}, std::nullopt},
        {{"a"}, Str::CliWrongArguments}, // the required option missing
        {{"--device", "10.0.0.1"}, Str::CliWrongArguments}, // no operand
        {{"a", "--device", "10.0.0.1", "--all"}, Str::CliWrongArguments}, // both
        {{"a", "--device"}, Str::CliMissingValue},
        {{"a", "--device", "10.0.0.1", "--flag=yes"}, Str::CliUnknownOption},
        {{"a", "--device", "10.0.0.1", "--other"}, Str::CliUnknownOption},
        {{"a", "--device", "10.0.0.256"}, Str::CliBadValue},
        {{"a", "--device", "a.b.c.d"}, Str::CliBadValue},
        {{"a", "--device", "host.example"}, Str::CliAddressParts},
        {{"a", "--device", "10.0.1"}, Str::CliAddressParts},
        {{"a", "--device", ""}, Str::CliAddressParts},
        {{"a", "--device", "10.0.0.1", "--gateway", "1.2.3.4.5"}, Str::CliAddressParts},
        {{"a", "--device", "10.0.0.1", "--seconds", "3601"}, Str::CliBadValue},
        {{"a", "--device", "10.0.0.1", "--seconds", "-1"}, Str::CliBadValue},
        {{"a", "--device", "10.0.0.1", "--seconds", "soon"}, Str::CliBadValue},
    };
    const Declared command;
    for (const Case& c : cases) {
        const Command::Parsed parsed = command.parse(c.args);
        const std::string trace = ::testing::PrintToString(c.args);
        // An accepted row has no message to compare, and the `continue` keeps the dereference of
        // `c.refusal` below from meeting an empty optional.
        if (!c.refusal) {
            EXPECT_TRUE(parsed.args.has_value()) << trace;
            continue;
        }
        EXPECT_FALSE(parsed.args.has_value()) << trace;
        EXPECT_EQ(parsed.refusal.id, *c.refusal) << trace;
    }
    // Both ways of giving a value are mixed, `--dir x` and `--dir=y`, with operands on either side
    // of the options. After `--` the word `--all` is an operand, so it neither sets the option nor
    // clashes with the operands `a` and `b`.
    const Command::Parsed split = command.parse(
        std::vector<std::string>{"a", "--dir", "x", "--device=10.0.0.9", "--dir=y", "--device",
                                 "10.0.0.1", "--flag", "--", "--all", "b"});
    ASSERT_TRUE(split.args);
    EXPECT_EQ(split.args->operands, (std::vector<std::string>{"a", "--all", "b"}));
    EXPECT_EQ(split.args->value("--device"), "10.0.0.1") << "the last one counts";
    EXPECT_EQ(split.args->all_values("--device"), std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(split.args->all_values("--dir"), (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(split.args->has("--flag"));
    EXPECT_FALSE(split.args->has("--all"));
}

class CommandLineTest : public CliTest {
protected:
    // Uses the shipped language `language` in the program folder.
    void choose_language(const std::string& language)
    {
        // The help test calls this once per language on the same folder, so a LANGUAGE folder that
        // already exists must not be an error, and neither must a file already copied.
        fs::create_directories(dir / "LANGUAGE");
        // The names are UTF-8, as in "Français", and go through path_from_utf8 so that the path is
        // right where the system's narrow encoding is another one.
        fs::copy_file(fs::path(TRELLAN_LANGUAGES_DIR) / path_from_utf8(language + ".lng"),
                      dir / "LANGUAGE" / path_from_utf8(language + ".lng"),
                      fs::copy_options::overwrite_existing);
        // The copied file alone selects nothing: the settings file in the program folder has to
        // name the language. Each call replaces the choice of the call before.
        SettingsXml{.language = language}.write_in(dir.path());
    }
};

// Counts UTF-8 characters by skipping the continuation bytes, whose top two bits are 10.
// "Français" has 9 bytes, the ç taking two, and counts as 8. Each code point is taken as one
// column, so the result would be too small for double-width characters and too large for combining
// marks.
std::size_t columns(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

// Every help, in every shipped language, fits 80 columns, and says every
// option its command declares.
TEST_F(CommandLineTest, HelpComesFromTheDeclarationsAndFitsEightyColumns)
{
    for (const char* language : {"English", "Deutsch", "Français", "Español", "Italiano"}) {
        SCOPED_TRACE(language);
        choose_language(language);
        // The outcomes are gathered first, the overview among them, so that one loop at the end
        // measures them all.
        std::vector<std::pair<std::string, CliOutcome>> helps = {{"overview", cli({"--help"})}};
        for (const auto& command : all_commands()) {
            const std::string name(command->name());
            const CliOutcome help = cli({"help", name});
            EXPECT_EQ(help.status, 0);
            // The same text whichever way it is asked for.
            EXPECT_EQ(cli({name, "--help"}).out, help.out) << name;
            EXPECT_EQ(cli({"--help", name}).out, help.out) << name;
            for (const OptionDeclaration& option : command->declaration().options) {
                // The two spaces in front tie the match to the indented option list; a mention of
                // the option after a single space in running text would not do.
                EXPECT_NE(help.out.find("  " + std::string(option.name)), std::string::npos)
                    << name << " " << option.name;
                // Str{} is the zero value of the enumeration and counts here as an option without
                // help text.
                EXPECT_NE(option.help, Str{}) << name << " " << option.name;
            }
            helps.emplace_back(name, help);
        }
        for (const auto& [what, help] : helps) {
            EXPECT_EQ(help.err, "") << what;
            std::size_t start = 0;
            while (start < help.out.size()) {
                const std::size_t end = help.out.find('\n', start);
                // On a last line without a line break `end` is npos, and substr cuts the oversized
                // length down to the rest of the text. For "ab\ncd" the lines are "ab" from 0 and
                // "cd" from 3, after which `start` becomes 5, the size, and the loop ends.
                const std::string line = help.out.substr(start, end - start);
                EXPECT_LE(columns(line), 80u) << what << ": " << line;
                start = end == std::string::npos ? help.out.size() : end + 1;
            }
        }
    }
    // A command's help is its own, not the overview.
    const CliOutcome list = cli({"list", "--help"});
    // The folder still has the last language of the loop, so this looks for a command as it is
    // typed and not for translated wording.
    EXPECT_EQ(list.out.find("trellan show"), std::string::npos) << list.out;
    EXPECT_EQ(cli({"help", "frobnicate"}).status, 2);
}

// A value that is not of its option's kind is a wrong command line: the
// reason, then the command's usage line, and exit status 2.
TEST_F(CommandLineTest, EveryMalformedValueEndsWithTheUsageLine)
{
    // Plant A exists so that `update` and `image` below can be refused only for their arguments,
    // not for an unknown name.
    ASSERT_EQ(cli({"new", "Plant A"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // The values follow the placeholders of each message: CliBadValue takes the value and then the
    // option, CliAddressParts the option, the value and the number of parts found, which is 3 for
    // `1.2.3`.
    const std::vector<Case> cases = {
        {{"new", "X", "--mode", "Q"}, text_of(Str::CliModeInvalid, {"Q"})},
        {{"new", "X", "--ip", "1.2.3"}, text_of(Str::CliAddressParts, {"--ip", "1.2.3", "3"})},
        {{"update", "Plant A", "--device", "1.2.3.4", "--verify-seconds", "soon"},
         text_of(Str::CliBadValue, {"soon", "--verify-seconds"})},
        {{"update", "Plant A", "--device", "127.0.0.300"},
         text_of(Str::CliBadValue, {"127.0.0.300", "--device"})},
        {{"image", "Plant A", "--all"}, text_of(Str::CliWrongArguments, {"image"})},
        {{"list", "extra"}, text_of(Str::CliWrongArguments, {"list"})},
    };
    for (const Case& c : cases) {
        const CliOutcome r = cli(c.args);
        const std::string trace = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, 2) << trace;
        EXPECT_EQ(r.out, "") << trace;
        const std::string usage_line = text_of(Str::CliUsage, {"trellan " + c.args.front()});
        // Only the beginning is compared, because the usage line goes on after the command's name
        // with its operands and options.
        EXPECT_TRUE(r.err.starts_with("trellan: " + c.reason + "\n" + usage_line)) << r.err;
    }
    // Two of the rows would have created X, so the refusal must come before anything is written.
    EXPECT_FALSE(fs::exists(projects() / "X"));
}

// --help, --version and every command that only reads leave the program
// folder as they found it: not even MASTER, PROJECTS or LANGUAGE is made.
TEST_F(CommandLineTest, WhatOnlyReadsCreatesNothing)
{
    // The sheet is the input of the import row and also the one entry the folder may hold after
    // each command.
    write_file(dir / "plant.csv", "name,ip\nPlant A,10.0.0.1\n");
    // Plant A doesn't exist, so some of these can fail. Their status is left unchecked on purpose:
    // a failed lookup must leave the folder alone too.
    const std::vector<std::vector<std::string>> readers = {
        {"--help"},
        {"--version"},
        {"list"},
        {"help", "new"},
        {"new", "--help"},
        {"show", "Plant A"},
        {"export"},
        {"journal", "Plant A"},
        {"image", "--all"},
        {"new", "Plant A", "--dry-run"},
        {"import", (dir / "plant.csv").string(), "--dry-run"},
        {"--json", "list"},
    };
    for (const auto& args : readers) {
        cli(args);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            left.push_back(utf8_from_path(entry.path().filename()));
        // Directory order is unspecified, but with a single expected entry the list needs no
        // sorting.
        EXPECT_EQ(left, std::vector<std::string>{"plant.csv"}) << ::testing::PrintToString(args);
    }
    // A command that writes makes them as the windows do.
    EXPECT_EQ(cli({"new", "Plant A"}).status, 0);
    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        EXPECT_TRUE(fs::is_directory(dir / folder)) << folder;
}

// A command that fails writes nothing on standard output, and its messages
// on standard error.
TEST_F(CommandLineTest, AFailureLeavesStandardOutputEmpty)
{
    ASSERT_EQ(cli({"new", "Plant A"}).status, 0);
    // Plant B's row is good and Plant C's address has three parts, so the import fails with a
    // valid row ahead of the bad one.
    write_file(dir / "bad.csv", "name,ip\nPlant B,10.0.0.2\nPlant C,10.0.0\n");
    // Where a good name comes before `Nope`, the command must not have printed the good one's
    // result by the time it fails. The empty row still gets `--dir` from cli(), so it tests a
    // command line without a command.
    const std::vector<std::vector<std::string>> failing = {
        {"export", "Nope"},
        {"export", "Plant A", "Nope"},
        {"image", "Plant A", "Nope"},
        {"show", "Nope"},
        {"import", (dir / "bad.csv").string()},
        {"new", "Plant A"},
        {"frobnicate"},
        {},
    };
    for (const auto& args : failing) {
        const CliOutcome r = cli(args);
        const std::string trace = ::testing::PrintToString(args);
        EXPECT_NE(r.status, 0) << trace;
        EXPECT_EQ(r.out, "") << trace;
        EXPECT_NE(r.err, "") << trace;
    }
}

// Names that differ only in case are one configuration for every command,
// which uses the folder's own spelling.
TEST_F(CommandLineTest, EveryCommandFindsAConfigurationByTheCaseRuleOfTheNames)
{
    // Ä and ä lie outside ASCII, so a comparison that folds only A to Z would not find this
    // configuration.
    ASSERT_EQ(cli({"new", "Plant Ä", "--ip", "10.0.0.5"}).status, 0);
    const std::string other = "plant ä";
    const CliOutcome show = cli({"show", other});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_TRUE(show.out.starts_with(text_of(Str::SummaryConfiguration, {"Plant Ä"})));
    const CliOutcome exported = cli({"export", other});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("Plant Ä,S,10.0.0.5"), std::string::npos);
    const CliOutcome image = cli({"image", "PLANT Ä"});
    EXPECT_EQ(image.status, 0) << image.err;
    // The path is built with the stored spelling. On a case-sensitive file system an image written
    // under `PLANT Ä` would be missed here.
    EXPECT_TRUE(fs::exists(path_from_utf8(configuration("Plant Ä").image())));
    EXPECT_EQ(cli({"journal", other}).status, 0);
    EXPECT_EQ(cli({"update", other, "--device", "127.0.0.1", "--dry-run"}).status, 0);

    const CliOutcome replaced = cli({"new", other, "--ip", "10.0.0.6", "--replace"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.out, text_of(Str::CliReplaced, {"Plant Ä"}) + "\n");
    write_file(dir / "rows.csv", "name,ip\nPLANT ä,10.0.0.7\n");
    const CliOutcome imported = cli({"import", (dir / "rows.csv").string(), "--replace"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    // The single row is in the second count, not the first: its name matches the existing
    // configuration, so nothing new was made.
    EXPECT_EQ(imported.out, text_of(Str::CliImportDone, {"0", "1", "0"}) + "\n");
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(projects()))
        folders.push_back(utf8_from_path(entry.path().filename()));
    EXPECT_EQ(folders, std::vector<std::string>{"Plant Ä"});
    // The last octet went from 5 to 6 with `new --replace` and to 7 with the import, so a 7 here
    // proves that the import wrote into the existing folder.
    EXPECT_NE(pargen_of("Plant Ä").find("<Ethernet_IP4>7<"), std::string::npos);
}

} // namespace
} // namespace trellan::test
