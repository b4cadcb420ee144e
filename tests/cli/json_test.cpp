// `trellan --json`: one document on standard output for every command, its
// errors included, parsed here with nlohmann as a script would; new and
// import with --replace and --dry-run as a module drives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "common/sha256.h"
#include "i18n/language.h"
#include "i18n/str.h"
#include "image/bin_image.h"
#include "update/journal.h"

namespace trellan::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs commands with --json and checks that their results, errors and exit status agree in one
// parsed document. run_json() enforces the shape common to all documents, so a test compares just
// the facts of its own command. Those facts are checked against the files on disk or values
// computed through the library, not against the text output alone. For --replace and --dry-run,
// the planned document is taken first and then compared with the one from the real run, which
// works because a dry run leaves the files as they were.
std::string text_of(Str id, std::vector<std::string> values = {})
{
    return fill_placeholders(default_text(id), values);
}

// The settings as the documents show them: addresses are dotted strings, and a missing gateway is
// an empty string, not null.
json values(const std::string& mode, const std::string& ip, const std::string& mask,
            const std::string& gateway)
{
    return json{{"mode", mode}, {"ip", ip}, {"mask", mask}, {"gateway", gateway}};
}

// Adds a checked way to run a command with --json, and a digest worked out without the command
// line.
class JsonTest : public CliTest {
protected:
    struct Document {
        // Starts at -1, which is none of the statuses expected in these tests.
        int status = -1;
        json doc;
        // Kept so that tests can check that standard error stayed silent.
        std::string err;
    };
    // `trellan --json args...`: its standard output must be one document
    // of the agreed shape, whatever the command did.
    Document run_json(std::vector<std::string> args)
    {
        // The option belongs to the program and not to a command, so it goes in front; with empty
        // arguments it is the whole command line.
        args.insert(args.begin(), "--json");
        const CliOutcome r = cli(args);
        Document d{r.status, json(), r.err};
        EXPECT_TRUE(r.out.ends_with("\n")) << r.out;
        // With exceptions turned off, text that is not JSON gives a discarded value, which lets
        // the failure below print the output.
        d.doc = json::parse(r.out, nullptr, false);
        EXPECT_FALSE(d.doc.is_discarded()) << r.out;
        // Stops here because at() on a discarded value would throw and hide the message above.
        if (d.doc.is_discarded())
            return d;
        EXPECT_EQ(d.doc.at("schema").get<int>(), 1);
        // `ok` and an empty `errors` must both go exactly with status 0. An import with one
        // refused row therefore has ok false, even though its results list the rows that
        // succeeded.
        EXPECT_EQ(d.doc.at("ok").get<bool>(), r.status == 0) << r.out;
        EXPECT_TRUE(d.doc.at("results").is_array());
        EXPECT_TRUE(d.doc.at("errors").is_array());
        EXPECT_EQ(d.doc.at("errors").empty(), r.status == 0) << r.out;
        // at() throws when a key is absent, so `line`, `name` and `reason` have to be there even
        // where line or name is null.
        for (const json& error : d.doc.at("errors")) {
            EXPECT_TRUE(error.at("line").is_null() || error.at("line").is_number_integer());
            EXPECT_TRUE(error.at("name").is_null() || error.at("name").is_string());
            EXPECT_FALSE(error.at("reason").get<std::string>().empty());
        }
        return d;
    }
    // Builds the image in memory from the stored settings, giving a digest to hold against the
    // ones that `show` and `image` report.
    std::string image_digest(const std::string& name)
    {
        BinImageBuilder builder;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(builder.Create_Bin(configuration(name).pargen()).ok());
        // The view points into the builder's buffer, so it is hashed while the builder is still
        // alive.
        return sha256_hex(std::string_view(reinterpret_cast<const char*>(builder.image().data()),
                                           bin_image_size));
    }
};

// Every command gives one document with the same facts as its text; errors
// go into it, and standard error stays silent.
TEST_F(JsonTest, EveryCommandGivesOneDocument)
{
    const Document created = run_json({"new", "Plant A", "--mode", "T", "--ip", "10.0.0.255",
                                       "--mask", "255.255.255.0", "--gateway", "10.0.0.1"});
    EXPECT_EQ(created.status, 0);
    EXPECT_EQ(created.doc.at("command"), "new");
    ASSERT_EQ(cli({"new", "Plant B"}).status, 0);

    const Document list = run_json({"list"});
    EXPECT_EQ(list.doc.at("results"), json::parse(R"([{"name":"Plant A"},{"name":"Plant B"}])"));

    const Document show = run_json({"show", "Plant A"});
    ASSERT_EQ(show.doc.at("results").size(), 1u);
    // Refers into show.doc, so `show` has to outlive the checks that use it, down to the
    // comparison with the written image.
    const json& shown = show.doc.at("results")[0];
    EXPECT_EQ(shown.at("name"), "Plant A");
    EXPECT_EQ(shown.at("folder"), configuration("Plant A").folder);
    EXPECT_EQ(shown.at("values"), values("T", "10.0.0.255", "255.255.255.0", "10.0.0.1"));
    EXPECT_EQ(shown.at("image_sha256"), image_digest("Plant A"));
    EXPECT_EQ(shown.at("findings"),
              json::array({text_of(Str::AddressIsBroadcast, {"10.0.0.255", "10.0.0.0/24"})}));

    const Document exported = run_json({"export"});
    // Plant B was made without options and shows the defaults, with its missing gateway as an
    // empty string.
    EXPECT_EQ(exported.doc.at("results"),
              json::array({{{"name", "Plant A"},
                            {"values", values("T", "10.0.0.255", "255.255.255.0", "10.0.0.1")}},
                           {{"name", "Plant B"},
                            {"values", values("S", "192.168.0.5", "255.255.255.0", "")}}}));

    const Document image = run_json({"image", "Plant A"});
    ASSERT_EQ(image.doc.at("results").size(), 1u);
    const json& written = image.doc.at("results")[0];
    // Read after the command has run, since `image` is what writes the file. Its digest is
    // compared with the file's bytes, and then with the one `show` gave before the file was
    // written.
    const std::string bytes = read_file(configuration("Plant A").image());
    EXPECT_EQ(written.at("path"), configuration("Plant A").image());
    EXPECT_EQ(written.at("sha256"), sha256_hex(bytes));
    EXPECT_EQ(written.at("sha256"), shown.at("image_sha256"));
    BinImage stored{};
    std::copy(bytes.begin(), bytes.end(), stored.begin());
    // The checksum is worked out again from the bytes read back, so it vouches for the file and
    // not just for the image in memory.
    EXPECT_EQ(written.at("checksum"), checksum_text(image_checksum(stored)));

    // No update runs here, so a record is appended directly, with most of its fields left empty.
    JournalRecord record;
    record.time = "2026-12-15T09:41:07+01:00";
    record.device = "10.0.0.255";
    record.outcome = "ended";
    ASSERT_TRUE(append_journal(configuration("Plant A").folder, record).ok());
    const Document journal = run_json({"journal", "Plant A"});
    ASSERT_EQ(journal.doc.at("results").size(), 1u);
    const json& entry = journal.doc.at("results")[0];
    // One member per journal column and no more: the fields left empty above must still be
    // present.
    EXPECT_EQ(entry.size(), journal_columns.size());
    EXPECT_EQ(entry.at("time"), record.time);
    EXPECT_EQ(entry.at("device"), record.device);
    EXPECT_EQ(entry.at("outcome"), record.outcome);

    const Document report = run_json({"report", "Plant A"});
    EXPECT_TRUE(fs::exists(report.doc.at("results")[0].at("path").get<std::string>()));

    const Document help = run_json({"help", "update"});
    EXPECT_EQ(help.doc.at("results")[0].at("command"), "update");
    EXPECT_EQ(help.doc.at("results")[0].at("options")[0].at("option"), "--device");
    // The option is reported under a command name, "version", without its dashes.
    EXPECT_EQ(run_json({"--version"}).doc.at("command"), "version");

    for (const Document* d : {&created, &list, &show, &exported, &image, &journal, &report, &help})
        EXPECT_EQ(d->err, "");
}

TEST_F(JsonTest, ErrorsGoIntoTheDocumentWithTheirStatus)
{
    // `command` and `name` are JSON values so that a case can expect null.
    struct Case {
        std::vector<std::string> args;
        int status;
        json command;
        json name;
        std::string reason;
    };
    // An unknown command is reported as typed, and no command at all gives null. The bad mode has
    // a null name although X was given: it is a wrong command line, not a refusal about a
    // configuration.
    const std::vector<Case> cases = {
        {{"show", "Nobody"}, 1, "show", "Nobody", text_of(Str::CliNoConfiguration, {"Nobody"})},
        {{"frobnicate"}, 2, "frobnicate", nullptr, text_of(Str::CliUnknownCommand, {"frobnicate"})},
        {{"new", "X", "--mode", "Q"}, 2, "new", nullptr, text_of(Str::CliModeInvalid, {"Q"})},
        {{}, 2, nullptr, nullptr, text_of(Str::CliWrongArguments, {"trellan"})},
        {{"export", "Nobody"}, 1, "export", "Nobody", text_of(Str::CliNoConfiguration, {"Nobody"})},
    };
    for (const Case& c : cases) {
        const Document d = run_json(c.args);
        // Prints the whole argument list, which also works for the case with no arguments.
        const std::string trace = ::testing::PrintToString(c.args);
        EXPECT_EQ(d.status, c.status) << trace;
        EXPECT_EQ(d.err, "") << trace;
        EXPECT_EQ(d.doc.at("command"), c.command) << trace;
        // The checks below index the first error, so the test stops here if the count is wrong.
        ASSERT_EQ(d.doc.at("errors").size(), 1u) << trace;
        EXPECT_EQ(d.doc.at("errors")[0].at("name"), c.name) << trace;
        EXPECT_EQ(d.doc.at("errors")[0].at("reason"), c.reason) << trace;
    }
}

// What a module needs for `changed`, check mode and diff mode: new with
// --replace creates or changes one configuration, compares values rather
// than bytes, and --dry-run says the same and writes nothing.
TEST_F(JsonTest, NewReplaceAndDryRunReportBeforeAndAfter)
{
    const Document planned = run_json({"new", "Plant A", "--ip", "10.0.0.5", "--dry-run"});
    EXPECT_EQ(planned.doc.at("results"),
              json::parse(R"([{"name":"Plant A","action":"created","changed":true,"before":null,
                               "after":{"mode":"S","ip":"10.0.0.5","mask":"255.255.255.0",
                                        "gateway":""}}])"));
    // Not even the projects folder may appear during a dry run.
    EXPECT_FALSE(fs::exists(projects()));
    // --replace on a name that does not exist creates it, so the outcome must equal the plan made
    // without that option.
    const Document created = run_json({"new", "Plant A", "--ip", "10.0.0.5", "--replace"});
    EXPECT_EQ(created.doc.at("results"), planned.doc.at("results"));

    // The same values in other bytes: octets with a leading zero, another
    // program's version in the comment. Nothing to change, nothing written.
    const std::string other_bytes =
        "<Par_Gen><wMBus_Mode>0</wMBus_Mode><Ethernet_IP1>010</Ethernet_IP1>"
        "<Ethernet_IP2>0</Ethernet_IP2><Ethernet_IP3>0</Ethernet_IP3><Ethernet_IP4>5</Ethernet_IP4>"
        "<Ethernet_SM1>255</Ethernet_SM1><Ethernet_SM2>255</Ethernet_SM2>"
        "<Ethernet_SM3>255</Ethernet_SM3><Ethernet_SM4>0</Ethernet_SM4>"
        "<Ethernet_GAT1>10</Ethernet_GAT1><Ethernet_GAT2>9</Ethernet_GAT2>"
        "<Ethernet_GAT3>9</Ethernet_GAT3><Ethernet_GAT4>9</Ethernet_GAT4>"
        "<Ethernet_EN_GAT>0</Ethernet_EN_GAT></Par_Gen><!--SW_VERSION = 0.9-->";
    write_file(projects() / "Plant A" / "ParGen.xml", other_bytes);
    // The file's 010 is shown as 10, and its gateway octets are ignored because Ethernet_EN_GAT is
    // 0, which gives an empty gateway. That makes the values equal to the ones asked for.
    const json same = values("S", "10.0.0.5", "255.255.255.0", "");
    // Both runs must report "unchanged" and keep the foreign bytes. The name is typed in lower
    // case on purpose; the result gives the stored spelling.
    for (const bool dry_run : {true, false}) {
        std::vector<std::string> args = {"new", "plant a", "--ip", "10.0.0.5", "--replace"};
        if (dry_run)
            args.push_back("--dry-run");
        const Document d = run_json(args);
        EXPECT_EQ(d.doc.at("results")[0], (json{{"name", "Plant A"},
                                                {"action", "unchanged"},
                                                {"changed", false},
                                                {"before", same},
                                                {"after", same}}));
        EXPECT_EQ(pargen_of("Plant A"), other_bytes);
    }

    const json changed = values("T", "10.0.0.5", "255.255.255.0", "10.0.0.1");
    const Document would = run_json({"new", "Plant A", "--mode", "T", "--ip", "10.0.0.5",
                                     "--gateway", "10.0.0.1", "--replace", "--dry-run"});
    // `before` comes from the file with the foreign bytes, which must still be in place at this
    // point.
    EXPECT_EQ(would.doc.at("results")[0], (json{{"name", "Plant A"},
                                                {"action", "replaced"},
                                                {"changed", true},
                                                {"before", same},
                                                {"after", changed}}));
    EXPECT_EQ(pargen_of("Plant A"), other_bytes) << "--dry-run wrote";
    const CliOutcome text = cli({"new", "Plant A", "--mode", "T", "--ip", "10.0.0.5", "--gateway",
                                 "10.0.0.1", "--replace", "--dry-run"});
    // The text form lists just the values that differ, so ip and mask are left out, and it writes
    // "none" where the document has an empty string.
    EXPECT_EQ(text.out, text_of(Str::CliWouldReplace, {"Plant A"}) +
                            "\n  mode: S -> T\n  gateway: none -> 10.0.0.1\n");
    const Document done = run_json({"new", "Plant A", "--mode", "T", "--ip", "10.0.0.5",
                                    "--gateway", "10.0.0.1", "--replace"});
    EXPECT_EQ(done.doc.at("results"), would.doc.at("results"));
    // Now that a value differs, the foreign bytes give way to a complete document, the same as the
    // dialogs write for these settings.
    EXPECT_EQ(pargen_of("Plant A"),
              pargen_document(dialog_values(1, {"10", "0", "0", "5"}, {"255", "255", "255", "0"},
                                            std::array<std::string, 4>{"10", "0", "0", "1"})));

    // Without --replace an existing name is refused, and says how to replace.
    const Document taken = run_json({"new", "PLANT A"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.doc.at("errors")[0].at("reason"), text_of(Str::CliNameTaken, {"Plant A"}));
}

// import: one result per row, in the sheet's order; refused rows in the
// errors too, with their line; --dry-run gives what the real run then does.
TEST_F(JsonTest, ImportGivesEveryRowsOutcome)
{
    ASSERT_EQ(cli({"new", "Plant A", "--ip", "10.0.0.1"}).status, 0);
    ASSERT_EQ(cli({"new", "Plant B", "--ip", "10.0.0.2"}).status, 0);
    const std::string path = sheet("name,ip\n"
                                   "plant a,10.0.0.1\n"
                                   "Plant B,10.0.0.3\n"
                                   "Plant C,10.0.0.4\n"
                                   "Plant D,10.0.4\n");
    const std::string a_before = pargen_of("Plant A");
    const std::string b_before = pargen_of("Plant B");

    const Document planned = run_json({"import", path, "--replace", "--dry-run"});
    // The refused row decides the status in a dry run as well, so a script learns of it before
    // anything is written.
    EXPECT_EQ(planned.status, 1);
    const json& rows = planned.doc.at("results");
    // Guards the indexing below, which assumes one result for each of the four rows.
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::tuple<int, std::string, std::string, bool>> expected = {
        {2, "Plant A", "unchanged", false},
        {3, "Plant B", "replaced", true},
        {4, "Plant C", "created", true},
        {5, "Plant D", "refused", false}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [line, name, action, changed] = expected[i];
        EXPECT_EQ(rows[i].at("line"), line);
        EXPECT_EQ(rows[i].at("name"), name);
        EXPECT_EQ(rows[i].at("action"), action);
        EXPECT_EQ(rows[i].at("changed"), changed);
    }
    EXPECT_EQ(rows[1].at("before").at("ip"), "10.0.0.2");
    EXPECT_EQ(rows[1].at("after").at("ip"), "10.0.0.3");
    // A created configuration has nothing before it, and a refused row leads to nothing after it;
    // both are null.
    EXPECT_TRUE(rows[2].at("before").is_null());
    EXPECT_TRUE(rows[3].at("after").is_null());
    // The whole array is compared, so the refused row must be the single error, with its line,
    // name and reason.
    EXPECT_EQ(planned.doc.at("errors"),
              (json::array({{{"line", 5},
                             {"name", "Plant D"},
                             {"reason", text_of(Str::CliAddressParts, {"ip", "10.0.4", "3"})}}})));
    // Both files and the absent folder are checked before the real run, which would otherwise hide
    // a write made by the dry run.
    EXPECT_EQ(pargen_of("Plant A"), a_before);
    EXPECT_EQ(pargen_of("Plant B"), b_before);
    EXPECT_FALSE(fs::exists(projects() / "Plant C"));

    const Document done = run_json({"import", path, "--replace"});
    // Equal results, the refused row included, show that the plan can stand in for the outcome as
    // long as the files do not change in between.
    EXPECT_EQ(done.doc.at("results"), planned.doc.at("results"));
    EXPECT_EQ(pargen_of("Plant A"), a_before) << "an unchanged configuration was rewritten";
    EXPECT_NE(pargen_of("Plant B"), b_before);
    EXPECT_TRUE(fs::exists(projects() / "Plant C" / "ParGen.xml"));

    // Without --replace the existing ones are refused, naming the option.
    const Document refused = run_json({"import", path});
    EXPECT_EQ(refused.doc.at("errors")[0].at("reason"), text_of(Str::CliNameTaken, {"Plant A"}));
}

} // namespace
} // namespace trellan::test
