// Files a user or an attacker could hand the program: language files far too
// large, XML built to exhaust the parser or to make it read local files or
// reach the network, a settings file that is a folder, and a configuration
// folder that is a link out of PROJECTS.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_check.h"
#include "comm/pargen_file.h"
#include "common/xml_doc.h"
#include "context/settings_file.h"
#include "i18n/language.h"
#include "image/bin_image.h"
#include "projects/project_folders.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;
using test::TempDir;

constexpr std::size_t MiB = 1024 * 1024;

// Uses the steady clock because a change of the system time during a load would otherwise bend the
// measured span.
double seconds_since(steady_clock::time_point start)
{
    return std::chrono::duration<double>(steady_clock::now() - start).count();
}

// The kernel keeps a high-water mark that does not fall when memory is freed, so callers take it
// before and after a step and subtract. Growth that stays below an earlier peak does not show up
// in that difference.
std::size_t max_rss_bytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, hence the factor 1024.
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// ---- language files far beyond any real one ---------------------------------

struct HugeLangFile {
    const char* name;
    std::size_t size;
    bool one_line; // one "STR1 = aaaa..." line, else "STR1 = x" lines
    // True when the loader must turn the file down for its size; false when it must load it.
    bool refused;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const HugeLangFile& c, std::ostream* os)
{
    *os << c.name;
}

// Writes exactly c.size bytes by repeating a chunk of at most 1 MiB, so the test itself never
// holds the whole text. The size must be at least 7 for a one-line case, because the prefix is
// subtracted from an unsigned count.
void write_huge(const fs::path& path, const HugeLangFile& c)
{
    std::ofstream out(path, std::ios::binary);
    std::size_t left = c.size;
    if (c.one_line) {
        out << "STR1 = ";
        // "STR1 = " is 7 bytes long and counts towards the size, so the filler has to be that much
        // shorter.
        left -= 7;
    }
    const std::string chunk = c.one_line ? std::string(MiB, 'a') : [] {
        std::string lines;
        // Each line is 10 bytes with its CR LF, so the chunk holds 104857 whole lines, 1048570
        // bytes, and one chunk joins the next at a line boundary.
        while (lines.size() + 10 <= MiB)
            lines += "STR1 = x\r\n";
        return lines;
    }();
    while (left > 0) {
        // The last write is cut to what is left. That hits the size to the byte, which the cases
        // around the limit depend on, though it may end the file in the middle of a line.
        const std::size_t n = std::min(left, chunk.size());
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

class HugeLanguageFile : public ::testing::TestWithParam<HugeLangFile> {};

TEST_P(HugeLanguageFile, isRefusedQuicklyOrLoadsInBoundedTimeAndMemory)
{
    const HugeLangFile c = GetParam();
    TempDir tmp;
    const fs::path file = tmp / "Huge.lng";
    write_huge(file, c);
    // A short write, for instance on a full disk, would turn a case over the limit into one under
    // it, so the size is checked before anything is concluded from the load.
    ASSERT_EQ(fs::file_size(file), c.size);

    // In a child, so that the peak memory it reports is this load's alone.
    EXPECT_CHILD_CHECK_PASSES([&]() -> std::string {
        AppContext ctx;
        // The default table is filled before the first memory reading, so its cost is not charged
        // to the load and the refused case has something to compare with.
        Set_Default_Lang(ctx);
        const std::size_t rss_before = max_rss_bytes();
        const auto start = steady_clock::now();
        const LangFileReport report = Load_Lang_File(ctx, file);
        const double took = seconds_since(start);
        const std::size_t grew = max_rss_bytes() - rss_before;

        if (c.refused) {
            // A refusal has to be complete: an error status, no applied entry and a table still
            // equal to the defaults. A loader that stopped halfway through the file would fail
            // here.
            if (report.status.ok() || report.applied != 0)
                return "a file over the limit was read";
            if (ctx.Lang_Strings != default_strings())
                return "the table lost its defaults";
            // The size is known before a byte is read.
            if (took > 0.5 || grew > 4 * MiB)
                return "refusing took " + std::to_string(took) + " s and " +
                       std::to_string(grew / MiB) + " MiB";
            return "";
        }
        if (!report.status.ok())
            return "refused: " + report.status.message();
        // The files hold nothing but STR1 lines, so entry 1 is the one to look at. The table must
        // keep its full length however often that line is repeated.
        if (ctx.Lang_Strings.size() != lang_count || ctx.Lang_Strings[1].empty())
            return "entry 1 was not loaded";
        // Generous for sanitizer builds, yet far from unbounded.
        if (took > 30 || grew > 16 * c.size)
            return "loading took " + std::to_string(took) + " s and " + std::to_string(grew / MiB) +
                   " MiB";
        return "";
    });
}

// The limit is pinned from both sides: max_lang_file_size itself must load and one byte more must
// be refused. The 7 MiB line shows that a single very long line is no reason for refusal.
INSTANTIATE_TEST_SUITE_P(
    Sizes, HugeLanguageFile,
    ::testing::Values(HugeLangFile{"fiftyMegabytesOfLines", 50 * MiB, false, true},
                      HugeLangFile{"oneTenMegabyteLine", 10 * MiB, true, true},
                      HugeLangFile{"oneByteOverTheLimit", max_lang_file_size + 1, true, true},
                      HugeLangFile{"sevenMegabyteLine_underTheLimit", 7 * MiB, true, false},
                      HugeLangFile{"eightMegabytesOfShortLines_atTheLimit", max_lang_file_size,
                                   false, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- XML built to hurt the parser or to leak ---------------------------------

struct HostileXml {
    const char* name;
    // The document before the root's content; "{SECRET}" and "{URL}" are
    // replaced by the secret file's path and the loopback server's address.
    std::string prolog;
    // What each value element holds.
    std::string value;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const HostileXml& c, std::ostream* os)
{
    *os << c.name;
}

// Builds ten entities where each one from l1 on refers ten times to the one before. l1 stands for
// 10 copies of "lol", l2 for 100, and l9 for 1,000,000,000, about 3 GB of text out of a document
// type of well under 1 KB.
std::string billion_laughs()
{
    std::string dtd = "<!DOCTYPE R [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        dtd += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            dtd += "&l" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    return dtd + "]>";
}

// The value column is put wherever a test's document has "{V}". The entity n of the external DTD
// case is not declared in the document, so it could only get a meaning if the parser fetched the
// DTD.
const HostileXml hostile_documents[] = {
    {"deepNesting", "", "{DEEP}"},
    {"billionLaughs", billion_laughs(), "&l9;"},
    {"externalEntity_localFile", "<!DOCTYPE R [<!ENTITY s SYSTEM \"file://{SECRET}\">]>", "&s;"},
    {"externalEntity_plainPath", "<!DOCTYPE R [<!ENTITY s SYSTEM \"{SECRET}\">]>", "&s;"},
    {"parameterEntity_localFile", "<!DOCTYPE R [<!ENTITY % p SYSTEM \"{SECRET}\"> %p;]>", "x"},
    {"externalDtd_network", "<!DOCTYPE R SYSTEM \"{URL}/dtd\">", "&n;"},
    {"externalEntity_network", "<!DOCTYPE R [<!ENTITY n SYSTEM \"{URL}/entity\">]>", "&n;"},
    {"xinclude_localFile", "",
     "<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"{SECRET}\" parse=\"text\"/>"},
};

// Opens 100000 elements inside one another before closing them, 700,000 bytes for each value, so a
// parser that recurses once per level would need a very deep stack.
std::string deep_nesting()
{
    std::string v;
    for (int i = 0; i < 100000; ++i)
        v += "<a>";
    for (int i = 0; i < 100000; ++i)
        v += "</a>";
    return v;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again and the loop ends. The searched text must not be empty, since an
    // empty one is found at each position and the loop would not stop.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Both the local file and the test server's reply hold this text, so one search through the loaded
// values detects a leak from either source.
const std::string secret = "TOP-SECRET-4711";

// Records whether anything opens or reads a file.
class FileWatch {
public:
    // The file must exist already, as a watch cannot be added for a missing path. Without
    // IN_NONBLOCK, touched() would hang in read whenever nothing had happened, which is the
    // expected result.
    explicit FileWatch(const fs::path& file) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ < 0 || ::inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_ACCESS) < 0)
            throw std::runtime_error("inotify unavailable");
    }
    ~FileWatch() { ::close(fd_); }
    // Reading takes the waiting events out of the queue, so a second call tells only of accesses
    // since the first. With an empty queue the read fails at once and the answer is false.
    bool touched() const
    {
        char buf[4096];
        return ::read(fd_, buf, sizeof buf) > 0;
    }

private:
    int fd_;
};

// Gives each test a secret file under watch and a loopback server that replies with the secret. A
// test writes document() to disk, times the load and passes the loaded values to
// expect_nothing_leaked().
class HostileXmlFile : public ::testing::TestWithParam<HostileXml> {
protected:
    void SetUp() override
    {
        secret_file_ = tmp_ / "secret.txt";
        test::write_file(secret_file_, secret);
        // The watch starts after the file is written, because writing it opens it and would
        // already count as a touch.
        watch_ = std::make_unique<FileWatch>(secret_file_);
    }

    // The document with `body` as the root's content, every value being the
    // hostile one.
    std::string document(const std::vector<std::string>& names) const
    {
        const HostileXml& doc = GetParam();
        std::string body;
        for (const std::string& name : names)
            body += name;
        std::string text = doc.prolog + "<R>" + body + "</R>";
        // "{V}" has to go first: the values put in its place contain "{DEEP}", "{SECRET}" and
        // "{URL}" themselves, and these are resolved by the steps that follow.
        text = replace_all(text, "{V}", doc.value);
        text = replace_all(text, "{DEEP}", deep_nesting());
        text = replace_all(text, "{SECRET}", secret_file_.string());
        return replace_all(text, "{URL}", server_.url(""));
    }

    // Looks at the effects as well as the values: a parser that opened the file or asked the
    // server but dropped the answer would leave clean values and still fail here.
    void expect_nothing_leaked(const std::vector<std::string>& values, double took) const
    {
        for (const std::string& v : values)
            EXPECT_EQ(v.find(secret), std::string::npos) << "the secret reached a value";
        EXPECT_FALSE(watch_->touched()) << "the parser opened the local file";
        EXPECT_TRUE(server_.requests().empty()) << "the parser went to the network";
        EXPECT_LT(took, 5.0) << "the parser took too long";
    }

    // Declared first and so destroyed last: the folder outlives the watch on the file inside it.
    TempDir tmp_;
    fs::path secret_file_;
    std::unique_ptr<FileWatch> watch_;
    test::HttpTestServer server_{test::ScriptedReply::http(200, secret)};
};

TEST_P(HostileXmlFile, settingsFile_givesDefaults_readsAndFetchesNothing)
{
    AppContext ctx;
    ctx.Dir_App = tmp_.path().string();
    test::write_file(settings_path(ctx),
                     document({"<lastproj><projectname>{V}</projectname></lastproj>",
                               "<lastipadd><ipaddress>{V}</ipaddress></lastipadd>",
                               "<lastlang><language>{V}</language></lastlang>",
                               "<lastinternet><enable_internet>{V}</enable_internet>"
                               "<enable_update>{V}</enable_update></lastinternet>"}));
    // Fields are filled with wrong values beforehand, and the switches below set to true, so the
    // expected defaults can only come from Load_Setting and not from a fresh context.
    ctx.Proj_Name = ctx.Last_IP = ctx.Lang_Name = "stale";
    ctx.En_Internet = ctx.En_Update = true;

    const auto start = steady_clock::now();
    Load_Setting(ctx);
    const double took = seconds_since(start);

    EXPECT_EQ(ctx.Proj_Name, "");
    EXPECT_EQ(ctx.Last_IP, default_last_ip);
    EXPECT_EQ(ctx.Lang_Name, default_lang_name);
    EXPECT_FALSE(ctx.En_Internet);
    EXPECT_FALSE(ctx.En_Update);
    expect_nothing_leaked({ctx.Proj_Name, ctx.Last_IP, ctx.Lang_Name}, took);
}

TEST_P(HostileXmlFile, parGenAndImage_readNoHostileValue_readAndFetchNothing)
{
    std::vector<std::string> elements;
    // Puts the hostile value into each element name the format knows, so that no field is left out
    // of the check.
    for (std::string_view name : pargen_names)
        elements.push_back("<" + std::string(name) + ">{V}</" + std::string(name) + ">");
    const std::string path = (tmp_ / "ParGen.xml").string();
    test::write_file(path, document(elements));

    const auto start = steady_clock::now();
    const auto read = read_pargen_file(path);
    BinImageBuilder builder;
    // Create_Bin gets the same path, so the time limit covers two passes over the document, one by
    // each reader.
    const Status built = builder.Create_Bin(path);
    const double took = seconds_since(start);

    std::vector<std::string> values;
    if (read.ok() && read->has_value())
        for (const auto& text : (**read).texts)
            values.push_back(text.value_or(""));
    // Whether such a document is refused or read without the value is left open. The two readers
    // must agree on it, and a refusal must carry a message.
    EXPECT_EQ(built.ok(), read.ok());
    EXPECT_TRUE(read.ok() || !read.message().empty());
    const BinImage& image = builder.image();
    // The image is binary, but as a string of bytes it can be searched for the secret like the
    // other values.
    values.emplace_back(image.begin(), image.end());
    expect_nothing_leaked(values, took);
}

INSTANTIATE_TEST_SUITE_P(Documents, HostileXmlFile, ::testing::ValuesIn(hostile_documents),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- XML files far beyond any real one ---------------------------------------

struct HugeXml {
    const char* name;
    std::size_t size;
    bool refused;
};

void PrintTo(const HugeXml& c, std::ostream* os)
{
    *os << c.name;
}

// A document of exactly `size` bytes whose values are those of `body`, with
// one value grown to fill the size.
std::string sized_document(const std::string& root, const std::string& body,
                           const std::string& grown, std::size_t size)
{
    // The filler makes up the difference between the markup and the wanted size. For the settings
    // document the markup is 79 + 27 = 106 bytes, so 30 MiB (31457280 bytes) leaves 31457174
    // digits. A size below the markup's length would wrap around, as the count is unsigned.
    const std::string open = "<" + root + ">" + body + "<" + grown + ">";
    const std::string close = "</" + grown + "></" + root + ">";
    return open + std::string(size - open.size() - close.size(), '7') + close;
}

class HugeXmlFile : public ::testing::TestWithParam<HugeXml> {};

TEST_P(HugeXmlFile, settingsFile_overTheLimitGivesDefaults)
{
    TempDir tmp;
    AppContext ctx;
    ctx.Dir_App = tmp.path().string();
    test::write_file(settings_path(ctx),
                     sized_document("Conf_Settings",
                                    "<lastipadd><ipaddress>10.0.0.9</ipaddress></lastipadd>",
                                    "lastlang", GetParam().size));
    EXPECT_CHILD_CHECK_PASSES([&]() -> std::string {
        const std::size_t rss_before = max_rss_bytes();
        Load_Setting(ctx);
        const std::size_t grew = max_rss_bytes() - rss_before;
        // The address stands before the grown value, so finding it in the context tells that the
        // file was read; a refused file leaves the default there.
        const bool read = ctx.Last_IP == "10.0.0.9";
        // Equal flags are the wrong outcome both ways: read although it should be refused, or not
        // read although it is within the limit.
        if (read == GetParam().refused)
            return read ? "a file over the limit was read" : "a file within the limit was refused";
        // Refusing a 30 MiB file within 4 MiB of growth shows that the file was not loaded first
        // and measured afterwards.
        if (GetParam().refused && grew > 4 * MiB)
            return "refusing took " + std::to_string(grew / MiB) + " MiB";
        return "";
    });
}

TEST_P(HugeXmlFile, parGen_overTheLimitIsAnErrorWithTheReason)
{
    TempDir tmp;
    const std::string path = (tmp / "ParGen.xml").string();
    test::write_file(path, sized_document("Par_Gen", "<Ethernet_IP1>10</Ethernet_IP1>",
                                          "Ethernet_IP2", GetParam().size));
    EXPECT_CHILD_CHECK_PASSES([&]() -> std::string {
        const std::size_t rss_before = max_rss_bytes();
        const auto read = read_pargen_file(path);
        BinImageBuilder builder;
        const Status built = builder.Create_Bin(path);
        const std::size_t grew = max_rss_bytes() - rss_before;
        if (!GetParam().refused) {
            if (!read.ok() || !read->has_value() || !built.ok())
                return "a file within the limit was refused";
            // The octet's text is read whole: the size limit is the guard.
            const std::string open = "<Par_Gen><Ethernet_IP1>10</Ethernet_IP1><Ethernet_IP2>";
            const std::string close = "</Ethernet_IP2></Par_Gen>";
            if ((**read)[ParGenKey::Ethernet_IP2]->size() !=
                GetParam().size - open.size() - close.size())
                return "the long octet text was not read whole";
            return "";
        }
        if (read.ok() || built.ok())
            return "a file over the limit was read";
        // Create_Bin must hand on the reader's own message, so the reason is the same whichever
        // way the file is reached.
        if (read.message().find("larger than") == std::string::npos ||
            built.message() != read.message())
            return "the reason is missing: " + read.message();
        if (grew > 4 * MiB)
            return "refusing took " + std::to_string(grew / MiB) + " MiB";
        return "";
    });
}

INSTANTIATE_TEST_SUITE_P(Sizes, HugeXmlFile,
                         ::testing::Values(HugeXml{"thirtyMegabyteValue", 30 * MiB, true},
                                           HugeXml{"oneByteOverTheLimit", max_xml_file_size + 1,
                                                   true},
                                           HugeXml{"atTheLimit", max_xml_file_size, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- a folder where a file should be ----------------------------------------

TEST(FolderInsteadOfFile, settingsAndParGen_readAsMissing)
{
    TempDir tmp;
    AppContext ctx;
    ctx.Dir_App = tmp.path().string();
    fs::create_directory(settings_path(ctx));
    // Stale values again, so that a load which returned early at the folder without resetting the
    // context would be noticed.
    ctx.Proj_Name = ctx.Last_IP = ctx.Lang_Name = ctx.Proj_Dir = "stale";
    ctx.En_Internet = true;
    Load_Setting(ctx);
    EXPECT_EQ(ctx.Proj_Name, "");
    EXPECT_EQ(ctx.Proj_Dir, "");
    EXPECT_EQ(ctx.Last_IP, default_last_ip);
    EXPECT_EQ(ctx.Lang_Name, default_lang_name);
    EXPECT_FALSE(ctx.En_Internet);

    const std::string pargen = (tmp / "ParGen.xml").string();
    fs::create_directory(pargen);
    const auto read = read_pargen_file(pargen);
    // A folder in place of the file is no error: the read succeeds and holds no value, which is
    // how a missing file is reported.
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_FALSE(read->has_value());
    BinImageBuilder from_folder, from_nothing;
    ASSERT_TRUE(from_folder.Create_Bin(pargen).ok());
    ASSERT_TRUE(from_nothing.Create_Bin((tmp / "none.xml").string()).ok());
    // Comparing with the image of a path that does not exist checks the same rule for the builder,
    // without fixing what the default image contains.
    EXPECT_EQ(from_folder.image(), from_nothing.image());
}

// ---- a configuration that is a link out of PROJECTS ---------------------------

TEST(ProjectLink, leadingOutOfProjects_isNeitherListedNorOpenedNorWrittenThrough)
{
    TempDir tmp;
    const fs::path projects = tmp / "PROJECTS";
    const fs::path outside = tmp / "elsewhere";
    fs::create_directories(projects / "Plant A");
    fs::create_directories(outside);
    test::write_file(outside / "private.txt", secret);
    fs::create_directory_symlink(outside, projects / "Escape");
    // A relative link is resolved from the folder it lies in, so this one leads from PROJECTS to
    // the same outside folder as the absolute link above.
    fs::create_directory_symlink("../elsewhere", projects / "RelativeEscape");

    AppContext ctx;
    ctx.Dir_App = tmp.path().string();
    ctx.Dir_Projects = projects.string();
    EXPECT_EQ(Load_Existing_Configuration(ctx.Dir_Projects), std::vector<std::string>{"Plant A"});

    for (const char* link : {"Escape", "RelativeEscape"}) {
        ctx.Proj_Name = link;
        // Cleared for each link, so the empty Proj_Dir expected below speaks for this round.
        ctx.Proj_Dir.clear();
        EXPECT_FALSE(reopen_last_project(ctx)) << link;
        EXPECT_EQ(ctx.Proj_Dir, "") << link;
        // The name is taken, so creating it must fail before anything is made.
        EXPECT_EQ(create_new_project(ctx, link), Str::NameExists) << link;
    }
    std::vector<std::string> inside;
    for (const auto& entry : fs::directory_iterator(outside))
        inside.push_back(entry.path().filename().string());
    // Neither reopening nor creating may have left anything behind in the link's target.
    EXPECT_EQ(inside, std::vector<std::string>{"private.txt"});
}

// A configuration whose folder or bin was replaced by a link after it was
// opened: neither ParGen.xml nor bank.bin is written through the link.
TEST(ProjectLink, configurationFolderOrBinReplacedByALink_isNotWrittenThrough)
{
    TempDir tmp;
    const fs::path projects = tmp / "PROJECTS";
    const fs::path outside = tmp / "elsewhere";
    // The target has a bin of its own, so a write through either link would find its folder and
    // succeed, and the checks at the end would see it.
    fs::create_directories(outside / "bin");
    // The root element is never closed, which makes this a file that cannot be parsed, as the case
    // that keeps an unreadable file needs.
    test::write_file(outside / "ParGen.xml", "<Par_Gen>");
    fs::create_directories(projects / "Plant B" / "bin");
    fs::create_directory_symlink(outside, projects / "Plant A");
    fs::create_directory_symlink(outside / "bin", projects / "Plant B" / "bin.link");
    fs::rename(projects / "Plant B" / "bin", projects / "Plant B" / "bin.real");
    // The real bin has moved to bin.real and the link takes its name, so Plant B is a real folder
    // with a linked bin, while Plant A is itself a link.
    fs::rename(projects / "Plant B" / "bin.link", projects / "Plant B" / "bin");

    BinImageBuilder builder;
    ASSERT_TRUE(builder.Create_Bin((tmp / "none.xml").string()).ok());
    const struct {
        const char* fault;
        std::function<Status()> save;
        fs::path link;
    } cases[] = {
        {"pargenThroughConfigurationLink",
         [&] {
             return write_pargen_file((projects / "Plant A" / "ParGen.xml").string(),
                                      pargen_defaults());
         },
         projects / "Plant A"},
        {"keepingUnreadableThroughConfigurationLink",
         [&] {
             return keep_unreadable_pargen((projects / "Plant A" / "ParGen.xml").string()).status();
         },
         projects / "Plant A"},
        {"imageThroughConfigurationLink",
         [&] { return builder.Save_Bin((projects / "Plant A").string()); }, projects / "Plant A"},
        {"imageThroughBinLink", [&] { return builder.Save_Bin((projects / "Plant B").string()); },
         projects / "Plant B" / "bin"},
    };
    for (const auto& c : cases) {
        const Status st = c.save();
        ASSERT_FALSE(st.ok()) << c.fault;
        // The message must name the link that is in the way: for Plant B that is its bin, not the
        // configuration folder.
        EXPECT_NE(st.message().find("\"" + c.link.string() + "\" is a link"), std::string::npos)
            << c.fault << ": " << st.message();
    }
    EXPECT_TRUE(fs::is_empty(outside / "bin"));
    // The two entries are bin and ParGen.xml from the setup, so a renamed copy or a leftover
    // temporary file would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 2);
    EXPECT_EQ(test::read_file(outside / "ParGen.xml"), "<Par_Gen>");
}

// Update Device while something swaps bin for a link to a folder outside and
// back, as fast as it can: what the save checked is what it writes into, so
// nothing ever lands outside.
TEST(ProjectLink, binSwappedForALinkDuringSaves_neverWritesOutside)
{
    TempDir tmp;
    const fs::path conf = tmp / "PROJECTS" / "Plant A";
    const fs::path outside = tmp / "elsewhere";
    fs::create_directories(conf / "bin");
    fs::create_directories(outside);
    const fs::path pargen = conf / "ParGen.xml";
    ParGenValues values[2] = {pargen_defaults(), pargen_defaults()};
    values[1].octets[3] = "6";

    // The child ends with _exit, so the destructors of the test's own objects, tmp among them, run
    // in the parent alone.
    EXPECT_CHILD_CHECK_PASSES([&]() -> std::string {
        const pid_t swapper = ::fork();
        if (swapper == 0) {
            const fs::path bin = conf / "bin";
            const fs::path aside = conf / "bin.real";
            const fs::path link = conf / "bin.link";
            // One round moves the real bin aside, gives its name to the link, then undoes both. A
            // save may thus meet the real folder, the link or no bin at all. Errors go to ec, so a
            // step that fails, such as creating the link when it is still there from the round
            // before, does not end the loop.
            for (;;) {
                std::error_code ec;
                fs::create_directory_symlink(outside, link, ec);
                fs::rename(bin, aside, ec);
                fs::rename(link, bin, ec);
                fs::rename(bin, link, ec);
                fs::rename(aside, bin, ec);
            }
        }
        BinImageBuilder builder;
        int refused = 0;
        for (int i = 0; i < 400; ++i) {
            // A round whose ParGen.xml or image could not be made is skipped and does not count as
            // refused.
            if (!write_pargen_file(pargen.string(), values[i % 2]) ||
                !builder.Create_Bin(pargen.string()))
                continue;
            refused += !builder.Save_Bin(conf.string()).ok();
        }
        ::kill(swapper, SIGKILL);
        ::waitpid(swapper, nullptr, 0);
        // The folder is searched after the swapper has been killed and reaped, when nothing moves
        // any more.
        std::string found;
        for (const auto& entry : fs::directory_iterator(outside))
            found += entry.path().filename().string() + " ";
        if (!found.empty())
            return "written outside: " + found;
        // No refusal means no save met the swap, and 400 mean none got through. Either way the run
        // would prove nothing about the race, so it fails instead of passing by luck.
        if (refused == 0 || refused == 400)
            return "the swaps never met the saves (" + std::to_string(refused) + " refused)";
        return "";
    });
}

// A PROJECTS that is a link (here to the program's own folder, as well as it
// could be to the root of the disk) is not listed, not reopened from, and
// nothing is created through it.
TEST(ProjectLink, projectsFolderThatIsALink_isNeitherListedNorOpenedNorCreatedIn)
{
    TempDir tmp;
    const fs::path target = tmp / "disk";
    fs::create_directories(target / "etc");
    fs::create_directories(target / "home");
    fs::create_directory_symlink(target, tmp / "PROJECTS");

    AppContext ctx;
    // The refusal's reason is compared with a text from this table further down, so the table has
    // to be filled.
    ctx.Lang_Strings = default_strings();
    ctx.Dir_App = tmp.path().string();
    ctx.Dir_Projects = (tmp / "PROJECTS").string();
    EXPECT_FALSE(is_real_projects_folder(ctx.Dir_Projects));
    EXPECT_TRUE(projects_folder_replaced(ctx.Dir_Projects));
    EXPECT_FALSE(projects_folder_replaced(target.string()));
    EXPECT_FALSE(projects_folder_replaced((tmp / "missing").string()));
    test::write_file(tmp / "file", "x");
    // A plain file under that name counts as replaced, like the link, while a real folder and a
    // missing path do not.
    EXPECT_TRUE(projects_folder_replaced((tmp / "file").string()));
    EXPECT_EQ(Load_Existing_Configuration(ctx.Dir_Projects), std::vector<std::string>{});
    // The name exists behind the link, so reopening would succeed if the link were followed.
    ctx.Proj_Name = "etc";
    EXPECT_FALSE(reopen_last_project(ctx));
    EXPECT_EQ(ctx.Proj_Dir, "");

    const auto refused = create_new_project(ctx, "Plant A");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message, Str::NameNotValid);
    EXPECT_EQ(refused->reason, str(ctx, Str::ProjectsNotAFolder));
    EXPECT_FALSE(fs::exists(target / "Plant A"));
    // The target passes as a real folder, so the refusals above are due to the link and not to
    // what it leads to.
    EXPECT_TRUE(is_real_projects_folder(target.string()));
}

// A folder made by another tool whose name is not UTF-8 cannot be written
// into the settings file and found again: it is not offered.
TEST(ProjectNames, folderNameThatIsNotUtf8_isNotListed)
{
    TempDir tmp;
    fs::create_directories(tmp / "Plant A");
    fs::create_directories(tmp / "Caf\xE9"); // Latin-1
    fs::create_directories(tmp / "half\xC3"); // cut short
    fs::create_directories(tmp / "Caf\xC3\xA9"); // UTF-8
    // Of the three non-ASCII names only the one with the complete sequence C3 A9 remains: E9 and
    // C3 each announce bytes that do not follow. The expected list is in sorted order, not in the
    // order of creation.
    EXPECT_EQ(Load_Existing_Configuration(tmp.path().string()),
              (std::vector<std::string>{"Caf\xC3\xA9", "Plant A"}));
}

} // namespace
} // namespace trellan
