// Trellan.xml: what each kind of file reads as, what is written, and saves
// that cannot happen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>

#include "context/settings_file.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The five values the settings file holds.
struct Settings {
    std::string Proj_Name;
    std::string Last_IP;
    std::string Lang_Name;
    bool En_Internet;
    bool En_Update;

    // Compares member by member, so one EXPECT_EQ covers all the values. A member added here joins
    // the comparison by itself, but settings_of(), the printer and the positional initialisers
    // must be extended by hand.
    bool operator==(const Settings&) const = default;
};

// Lets a failed comparison print the values; the flags appear as 1 or 0.
std::ostream& operator<<(std::ostream& os, const Settings& s)
{
    return os << "{\"" << s.Proj_Name << "\", \"" << s.Last_IP << "\", \"" << s.Lang_Name << "\", "
              << s.En_Internet << ", " << s.En_Update << "}";
}

// The order must match the members of Settings: the three strings and the two flags are
// interchangeable to the compiler, so a swap would go unnoticed there.
Settings settings_of(const AppContext& ctx)
{
    return {ctx.Proj_Name, ctx.Last_IP, ctx.Lang_Name, ctx.En_Internet, ctx.En_Update};
}

// What a load gives when there is no usable file. Proj_Dir and Verify_Seconds are not part of it
// and are checked separately.
const Settings defaults{"", "192.168.2.205", "English", false, false};

class SettingsFile : public ::testing::Test {
protected:
    SettingsFile()
    {
        // Loading and saving find the settings file through Dir_App, so this keeps each test
        // inside its own temporary folder.
        ctx.Dir_App = tmp.path().string();
        // Values unlike every default, so a default that is not actively set shows.
        ctx.Proj_Name = "stale project";
        ctx.Proj_Dir = "stale dir";
        ctx.Last_IP = "stale ip";
        ctx.Lang_Name = "stale language";
        ctx.En_Internet = true;
        ctx.En_Update = true;
    }

    fs::path file() const { return tmp / "Trellan.xml"; }
    // Loads into the shared ctx rather than a fresh one, so a second call within a test starts
    // from what the first one left. Tests can therefore look at ctx afterwards for values that
    // Settings does not carry, such as Proj_Dir.
    Settings load(std::string_view content)
    {
        test::write_file(file(), content);
        Load_Setting(ctx);
        return settings_of(ctx);
    }

    TempDir tmp;
    AppContext ctx;
};

// Nothing is written first. A missing file counts as wholly unusable, so the project folder is
// emptied along with the name.
TEST_F(SettingsFile, missingFile_givesDefaultsAndClosesTheProject)
{
    Load_Setting(ctx);
    EXPECT_EQ(settings_of(ctx), defaults);
    EXPECT_EQ(ctx.Proj_Dir, "");
}

TEST_F(SettingsFile, savedValues_readBackExactly)
{
    // The rows mix empty strings, markup characters, quotes, outer blanks and line breaks. An
    // empty Last_IP must come back empty, not as the default address. An XML parser turns a raw CR
    // LF into a plain LF, so the last row reads back exactly only if the carriage return is
    // written in escaped form.
    const Settings cases[] = {
        {"", "10.0.0.1", "Italiano", true, false},
        {"Plant A", "", "English", false, true},
        {"  <Impianto & Città \"ü\">\t", "fe80::1", "Deutsch", true, true},
        {"line\nbreak\r\nend", "192.168.2.205", "", false, false},
    };
    for (const auto& want : cases) {
        // Saving from a separate context means the values in ctx can come only from the file, not
        // from having been put there by the test.
        AppContext out;
        out.Dir_App = ctx.Dir_App;
        out.Proj_Name = want.Proj_Name;
        out.Last_IP = want.Last_IP;
        out.Lang_Name = want.Lang_Name;
        out.En_Internet = want.En_Internet;
        out.En_Update = want.En_Update;
        const Status saved = Save_Setting(out);
        ASSERT_TRUE(saved.ok()) << saved.message();

        Load_Setting(ctx);
        EXPECT_EQ(settings_of(ctx), want);
    }
}

struct LoadCase {
    // Also becomes the name of the test, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char* fault;
    std::string content;
    Settings want;
    bool closes_project; // the whole file was unusable, so Proj_Dir is emptied too
};

// Without this, a failing row would be printed as raw bytes or with its whole content; the short
// name is enough to find it.
std::ostream& operator<<(std::ostream& os, const LoadCase& c)
{
    return os << c.fault;
}

// The four parts of a complete file, each value unlike its default; rows
// replace one part to show how that part reads.
const std::string proj = "<lastproj><projectname>P</projectname></lastproj>";
const std::string ip = "<lastipadd><ipaddress>1.2.3.4</ipaddress></lastipadd>";
const std::string lang = "<lastlang><language>Italiano</language></lastlang>";
// The text "1" switches a flag on; the rows below show that "true" and " 1" do not.
const std::string net = "<lastinternet><enable_internet>1</enable_internet>"
                        "<enable_update>1</enable_update></lastinternet>";

// Joins the parts in file order. The arguments are positional, so replacing the language means
// passing proj and ip first, as in body(proj, ip, other); an empty string leaves a part out
// altogether.
std::string body(const std::string& p = proj, const std::string& i = ip,
                 const std::string& l = lang, const std::string& n = net)
{
    return p + i + l + n;
}
// Adds nothing in front of the root, so the root is the first node unless a row puts something
// before it.
std::string doc(const std::string& inner)
{
    return "<Conf_Settings>" + inner + "</Conf_Settings>";
}

// What an unchanged body() reads as. Each row that replaces one part expects these values
// everywhere else, which shows that one bad part does not spoil its neighbours.
const Settings all_set{"P", "1.2.3.4", "Italiano", true, true};

// Each row gets its own fixture object, and with it a new temporary folder and the stale values,
// so the rows do not depend on each other.
class SettingsFileLoad : public SettingsFile, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsFileLoad, readsAsExpected)
{
    const LoadCase& c = GetParam();
    EXPECT_EQ(load(c.content), c.want);
    // A file that parses but lacks some values leaves Proj_Dir alone, even where the project name
    // falls back to empty. Only a file rejected as a whole closes the project.
    EXPECT_EQ(ctx.Proj_Dir, c.closes_project ? "" : "stale dir");
}

// The rows fall into two groups: files rejected as a whole, which give every default, and files
// where a single part falls back. An element that is present but empty is a value, so
// <ipaddress></ipaddress> gives "", while <lastipadd/> gives 192.168.2.205. Unreadable text is
// treated like a missing element. In the row with extra elements, body("") leaves out the usual
// project part, so the name comes from the first projectname in the hand-written one, "P" and not
// "second".
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, SettingsFileLoad,
    ::testing::Values(
        LoadCase{"wellFormedFile_readsEveryValue", doc(body()), all_set, false},
        LoadCase{"rootNameIsNotChecked", "<Other>" + body() + "</Other>", all_set, false},
        LoadCase{"byteOrderMark_isNoNode", "\xEF\xBB\xBF" + doc(body()), all_set, false},
        LoadCase{"indentedFile_whitespaceBetweenElementsIgnored",
                 "<Conf_Settings>\n  <lastproj>\n    <projectname>P</projectname>\n  </lastproj>\n"
                 "  <lastipadd><ipaddress>1.2.3.4</ipaddress></lastipadd>\n"
                 "  <lastlang><language>Italiano</language></lastlang>\n  <lastinternet>\n"
                 "    <enable_internet>1</enable_internet>\n    <enable_update>1</enable_update>\n"
                 "  </lastinternet>\n</Conf_Settings>\n",
                 all_set, false},
        LoadCase{"declarationFirst_givesDefaults",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + doc(body()), defaults, true},
        LoadCase{"commentFirst_givesDefaults", "<!-- mine -->" + doc(body()), defaults, true},
        LoadCase{"doctypeFirst_givesDefaults", "<!DOCTYPE Conf_Settings>" + doc(body()), defaults,
                 true},
        LoadCase{"notWellFormed_givesDefaults", "<Conf_Settings>" + body(), defaults, true},
        LoadCase{"emptyFile_givesDefaults", "", defaults, true},
        LoadCase{"innerHoldingChildElement_isUnreadable",
                 doc(body(proj, "<lastipadd><ipaddress><b>1.2.3.4</b></ipaddress></lastipadd>")),
                 {"P", "192.168.2.205", "Italiano", true, true},
                 false},
        LoadCase{"innerHoldingTextAndComment_isUnreadable",
                 doc(body("<lastproj><projectname>P<!--x-->Q</projectname></lastproj>")),
                 {"", "1.2.3.4", "Italiano", true, true},
                 false},
        LoadCase{"outerNameDifferingInCase_isNotFound",
                 doc(body("<LastProj><projectname>P</projectname></LastProj>")),
                 {"", "1.2.3.4", "Italiano", true, true},
                 false},
        LoadCase{"innerNameDifferingInCase_isNotFound",
                 doc(body(proj, ip, "<lastlang><Language>Italiano</Language></lastlang>")),
                 {"P", "1.2.3.4", "English", true, true},
                 false},
        LoadCase{"emptyIpaddress_givesEmptyNotDefault",
                 doc(body(proj, "<lastipadd><ipaddress></ipaddress></lastipadd>")),
                 {"P", "", "Italiano", true, true},
                 false},
        LoadCase{"missingIpaddress_givesDefault",
                 doc(body(proj, "<lastipadd/>")),
                 {"P", "192.168.2.205", "Italiano", true, true},
                 false},
        LoadCase{"enableInternetWithoutEnableUpdate",
                 doc(body(proj, ip, lang,
                          "<lastinternet><enable_internet>1</enable_internet></lastinternet>")),
                 {"P", "1.2.3.4", "Italiano", true, false},
                 false},
        LoadCase{"missingEnableInternet_stillReadsEnableUpdate",
                 doc(body(proj, ip, lang,
                          "<lastinternet><enable_update>1</enable_update></lastinternet>")),
                 {"P", "1.2.3.4", "Italiano", false, true},
                 false},
        LoadCase{"unreadableEnableInternet_stillReadsEnableUpdate",
                 doc(body(proj, ip, lang,
                          "<lastinternet><enable_internet><x/></enable_internet>"
                          "<enable_update>1</enable_update></lastinternet>")),
                 {"P", "1.2.3.4", "Italiano", false, true},
                 false},
        LoadCase{"missingLastinternet_bothFlagsOff",
                 doc(body(proj, ip, lang, "")),
                 {"P", "1.2.3.4", "Italiano", false, false},
                 false},
        LoadCase{"flagTextOtherThanOne_isOff",
                 doc(body(proj, ip, lang,
                          "<lastinternet><enable_internet>true</enable_internet>"
                          "<enable_update> 1</enable_update></lastinternet>")),
                 {"P", "1.2.3.4", "Italiano", false, false},
                 false},
        LoadCase{"extraElements_areIgnored",
                 doc("<note>hand</note><lastproj><extra/><projectname>P</projectname>"
                     "<projectname>second</projectname></lastproj>" +
                     body("")),
                 all_set, false},
        LoadCase{
            "cdata_isTakenAsText",
            doc(body("<lastproj><projectname><![CDATA[Plant <A> & B]]></projectname></lastproj>")),
            {"Plant <A> & B", "1.2.3.4", "Italiano", true, true},
            false},
        LoadCase{"whitespace_isKept",
                 doc(body("<lastproj><projectname>  Plant A \n</projectname></lastproj>")),
                 {"  Plant A \n", "1.2.3.4", "Italiano", true, true},
                 false}),
    [](const auto& row) { return std::string(row.param.fault); });

TEST_F(SettingsFile, nameXmlCannotHold_doesNotCostTheOtherValues)
{
    // A folder made by another tool may carry any bytes in its name.
    ctx.Proj_Name = "Citt\xE0 \x01";
    // A good value beside the bad name shows that the save neither fails nor drops the rest.
    ctx.Last_IP = "10.0.0.9";
    ASSERT_TRUE(Save_Setting(ctx).ok());

    // A second context starts without the stale values, so finding "stale language" and both flags
    // on proves that they went through the file.
    AppContext back;
    back.Dir_App = ctx.Dir_App;
    Load_Setting(back);
    // The byte E0 followed by a space is not valid UTF-8, and 01 is valid UTF-8 but not allowed in
    // XML 1.0. Each is replaced by one U+FFFD, and the space between them stays.
    EXPECT_EQ(settings_of(back),
              (Settings{"Citt\uFFFD \uFFFD", "10.0.0.9", "stale language", true, true}));
}

TEST_F(SettingsFile, extraElements_areGoneAfterTheNextSave)
{
    // The load matters: it shows that even after reading a file with extra elements, the save
    // writes only what the context holds and carries nothing else over.
    load(doc("<note>hand</note>" + body() + "<lastinternet><x/></lastinternet>"));
    ASSERT_TRUE(Save_Setting(ctx).ok());
    EXPECT_EQ(test::read_file(file()).find("note"), std::string::npos);
    EXPECT_EQ(test::read_file(file()).find("<x"), std::string::npos);
}

TEST_F(SettingsFile, writtenBytes_haveNoDeclarationNoIndentation)
{
    // Only the folder is set, so the bytes below also show the values a new context starts with:
    // the same defaults that a load without a file gives.
    AppContext first_start;
    first_start.Dir_App = ctx.Dir_App;
    ASSERT_TRUE(Save_Setting(first_start).ok());
    // The empty project name is written as <projectname/>, which reads back as empty text. The
    // flags are written as 0 and 1 even when off, so both elements are present in the file.
    EXPECT_EQ(test::read_file(file()),
              "<Conf_Settings><lastproj><projectname/></lastproj>"
              "<lastipadd><ipaddress>192.168.2.205</ipaddress></lastipadd>"
              "<lastlang><language>English</language></lastlang>"
              "<lastinternet><enable_internet>0</enable_internet>"
              "<enable_update>0</enable_update></lastinternet></Conf_Settings>\n");

    ctx.Proj_Name = "Città";
    ctx.En_Update = false;
    // settings_document() gives the content as a string, so the bytes can be checked without
    // saving. C3 A0 is the UTF-8 form of the accented letter in the name.
    EXPECT_EQ(settings_document(ctx),
              "<Conf_Settings><lastproj><projectname>Citt\xC3\xA0</projectname></lastproj>"
              "<lastipadd><ipaddress>stale ip</ipaddress></lastipadd>"
              "<lastlang><language>stale language</language></lastlang>"
              "<lastinternet><enable_internet>1</enable_internet>"
              "<enable_update>0</enable_update></lastinternet></Conf_Settings>\n")
        << "UTF-8 as is, no character references";
}

// The bound of the check after an update is written only once changed, so
// every file of a user who never changes it stays as it always was; a value
// out of range or no number is the default.
TEST_F(SettingsFile, verifySeconds_writtenOnlyWhenChanged_readBackInRange)
{
    AppContext first;
    first.Dir_App = ctx.Dir_App;
    // An unchanged context must not produce the element at all, not even with the default value in
    // it.
    EXPECT_EQ(settings_document(first).find("verification"), std::string::npos);

    first.Verify_Seconds = 90;
    ASSERT_TRUE(Save_Setting(first).ok());
    // The search includes the closing tag before it, which fixes the place of the new part:
    // directly after lastinternet.
    EXPECT_NE(test::read_file(file()).find(
                  "</lastinternet><verification><seconds>90</seconds></verification>"),
              std::string::npos);
    Load_Setting(ctx);
    EXPECT_EQ(ctx.Verify_Seconds, 90u);

    // These texts cover zero, a negative number, one above the upper bound, a word and an empty
    // element. Each must give the default rather than the nearest allowed value, so 3601 does not
    // become 3600.
    for (const char* text : {"0", "-5", "3601", "ninety", ""}) {
        SCOPED_TRACE(text);
        // Set again before every load, so that rejecting a text has to store the default instead
        // of keeping the number from before.
        ctx.Verify_Seconds = 7;
        load(std::string("<Conf_Settings><verification><seconds>") + text +
             "</seconds></verification></Conf_Settings>");
        EXPECT_EQ(ctx.Verify_Seconds, default_verify_seconds);
    }
    // The upper bound itself is still allowed.
    load("<Conf_Settings><verification><seconds>3600</seconds></verification></Conf_Settings>");
    EXPECT_EQ(ctx.Verify_Seconds, 3600u);
}

#ifndef _WIN32 // POSIX folder permissions
TEST_F(SettingsFile, saveIntoReadOnlyFolder_failsWithReasonAndKeepsOldFile)
{
    // The child may run as "nobody": it must be able to reach the folder.
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    // A folder inside the temporary one is locked, so the outer folder keeps its own permissions
    // and can still be cleaned up.
    const fs::path app = tmp / "app";
    fs::create_directory(app);
    test::write_file(app / "Trellan.xml", "old");
    ::chmod(app.c_str(), 0555);
    ctx.Dir_App = app.string();

    // Root is not held back by permission bits, so the save has to run without privileges for the
    // refusal to happen. The result comes back as a single bool, which is why the failure, the
    // file name and the system's reason are joined into one condition.
    const bool refused = test::run_unprivileged([this] {
        const Status st = Save_Setting(ctx);
        return !st.ok() && st.message().find("Trellan.xml") != std::string::npos &&
               st.message().find("Permission denied") != std::string::npos;
    });
    // An expectation rather than an assertion: the test goes on after a failure, so the folder's
    // permissions are restored below in either case.
    EXPECT_TRUE(refused);
    ::chmod(app.c_str(), 0755);
    EXPECT_EQ(test::read_file(app / "Trellan.xml"), "old");
    // One entry means that only Trellan.xml is there.
    EXPECT_EQ(std::distance(fs::directory_iterator(app), fs::directory_iterator()), 1)
        << "a temporary file was left behind";

    // The same save goes through once the folder is writable (and the file,
    // which is root's, may be written by others), so the refusal above came
    // from the folder's permissions.
    ::chmod(app.c_str(), 0777);
    ::chmod((app / "Trellan.xml").c_str(), 0666);
    // Repeats the save with the same context and the same lack of privileges; the permissions are
    // all that changed.
    EXPECT_TRUE(test::run_unprivileged([this] { return Save_Setting(ctx).ok(); }));
}
#endif

// Here the path exists but cannot be read as a file. The load treats that like a missing file and
// closes the project, while the save must fail and leave the folder in place.
TEST_F(SettingsFile, settingsPathThatIsAFolder_loadsDefaultsAndSaveFails)
{
    fs::create_directory(file());
    Load_Setting(ctx);
    EXPECT_EQ(settings_of(ctx), defaults);
    EXPECT_EQ(ctx.Proj_Dir, "");

    const Status st = Save_Setting(ctx);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.message().find("Trellan.xml"), std::string::npos) << st.message();
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(SettingsFile, entityDocuments_areNeverExpanded)
{
    test::write_file(tmp / "secret.txt", "SECRET");
    const std::string secret_url = "file://" + (tmp / "secret.txt").string();
    // Builds nested entities: l0 is "lol" and each later one refers ten times to the one before.
    // l1 would expand to 30 characters and l2 to 300, so l11, the one used in the project name,
    // would reach 300 billion.
    std::string laughs = "<!DOCTYPE Conf_Settings [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 12; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>" + doc(body("<lastproj><projectname>&l11;</projectname></lastproj>"));

    // The first three begin with a DOCTYPE, which is then the first node, so the whole file gives
    // the defaults even where the elements after it are complete. The second names the outside
    // file as its DTD instead of through an entity.
    const std::string documents[] = {
        "<!DOCTYPE Conf_Settings [<!ENTITY x SYSTEM \"" + secret_url + "\">]>" +
            doc(body("<lastproj><projectname>&x;</projectname></lastproj>")),
        "<!DOCTYPE Conf_Settings SYSTEM \"" + secret_url + "\">" + doc(body()),
        laughs,
        // Without a DOCTYPE the entity is undeclared: not well-formed.
        doc(body("<lastproj><projectname>&x;</projectname></lastproj>")),
    };
    for (const auto& content : documents) {
        const auto start = std::chrono::steady_clock::now();
        // Had the outside file been read into the project name, the name would not be empty and
        // the comparison would fail. Only the first 80 characters are shown on failure, as the
        // nested document is long.
        EXPECT_EQ(load(content), defaults) << content.substr(0, 80);
        // The time limit catches an expansion whose result is thrown away afterwards: the values
        // would still be the defaults, but the work would show.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

} // namespace
} // namespace trellan
