// Configuration folders: creating, listing, finding, opening and reopening
// them in a real PROJECTS folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "context/program_folders.h"
#include "projects/project_folders.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Names = std::vector<std::string>;

// Tests the functions that create, list, find and open configurations directly on a real PROJECTS
// folder, without any window. The fixture lets `set_program_folders` fill an `AppContext`, and the
// tests pass that context, or its PROJECTS path, to the function under test. Results are judged in
// up to three places: the returned value, the context's fields, and a snapshot of the paths on
// disk taken before the call. Tests that rely on links, permissions or names Windows does not
// accept are left out there.
class Projects : public ::testing::Test {
public:
    Projects()
    {
        // The program folder lies one level inside the temporary one, so something created just
        // outside it would still be seen by `tree()`.
        fs::create_directory(app());
        set_program_folders(ctx, app().string());
    }

    // Public, unlike `tree()`, because the setup functions in `NewCase` reach the fixture through
    // a `const Projects&`, which gives them no access to protected members.
    fs::path app() const { return tmp / "app"; }
    fs::path projects() const { return ctx.Dir_Projects; }
    // Joins with the program's own function, so the result can be compared with `Proj_Dir` as a
    // string.
    std::string in_projects(const std::string& name) const
    {
        return join_path(ctx.Dir_Projects, name);
    }

protected:
    // Every path below the temporary folder, to show that nothing appeared.
    std::set<std::string> tree() const
    {
        // The iterator does not follow links to folders by default: a link counts as one path, and
        // what lies behind it is not listed twice.
        std::set<std::string> paths;
        for (const auto& e : fs::recursive_directory_iterator(tmp.path()))
            paths.insert(e.path().string());
        return paths;
    }

    TempDir tmp;
    AppContext ctx;
};

// One refusal of `create_new_project`: `setup` prepares the disk, `want` is the expected message,
// and `want_errno` stays 0 where no system call's reason is expected.
struct NewCase {
    const char* fault;
    std::function<void(const Projects&)> setup;
    std::string name;
    std::optional<Str> want;
    // The system's reason shown under string 30: strerror of this, or none.
    int want_errno = 0;
};

// Adds nothing to the fixture; it gives the tests of creation a suite name of their own.
class NewProject : public Projects {};

#ifndef _WIN32 // symbolic links
TEST_F(NewProject, failures_inTheirOrder_leaveTheContextAlone)
{
    // The first case also removes PROJECTS, so two faults are present at once and the message
    // shows which check runs first. The last name has 300 characters, beyond the 255 bytes that
    // common file systems allow for one name.
    const NewCase cases[] = {
        {"emptyName_isCheckedFirst", [](const Projects& p) { fs::remove(p.projects()); }, "",
         Str::NameEmpty},
        {"folderMadeOutsideTheProgram_exists",
         [](const Projects& p) { fs::create_directory(p.projects() / "Plant B"); }, "Plant B",
         Str::NameExists},
        {"linkToAFolder_exists",
         [](const Projects& p) {
             fs::create_directory(p.projects() / "Plant B");
             // The target is relative to the link's own folder, so this link leads to the real
             // "Plant B" beside it.
             fs::create_directory_symlink("Plant B", p.projects() / "Plant L");
         },
         "Plant L", Str::NameExists},
        // Not folders: the name is not taken, but no folder can be made there.
        {"plainFileOfThatName_cannotCreate",
         [](const Projects& p) { test::write_file(p.projects() / "notes", "x"); }, "notes",
         Str::NameNotValid, EEXIST},
        {"danglingLinkOfThatName_cannotCreate",
         [](const Projects& p) { fs::create_symlink("nowhere", p.projects() / "link"); }, "link",
         Str::NameNotValid, EEXIST},
        {"missingProjectsFolder_isNotCreated_cannotCreate",
         [](const Projects& p) { fs::remove(p.projects()); }, "Plant C", Str::NameNotValid, ENOENT},
        {"projectsIsAFile_cannotCreate",
         [](const Projects& p) {
             fs::remove(p.projects());
             test::write_file(p.projects(), "x");
         },
         "Plant C", Str::NameNotValid, ENOTDIR},
        {"nameTooLongForTheFileSystem_cannotCreate", [](const Projects&) {}, std::string(300, 'x'),
         Str::NameNotValid, ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Earlier cases may leave PROJECTS missing or as a plain file. `remove_all` copes with
        // both, so each case starts from an empty folder.
        fs::remove_all(projects());
        fs::create_directory(projects());
        c.setup(*this);
        // Taken after the setup, so the comparison shows what the call itself changed.
        const auto before = tree();
        // Recognisable values, none of which the call could produce for the names in the table;
        // any write to the context before a refusal would show.
        ctx.Proj_Name = "Before";
        ctx.Proj_Dir = in_projects("Before");
        ctx.File_ParGen = "before.xml";

        const auto refused = create_new_project(ctx, c.name);
        EXPECT_EQ(refused, c.want);
        if (refused) {
            // The comparison with `want` covers the message alone, so the reason is checked here.
            // With `want_errno` 0 it has to be empty.
            EXPECT_EQ(refused->reason, c.want_errno ? std::strerror(c.want_errno) : "");
        }
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(ctx.Proj_Name, "Before");
        EXPECT_EQ(ctx.Proj_Dir, in_projects("Before"));
        EXPECT_EQ(ctx.File_ParGen, "before.xml");
    }
}
#endif

#ifndef _WIN32 // POSIX folder permissions
TEST_F(NewProject, projectsWithoutWritePermission_givesString30AndTheSystemsReason)
{
    ::chmod(tmp.path().c_str(), 0755);
    ::chmod(app().c_str(), 0755);
    ::chmod(projects().c_str(), 0555);
    // Root is not bound by permission bits, so the call has to run without privileges. PROJECTS
    // with 0555 can still be read and entered, and it is making the folder that fails. The checks
    // sit inside the lambda because they concern the context as the unprivileged call leaves it.
    EXPECT_TRUE(test::run_unprivileged([this] {
        const auto refused = create_new_project(ctx, "Plant A");
        return refused && refused->message == Str::NameNotValid &&
               refused->reason == std::strerror(EACCES) && ctx.Proj_Dir.empty();
    }));
    EXPECT_FALSE(fs::exists(projects() / "Plant A"));
}
#endif

TEST_F(NewProject, namesThatLeaveProjects_areRefusedAndCreateNothing)
{
    // With "a" present, "a/b" would be an ordinary one-level creation.
    fs::create_directory(projects() / "a");
    const auto before = tree();
    // The last name has a zero byte inside, so its length of 16 is given explicitly; without it
    // the string would end at "ok", an acceptable name. The backslash forms are refused on every
    // system, also where a backslash is an ordinary character.
    const Names unsafe{"../escape",
                       "a/b",
                       "/abs",
                       "..\\escape",
                       "a\\b",
                       ".",
                       "..",
                       "x/../../escape",
                       std::string("ok\0/../../escape", 16)};
    for (const std::string& name : unsafe) {
        SCOPED_TRACE(name);
        // Both the check and the function that creates are tested, so a creation that skipped the
        // check would fail here.
        EXPECT_FALSE(is_plain_folder_name(name));
        EXPECT_EQ(create_new_project(ctx, name), Str::NameNotValid);
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(ctx.Proj_Dir, "");
    }
    // Dots matter only when they are the whole name: "a..b" stays inside PROJECTS and is accepted.
    for (const std::string name : {"Plant A", "Plant.A", "a..b"})
        EXPECT_TRUE(is_plain_folder_name(name)) << name;
}

// A name with a double quote would split the updater's command line at the
// quote: with Plant2 present, Plant"2 would send Plant2's image. Windows
// refuses such a name; so does every system here.
TEST_F(NewProject, nameWithADoubleQuote_isRefusedAndCreatesNothing)
{
    fs::create_directories(projects() / "Plant2" / "bin");
    const auto before = tree();
    // The second name must not be stripped of its quotes: it would then be "Plant2" and give
    // NameExists in place of NameNotValid.
    for (const std::string name : {"Plant\"2", "\"Plant2\"", "\""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(create_new_project(ctx, name), Str::NameNotValid);
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(ctx.Proj_Dir, "");
    }
}

TEST_F(NewProject, plantA_createsItsFoldersAndBecomesTheOpenOne)
{
    ASSERT_EQ(create_new_project(ctx, "Plant A"), std::nullopt);

    EXPECT_TRUE(fs::is_directory(projects() / "Plant A"));
    EXPECT_TRUE(fs::is_directory(projects() / "Plant A" / "bin"));
    // Creating a configuration makes the folder for the image but puts nothing into it.
    EXPECT_TRUE(fs::is_empty(projects() / "Plant A" / "bin"));
    EXPECT_EQ(ctx.Proj_Name, "Plant A");
    EXPECT_EQ(ctx.Proj_Dir, in_projects("Plant A"));
    EXPECT_EQ(ctx.File_ParGen, join_path(in_projects("Plant A"), "ParGen.xml"));
    EXPECT_TRUE(ctx.project_open());

    // The folder just made now blocks its own name, even though it is the open configuration.
    EXPECT_EQ(create_new_project(ctx, "Plant A"), Str::NameExists);
}

// Not trimmed: leading blanks stay (a trailing one is refused, see
// folder_names_test).
TEST_F(NewProject, nameIsTakenExactlyAsTyped)
{
    ASSERT_EQ(create_new_project(ctx, "  Plant A"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(projects() / "  Plant A"));
    EXPECT_EQ(ctx.Proj_Name, "  Plant A");
}

TEST_F(Projects, listing_keepsOnlyVisibleFolders_sortedWithoutRegardToCase)
{
    // The names are UTF-8 in the source and are converted explicitly, since a narrow string need
    // not be read as UTF-8 when a path is built from it on Windows.
    for (const char* dir : {"beta", "Alpha", "alpha2", "Gamma", ".hidden", "Ärger", "Zulu"})
        fs::create_directory(projects() / path_from_utf8(dir));
    test::write_file(projects() / "notes.txt", "x");
    test::write_file(projects() / "aaa", "a plain file sorts first but is no configuration");
    // A folder one level further down must not appear, because the listing looks at direct
    // children only.
    fs::create_directory(projects() / "beta" / "nested");

    // Plain byte order would give Alpha, Gamma, Zulu, alpha2, beta. Folding case puts "alpha2" and
    // "beta" ahead of "Gamma", while "Ärger" comes after "Zulu" and not next to the names with A.
    EXPECT_EQ(Load_Existing_Configuration(ctx.Dir_Projects),
              (Names{"Alpha", "alpha2", "beta", "Gamma", "Zulu", "Ärger"}));
}

// Names that differ only in case are one configuration on every system: a
// second one is refused, and of twins made by hand one is offered, the
// others named with the reason.
TEST_F(Projects, namesThatDifferOnlyInCase_areOneConfiguration)
{
    // Case is ignored beyond A to Z here: Ä and ä count as the same letter.
    ASSERT_EQ(create_new_project(ctx, "Ärger"), std::nullopt);
    EXPECT_EQ(create_new_project(ctx, "äRGER"), Str::NameExists);
    EXPECT_EQ(create_new_project(ctx, "Straße"), std::nullopt);
    EXPECT_EQ(create_new_project(ctx, "STRASSE"), std::nullopt) << "ß has no one-letter uppercase";

#ifndef _WIN32 // twins can only be made where the file system tells case apart
    for (const char* twin : {"plant", "Plant", "PLANT"})
        fs::create_directory(projects() / twin);
    const ConfigurationListing listing = list_configurations(ctx.Dir_Projects);
    // "PLANT" stands for the three twins; capitals come before small letters in byte order, so it
    // is the first of them.
    EXPECT_EQ(listing.offered, (Names{"PLANT", "STRASSE", "Straße", "Ärger"}));
    // Each twin left out names the folder that was offered in its place, so the user can tell
    // which one is meant.
    EXPECT_EQ(listing.skipped,
              (std::vector<SkippedFolder>{{"Plant", {Str::NotOfferedCaseTwin, {"PLANT"}}},
                                          {"plant", {Str::NotOfferedCaseTwin, {"PLANT"}}}}));
    // Turns any spelling into that of the offered folder, here "pLaNt" into "PLANT", and gives
    // nothing when no configuration matches.
    EXPECT_EQ(offered_spelling(ctx.Dir_Projects, "pLaNt"), "PLANT");
    EXPECT_EQ(offered_spelling(ctx.Dir_Projects, "ärger"), "Ärger");
    EXPECT_EQ(offered_spelling(ctx.Dir_Projects, "Plant B"), std::nullopt);
#endif
}

#ifndef _WIN32 // symbolic links
// A link may lead anywhere, and no save writes through one: only real
// folders are configurations.
TEST_F(Projects, listing_keepsNoLinks)
{
    fs::create_directory(projects() / "Alpha");
    test::write_file(projects() / "file", "x");
    // The links cover a target inside PROJECTS, a way out and back in, one outside, the folder
    // itself, a missing target and a file. Even the first is dropped, although it leads to a real
    // configuration.
    fs::create_directory_symlink("Alpha", projects() / "InsideLink");
    fs::create_directory_symlink("../PROJECTS/Alpha", projects() / "RoundaboutLink");
    fs::create_directory_symlink(app() / "MASTER", projects() / "OutsideLink");
    fs::create_directory_symlink(".", projects() / "SelfLink");
    fs::create_directory_symlink("missing", projects() / "DanglingLink");
    fs::create_symlink("file", projects() / "FileLink");

    EXPECT_EQ(Load_Existing_Configuration(ctx.Dir_Projects), (Names{"Alpha"}));
}
#endif

#ifndef _WIN32 // names of bytes that are not UTF-8, device names, links
// Nothing in PROJECTS is left out unseen: every folder or link not offered
// comes with its reason; plain files are no configurations.
TEST_F(Projects, listing_namesWhatItLeavesOutAndWhy)
{
    fs::create_directory(projects() / "Alpha");
    // The byte FF never occurs in UTF-8. POSIX file systems accept it in a name all the same, so
    // the listing has to cope with it.
    fs::create_directory(projects() / "bad\xFFname");
    fs::create_directory(projects() / "CON");
    fs::create_directory(projects() / ".hidden");
    // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
    // "b" is one.
    fs::create_directory(projects() / "a\xE2\x80\xAE"
                                      "b");
    fs::create_directory_symlink("Alpha", projects() / "Link");
    test::write_file(projects() / "notes.txt", "x");

    const ConfigurationListing listing = list_configurations(ctx.Dir_Projects);
    EXPECT_EQ(listing.offered, Names{"Alpha"});
    // The entries are expected in byte order of their names: the dot, then capitals, then small
    // letters. "notes.txt" is in neither list, since plain files are passed over without a reason.
    EXPECT_EQ(listing.skipped, (std::vector<SkippedFolder>{
                                   {".hidden", {Str::NotOfferedName, {}}},
                                   {"CON", {Str::NotOfferedName, {}}},
                                   {"Link", {Str::NotOfferedLink, {}}},
                                   {"a\xE2\x80\xAE"
                                    "b",
                                    {Str::NotOfferedName, {}}},
                                   {"bad\xFFname", {Str::NotOfferedNotUtf8, {}}},
                               }));
}
#endif

#ifndef _WIN32 // POSIX folder permissions
TEST_F(Projects, listing_ofFolderThatCannotBeRead_isEmpty)
{
    fs::create_directory(projects() / "Alpha");
    EXPECT_EQ(Load_Existing_Configuration((app() / "missing").string()), Names{});
    // A readable folder without subfolders gives the same empty list as a missing one, so callers
    // cannot tell the two apart by this result.
    EXPECT_EQ(Load_Existing_Configuration((projects() / "Alpha").string()), Names{});

    // The child may run as "nobody": it must be able to reach PROJECTS.
    ::chmod(tmp.path().c_str(), 0755);
    ::chmod(app().c_str(), 0755);
    // The counter-check: without privileges the listing does find "Alpha" while PROJECTS is
    // readable. Otherwise the empty result below could merely mean that the folder was out of
    // reach.
    ASSERT_TRUE(test::run_unprivileged(
        [this] { return Load_Existing_Configuration(ctx.Dir_Projects) == Names{"Alpha"}; }));
    ::chmod(projects().c_str(), 0);
    // With mode 0 the folder can be neither read nor entered, and the listing is empty instead of
    // failing. The mode is put back afterwards so that the folder can be cleaned up.
    EXPECT_TRUE(test::run_unprivileged(
        [this] { return Load_Existing_Configuration(ctx.Dir_Projects).empty(); }));
    ::chmod(projects().c_str(), 0755);
}
#endif

TEST(SearchOpenConf, exactNameFirst_thenOnlyLettersAtoZ_ignoreCase)
{
    // Holds "plant a" at 1 and "Plant A" at 2: "PLANT A" has no exact match and takes 1, while
    // "Plant A" skips 1 for its exact match at 2. Folding is narrower here than in
    // `offered_spelling`, which does match "ärger" to "Ärger".
    const Names sl{"Alpha", "plant a", "Plant A", "Ärger", "[x]"};
    const struct {
        const char* snc;
        int want;
    } cases[] = {
        {"PLANT A", 1}, // first of the entries that match wins
        {"Plant A", 2}, {"plant a", 1}, // the exact spelling wins wherever it is
        {"alpha", 0},   {"ärger", -1}, // only a to z fold
        {"Ärger", 3},   {"{X}", -1}, // '[' and '{' differ by the case bit but are no letters
        {"[X]", 4},     {"Plant", -1},  {"Plant A ", -1}, {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Search_Open_Conf(sl, c.snc), c.want) << c.snc;
    EXPECT_EQ(Search_Open_Conf({}, "Alpha"), -1);
}

TEST_F(Projects, preselection_openProjectElseFirstElseNone)
{
    const struct {
        const char* fault;
        Names sl;
        std::string open; // name under PROJECTS, or empty for none open
        int want;
    } cases[] = {
        {"openProject_isSelected", {"Alpha", "Plant A"}, "Plant A", 1},
        {"caseOfFolderDiffersFromName_stillSelected", {"Alpha", "Plant A"}, "PLANT A", 1},
        {"otherSpellingListedFirst_openOneSelected", {"Plant A", "plant a"}, "plant a", 1},
        {"noneOpen_selectsFirst", {"Alpha", "Plant A"}, "", 0},
        {"openProjectNotListed_selectsFirst", {"Alpha", "Beta"}, "Plant A", 0},
        {"emptyList_selectsNothing", {}, "Plant A", -1},
        {"emptyListNoneOpen_selectsNothing", {}, "", -1},
    };
    for (const auto& c : cases) {
        // Only the folder is set and `Proj_Name` is left alone, so the name must come from the
        // last part of `Proj_Dir`.
        ctx.Proj_Dir = c.open.empty() ? "" : in_projects(c.open);
        EXPECT_EQ(current_project_name(ctx), c.open) << c.fault;
        // An open configuration that is not listed falls back to row 0, but an empty list gives
        // -1, which must not be used as an index.
        EXPECT_EQ(preselect_index(c.sl, ctx), c.want) << c.fault;
    }
}

TEST_F(Projects, openProject_setsFolderAndFiles_onlyForAPlainName)
{
    const struct {
        std::string name;
        std::string want_dir;
    } cases[] = {
        {"Plant A", in_projects("Plant A")},
        {"", ""},
        {"../MASTER", ""},
        {"..", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open_Project(ctx, c.name);
        // The name is stored even when it is refused, so `Proj_Name` alone does not tell whether a
        // configuration is open; an empty `Proj_Dir` does.
        EXPECT_EQ(ctx.Proj_Name, c.name);
        EXPECT_EQ(ctx.Proj_Dir, c.want_dir);
        // With no folder the path is just the separator and "ParGen.xml", so this field is not
        // empty either when nothing is open.
        EXPECT_EQ(ctx.File_ParGen, c.want_dir + path_separator + "ParGen.xml");
    }
    EXPECT_FALSE(fs::exists(projects() / "Plant A")) << "opening creates nothing";
}

#ifndef _WIN32 // symbolic links
TEST_F(Projects, reopenAtStart_onlyAnExistingFolderInsideProjects)
{
    fs::create_directory(projects() / "Plant A");
    test::write_file(projects() / "file", "x");
    // Leads to a folder that could be reopened under its own name, yet the link itself is refused.
    fs::create_directory_symlink("Plant A", projects() / "InsideLink");
    fs::create_directory_symlink(app() / "MASTER", projects() / "OutsideLink");
    const struct {
        std::string name;
        bool want;
    } cases[] = {
        {"Plant A", true},    {"InsideLink", false}, {"Gone", false},
        {"plant a", false},   {"", false},           {"file", false},
        {"../MASTER", false}, {"..", false},         {"OutsideLink", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctx.Proj_Name = c.name;
        // A leftover value, to show that a failed reopening clears the folder and does not merely
        // leave it as it was.
        ctx.Proj_Dir = "stale";
        // "plant a" is refused here although `Search_Open_Conf` would match it to "Plant A":
        // reopening wants the folder under exactly the saved name.
        EXPECT_EQ(reopen_last_project(ctx), c.want);
        EXPECT_EQ(ctx.Proj_Dir, c.want ? in_projects(c.name) : "");
        EXPECT_EQ(ctx.Proj_Name, c.name) << "kept to be written back on close";
    }
}
#endif

} // namespace
} // namespace trellan
