// The new-configuration and open-configuration dialogs on Qt's offscreen
// platform, inside a real program folder; the steps that belong to the main
// window are driven through its buttons.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/program.h"
#include "i18n/language.h"
#include "projects/new_project_dialog.h"
#include "projects/open_conf_dialog.h"
#include "support/fake_services.h"
#include "support/find_widget.h"
#include "support/settings_xml.h"
#include "support/temp_dir.h"
#include "view/form.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using test::find_child;
using Texts = std::vector<std::string>;

// Runs the real Program on a temporary program folder with fake services, so that what is clicked
// or typed in a dialog can be compared with the folders on disk, the context and the main window's
// labels. A test writes to `dir` whatever must be there at start, calls `start()`, and then
// reaches the dialogs through `program`. Some tests show a dialog directly and work on it from
// outside; those about the main window's part go through `run_modal`, which has to queue its
// actions before the click that blocks. Message boxes land in `fake.boxes` and add up over one
// test, so checks count them or look at the last.
class ProjectDialogs : public ::testing::Test {
protected:
    // Has to come before `ctx()`, the dialog accessors and `main_text()`, since each of them
    // dereferences `program`, which is null until then.
    Program& start()
    {
        program = std::make_unique<Program>(fake.services, dir.path().string());
        return *program;
    }
    AppContext& ctx() { return program->context(); }
    // Built from `dir` and not from the context, so tests can fill PROJECTS before `start()`.
    fs::path projects() const { return dir / "PROJECTS"; }

    TFNew_Project& new_dialog() { return *program->windows().FNew_Project; }
    TFOpenConf& open_dialog() { return *program->windows().FOpenConf; }

    QLineEdit* name_field() { return find_child<QLineEdit>(new_dialog(), "E_New_Proj"); }
    QListWidget* list() { return find_child<QListWidget>(open_dialog(), "ListBox1"); }
    std::string main_text(const char* label)
    {
        return ss(find_child<QLabel>(program->main_window(), label)->text());
    }

    // Types `name` into the new-configuration dialog and confirms it by the
    // OK button or by Enter in the field.
    void confirm_name(const std::string& name, bool by_enter)
    {
        // A refused name stays in the field; without clearing it the next keystrokes would be
        // added to the old text.
        name_field()->clear();
        QTest::keyClicks(name_field(), qs(name));
        if (by_enter)
            QTest::keyClick(name_field(), Qt::Key_Return);
        else
            QTest::mouseClick(find_child<QPushButton>(new_dialog(), "Btn_OK"), Qt::LeftButton);
    }

    // Presses a main-window button whose handler opens `dialog` modally;
    // `inside` runs while it is open. A dialog left open is cancelled so a
    // failing test cannot hang.
    void run_modal(const char* button, QDialog& dialog, const std::function<void()>& inside)
    {
        bool ran = false;
        // The button's handler blocks in the dialog's own event loop, so the actions are queued
        // first. The zero timer fires once that loop runs, and the click below returns only when
        // the dialog has ended.
        QTimer::singleShot(0, &dialog, [&] {
            ran = true;
            inside();
            // Reached with the dialog still open when `inside` did not close it, either on
            // purpose, as in the cancel test, or because an ASSERT returned from it early.
            if (dialog.isVisible())
                dialog.reject();
            // A dialog that asks before it discards edits stays open on
            // the fake's No; hiding it ends exec() all the same.
            if (dialog.isVisible())
                dialog.hide();
        });
        QTest::mouseClick(find_child<QPushButton>(program->main_window(), button), Qt::LeftButton);
        EXPECT_TRUE(ran) << button << " did not open its dialog";
    }

    // Every path below the program folder, to show that nothing appeared.
    std::set<std::string> tree() const
    {
        // Paths are kept relative to the program folder and compared as a set, so order does not
        // matter. Contents are not read: a file rewritten in place would not show here.
        std::set<std::string> paths;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            paths.insert(fs::relative(e.path(), dir.path()).string());
        return paths;
    }

    // Members are destroyed in reverse order: the program goes first, while the services it was
    // given and the folder it works in still exist.
    test::TempDir dir;
    test::FakeServices fake;
    std::unique_ptr<Program> program;
};

// `geometry` is relative to the widget's parent, as Qt reports it, so a button at y 6 is measured
// from the top of the widget that holds it and not from the top of the form.
struct Place {
    const char* name;
    QRect geometry;
};

// The search by name also finds nested widgets. A missing widget ends this function and skips the
// places after it, but the calling test goes on.
void expect_places(QWidget& form, std::initializer_list<Place> places)
{
    for (const Place& p : places) {
        auto* w = form.findChild<QWidget*>(p.name);
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->geometry(), p.geometry) << p.name;
    }
}

TEST_F(ProjectDialogs, newDialog_layoutAndCaptions)
{
    start();
    TFNew_Project& d = new_dialog();
    d.show();
    EXPECT_EQ(d.objectName(), "FNew_Project");
    EXPECT_EQ(d.size(), QSize(331, 162));
    EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "fixed size";
    expect_places(d, {{"P_Title", QRect(0, 0, 331, 69)},
                      {"E_New_Proj", QRect(16, 94, 297, 21)},
                      {"P_Button", QRect(0, 122, 331, 40)},
                      {"Btn_OK", QRect(85, 6, 110, 28)},
                      {"Btn_Cancel", QRect(203, 6, 110, 28)}});
    EXPECT_EQ(find_child<QLabel>(d, "Label1")->pos(), QPoint(16, 70));
    EXPECT_EQ(ss(d.windowTitle()), default_text(Str::NewProjectTitle));
    EXPECT_EQ(ss(find_child<QLabel>(d, "L_SW_Code")->text()), "SW48213");
    EXPECT_EQ(ss(find_child<QLabel>(d, "L_SW_Desc")->text()), default_text(Str::NewProjectDesc));
    EXPECT_EQ(ss(find_child<QLabel>(d, "Label1")->text()), default_text(Str::NewProjectName));
    EXPECT_EQ(ss(find_child<QPushButton>(d, "Btn_OK")->text()), default_text(Str::NewProjectOk));
    EXPECT_EQ(ss(find_child<QPushButton>(d, "Btn_Cancel")->text()),
              default_text(Str::NewProjectCancel));
    d.reject();
}

// Run once with Btn_OK and once with Enter in the name field.
class NewDialogConfirm : public ProjectDialogs, public ::testing::WithParamInterface<bool> {};

// All refusals and the final success happen in one showing, which proves that a refused name
// leaves the dialog usable. The steps build on each other: the last one deletes PROJECTS and
// "Plant B" with it, so their order cannot be changed freely.
TEST_P(NewDialogConfirm, refusals_inTheirOrder_keepTheDialogOpenWithTheText)
{
    const bool by_enter = GetParam();
    start();
    fs::create_directory(projects() / "Plant B"); // made outside the program
    TFNew_Project& d = new_dialog();
    d.show();

    // Enter must run the checks once, not a second time through a
    // default button of the dialog.
    const struct {
        const char* fault;
        std::function<void()> setup;
        std::string name;
        std::string message;
        // The system's reason follows on a line of its own.
        bool with_reason;
    } steps[] = {
        {"emptyName", [] {}, "", default_text(Str::NameEmpty), false},
        {"existingFolder", [] {}, "Plant B", default_text(Str::NameExists), false},
        {"projectsFolderGone_folderCannotBeMade", [&] { fs::remove_all(projects()); }, "Plant C",
         default_text(Str::NameNotValid), true},
    };
    // Counts the boxes expected so far. After the first step exactly 1 error must be there; if
    // Enter also triggered a default button there would be 2, and the size check would stop the
    // test.
    std::size_t shown = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.fault);
        s.setup();
        confirm_name(s.name, by_enter);
        const Texts errors = fake.boxes.errors();
        ASSERT_EQ(errors.size(), ++shown);
        if (s.with_reason) {
            // The line break belongs to the prefix. A longer text therefore means that the reason
            // is not empty, and finding no further break means that it fills just one line.
            const std::string first_line = s.message + "\n";
            EXPECT_EQ(errors.back().substr(0, first_line.size()), first_line);
            EXPECT_GT(errors.back().size(), first_line.size()) << "no reason given";
            EXPECT_EQ(errors.back().find('\n', first_line.size()), std::string::npos);
        } else {
            EXPECT_EQ(errors.back(), s.message);
        }
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(ss(name_field()->text()), s.name);
        // Checked after each refusal, since a context pointing at a folder that was never made
        // would count as an open configuration.
        EXPECT_EQ(ctx().Proj_Dir, "");
    }

    // The name refused a moment ago is now accepted, so the refusal came from the missing folder
    // and left nothing behind that blocks a second try.
    fs::create_directory(projects());
    confirm_name("Plant C", by_enter);
    EXPECT_EQ(fake.boxes.errors().size(), shown) << "no message on success";
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(fs::is_directory(projects() / "Plant C" / "bin"));
    EXPECT_EQ(ctx().Proj_Name, "Plant C");
}

// `Bool()` supplies false and then true; the generator turns them into the readable test suffixes
// "okButton" and "enter".
INSTANTIATE_TEST_SUITE_P(ByButtonAndByEnter, NewDialogConfirm, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "enter" : "okButton"; });

TEST_F(ProjectDialogs, newDialog_namesThatCouldLeaveProjects_areRefusedWith30)
{
    start();
    const std::set<std::string> before = tree();
    TFNew_Project& d = new_dialog();
    d.show();
    // The names climb by different amounts. "../Escape" would land in the program folder, where
    // `tree()` sees it, but "../../Escape2" would land beside that folder and needs its own check
    // below.
    const Texts names = {"../Escape", "../../Escape2", "a/b", "a\\b", "..", ".", "/tmp/x"};
    for (const std::string& name : names)
        confirm_name(name, false);
    // One box for each of the seven names, each equal to the bare message: unlike a failed
    // creation, a name refused for its form brings no reason line.
    EXPECT_EQ(fake.boxes.errors(), Texts(names.size(), default_text(Str::NameNotValid)));
    EXPECT_EQ(tree(), before) << "nothing created in or beside PROJECTS";
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "Escape2"));
    EXPECT_EQ(ctx().Proj_Dir, "");
    d.reject();
}

TEST_F(ProjectDialogs, newDialog_eachShowingStartsEmptyAndFocused_cancelAndCloseBoxChangeNothing)
{
    start();
    TFNew_Project& d = new_dialog();
    const std::set<std::string> before = tree();
    // The first round leaves by Cancel, the second by closing the window. "Plant D" typed in the
    // first round must be gone when the second one starts, which is what the check for an empty
    // field finds out.
    for (bool close_box : {false, true}) {
        d.show();
        EXPECT_EQ(ss(name_field()->text()), "");
        EXPECT_EQ(d.focusWidget(), name_field());
        QTest::keyClicks(name_field(), "Plant D");
        if (close_box)
            d.close();
        else
            QTest::mouseClick(find_child<QPushButton>(d, "Btn_Cancel"), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(ctx().Proj_Name, "");
    // Typed text is dropped without a question, whichever way the dialog is left.
    EXPECT_TRUE(fake.boxes.shown.empty());
}

TEST_F(ProjectDialogs, plantA_throughBtnNew_becomesTheOpenConfiguration)
{
    start();
    // `Key_Enter` is the key of the numeric pad, whereas `confirm_name` presses `Key_Return`; both
    // have to confirm.
    run_modal("Btn_New", new_dialog(), [&] {
        QTest::keyClicks(name_field(), "Plant A");
        QTest::keyClick(name_field(), Qt::Key_Enter);
    });
    EXPECT_TRUE(fs::is_directory(projects() / "Plant A"));
    EXPECT_TRUE(fs::is_directory(projects() / "Plant A" / "bin"));
    EXPECT_EQ(main_text("L_Name_Conf"), default_text(Str::OpenedConfiguration));
    EXPECT_EQ(main_text("L_Name_Conf_L2"), "Plant A");
    EXPECT_EQ(ctx().Proj_Dir, (projects() / "Plant A").string());
    EXPECT_EQ(ctx().File_ParGen, (projects() / "Plant A" / "ParGen.xml").string());

    auto* par_gen = program->main_window().findChild<QDialog*>("FParGen");
    ASSERT_NE(par_gen, nullptr);
    // Nothing needs doing inside: `run_modal` itself checks that the dialog opened and then closes
    // it again.
    run_modal("Btn_Prm_Gen", *par_gen, [] {});
    // Other errors are tolerated here; just the one that reports a missing configuration must not
    // appear.
    for (const std::string& e : fake.boxes.errors())
        EXPECT_NE(e, default_text(Str::ProjectNotValid)) << "Set Communication is allowed now";
}

TEST_F(ProjectDialogs, btnNewCancelled_leavesTheOpenConfigurationAlone)
{
    fs::create_directories(projects() / "Plant A" / "bin");
    // The settings must name the configuration before `start()`, because that is when the last one
    // is reopened.
    test::SettingsXml{.project = "Plant A"}.write_in(dir.path());
    start();
    // The name is typed but not confirmed, so `run_modal` finds the dialog open and rejects it.
    // That stands for the user's Cancel.
    run_modal("Btn_New", new_dialog(), [&] { QTest::keyClicks(name_field(), "Plant B"); });
    EXPECT_FALSE(fs::exists(projects() / "Plant B"));
    EXPECT_EQ(ctx().Proj_Name, "Plant A");
    EXPECT_EQ(main_text("L_Name_Conf_L2"), "Plant A");
}

TEST_F(ProjectDialogs, openDialog_layoutFollowsTheWindowSize)
{
    start();
    TFOpenConf& d = open_dialog();
    d.show();
    EXPECT_EQ(d.objectName(), "FOpenConf");
    EXPECT_EQ(d.size(), QSize(377, 351));
    EXPECT_NE(d.minimumSize(), d.maximumSize()) << "resizable";
    // The list ends above the button panel; the buttons keep their distance
    // to the right edge.
    const auto expect_layout = [&](int w, int h) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        // At 377 x 351 the list is 335 wide and 351 - 94 - 48 = 209 high. It ends at y 303, 8
        // above the panel at 311. OK starts at x 131 and Cancel at 249, which leaves 18 to the
        // right edge.
        expect_places(d, {{"P_Title", QRect(0, 0, w, 69)},
                          {"ListBox1", QRect(16, 94, w - 42, h - 94 - 48)},
                          {"P_Button", QRect(0, h - 40, w, 40)},
                          {"Btn_OK", QRect(w - 246, 6, 110, 28)},
                          {"Btn_Cancel", QRect(w - 128, 6, 110, 28)}});
    };
    expect_layout(377, 351);
    // Written as a plain number, so that a mistake in the formulas above cannot hide itself.
    EXPECT_EQ(list()->width(), 335);
    d.resize(600, 500);
    expect_layout(600, 500);
    // Smaller than the opening size, so the layout must follow when shrinking as well as when
    // growing.
    d.resize(300, 250);
    expect_layout(300, 250);
    EXPECT_EQ(find_child<QLabel>(d, "Label1")->pos(), QPoint(16, 70));

    EXPECT_EQ(ss(d.windowTitle()), default_text(Str::OpenConfTitle));
    EXPECT_EQ(ss(find_child<QLabel>(d, "L_SW_Code")->text()), "SW48213");
    EXPECT_EQ(ss(find_child<QLabel>(d, "L_SW_Desc")->text()), default_text(Str::OpenConfDesc));
    EXPECT_EQ(ss(find_child<QLabel>(d, "Label1")->text()), default_text(Str::OpenConfList));
    EXPECT_EQ(ss(find_child<QPushButton>(d, "Btn_OK")->text()), default_text(Str::OpenConfOk));
    EXPECT_EQ(ss(find_child<QPushButton>(d, "Btn_Cancel")->text()),
              default_text(Str::OpenConfCancel));
    EXPECT_EQ(list()->selectionMode(), QAbstractItemView::SingleSelection);
    d.reject();
}

// Returns the entries in row order, so comparing the result checks the sorting along with the
// contents.
Texts list_texts(QListWidget* list)
{
    Texts out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(ss(list->item(i)->text()));
    return out;
}

TEST_F(ProjectDialogs, openDialog_preselection)
{
    const struct {
        const char* fault;
        std::string open; // folder name in Proj_Dir, empty for none
        int row;
    } cases[] = {
        {"openConfigurationInOtherCase_isStillPreselected", "plant a", 1},
        {"openConfigurationExactly_isPreselected", "Zeta", 2},
        {"noneOpen_firstEntry", "", 0},
        {"openConfigurationNotListed_firstEntry", "Gone", 0},
    };
    // These sort as written, which gives the rows 0, 1 and 2 used in the table.
    for (const char* name : {"Alpha", "Plant A", "Zeta"})
        fs::create_directories(projects() / name);
    start();
    TFOpenConf& d = open_dialog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // The context is set by hand, without opening anything, so that it can hold a spelling or
        // a name for which no folder exists.
        ctx().Proj_Name = c.open;
        ctx().Proj_Dir = c.open.empty() ? "" : join_path(ctx().Dir_Projects, c.open);
        d.show();
        EXPECT_EQ(list_texts(list()), (Texts{"Alpha", "Plant A", "Zeta"}));
        // `SL` must match the rows one by one, because a row number is used as an index into it.
        EXPECT_EQ(d.SL, list_texts(list()));
        EXPECT_EQ(list()->currentRow(), c.row);
        // A current row is not necessarily a selected one in Qt, so both are checked.
        ASSERT_EQ(list()->selectedItems().size(), 1);
        EXPECT_EQ(list()->selectedItems().front(), list()->item(c.row));
        // `Name_Conf` takes the spelling of the folder, not that of the context: with "plant a"
        // open it becomes "Plant A".
        EXPECT_EQ(d.Name_Conf, d.SL[static_cast<std::size_t>(c.row)]);
        d.reject();
    }
}

TEST_F(ProjectDialogs, openDialog_listsOnlyVisibleFolders)
{
    fs::create_directories(projects() / "b-plant");
    fs::create_directories(projects() / "A-plant");
    fs::create_directories(projects() / ".hidden");
    test::write_file(projects() / "notes.txt", "not a configuration");
    start();
    TFOpenConf& d = open_dialog();
    d.show();
    EXPECT_EQ(list_texts(list()), (Texts{"A-plant", "b-plant"}));
    d.reject();
}

TEST_F(ProjectDialogs, openDialog_userChoiceSetsNameConf_andItSurvivesAnEmptyShowing)
{
    for (const char* name : {"A", "B", "C"})
        fs::create_directories(projects() / name);
    start();
    TFOpenConf& d = open_dialog();
    d.show();
    // Set by the preselection alone, before the user touches the list.
    EXPECT_EQ(d.Name_Conf, "A");

    QListWidget* l = list();
    // Item views receive mouse events on their viewport, and `visualItemRect` is given in the
    // viewport's coordinates.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(2)).center());
    EXPECT_EQ(d.Name_Conf, "C") << "mouse";
    QTest::keyClick(l, Qt::Key_Up);
    EXPECT_EQ(d.Name_Conf, "B") << "keyboard";
    // Ctrl-click on the selected entry leaves nothing selected.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      l->visualItemRect(l->item(1)).center());
    EXPECT_EQ(d.Name_Conf, "B") << "a click that selects nothing changes nothing";
    d.reject();

    // The folders go but PROJECTS itself comes back, so the next showing meets an empty folder and
    // not a missing one.
    fs::remove_all(projects());
    fs::create_directory(projects());
    d.show();
    EXPECT_EQ(l->count(), 0);
    EXPECT_TRUE(d.SL.empty());
    // Still the choice from the earlier showing. Code that acts on OK therefore cannot take a
    // filled `Name_Conf` as proof that something is selected.
    EXPECT_EQ(d.Name_Conf, "B");
    d.reject();
}

TEST_F(ProjectDialogs, btnOpen_okOpensTheChosenOne_cancelChangesNothing)
{
    for (const char* name : {"Plant A", "Plant B"})
        fs::create_directories(projects() / name / "bin");
    test::SettingsXml{.project = "Plant A"}.write_in(dir.path());
    start();
    // Cancel goes first, while "Plant A" is still open. The other way round, "Plant B" would
    // already be open and an ignored Cancel would go unnoticed.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        run_modal("Btn_Open", open_dialog(), [&] {
            // Row 1 is "Plant B", so in the Cancel round too the dialog holds a choice that
            // differs from the open configuration.
            QListWidget* l = list();
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {},
                              l->visualItemRect(l->item(1)).center());
            QTest::mouseClick(find_child<QPushButton>(open_dialog(), ok ? "Btn_OK" : "Btn_Cancel"),
                              Qt::LeftButton);
        });
        const std::string want = ok ? "Plant B" : "Plant A";
        EXPECT_EQ(ctx().Proj_Name, want);
        EXPECT_EQ(ctx().Proj_Dir, (projects() / want).string());
        EXPECT_EQ(ctx().File_ParGen, (projects() / want / "ParGen.xml").string());
        EXPECT_EQ(main_text("L_Name_Conf"), default_text(Str::OpenedConfiguration));
        EXPECT_EQ(main_text("L_Name_Conf_L2"), want);
    }
}

TEST_F(ProjectDialogs, btnOpen_choiceFromAnEarlierShowingWhoseFolderIsGone_opensNothing)
{
    fs::create_directories(projects() / "Plant A" / "bin");
    start();
    run_modal("Btn_Open", open_dialog(), [&] {
        // Makes sure that a choice is really left over for the second showing; without it the test
        // would prove nothing.
        ASSERT_EQ(open_dialog().Name_Conf, "Plant A");
        QTest::mouseClick(find_child<QPushButton>(open_dialog(), "Btn_Cancel"), Qt::LeftButton);
    });
    fs::remove_all(projects() / "Plant A");

    run_modal("Btn_Open", open_dialog(), [&] {
        // The list is empty while `Name_Conf` may still hold "Plant A", and OK must not open that
        // leftover name.
        EXPECT_EQ(list()->count(), 0);
        QTest::mouseClick(find_child<QPushButton>(open_dialog(), "Btn_OK"), Qt::LeftButton);
    });
    EXPECT_FALSE(ctx().project_open());
    EXPECT_EQ(ctx().Proj_Name, "");
    EXPECT_EQ(main_text("L_Name_Conf"), default_text(Str::NoConfigurationOpened));
    EXPECT_EQ(main_text("L_Name_Conf_L2"), default_text(Str::UseStep1ToOpen));
}

TEST_F(ProjectDialogs, btnOpen_emptyProjectsConfirmedAtFirstShowing_leavesNoneOpen)
{
    // Plant A is reopened at start and then removed outside the program.
    fs::create_directories(projects() / "Plant A" / "bin");
    test::SettingsXml{.project = "Plant A"}.write_in(dir.path());
    start();
    ASSERT_EQ(main_text("L_Name_Conf_L2"), "Plant A");
    fs::remove_all(projects() / "Plant A");

    run_modal("Btn_Open", open_dialog(), [&] {
        EXPECT_EQ(list()->count(), 0);
        EXPECT_TRUE(list()->selectedItems().isEmpty());
        QTest::mouseClick(find_child<QPushButton>(open_dialog(), "Btn_OK"), Qt::LeftButton);
    });
    // OK on an empty list closes the configuration that was open, and the main window falls back
    // to its texts for none.
    EXPECT_EQ(ctx().Proj_Dir, "");
    EXPECT_FALSE(ctx().project_open());
    EXPECT_EQ(main_text("L_Name_Conf"), default_text(Str::NoConfigurationOpened));
    EXPECT_EQ(main_text("L_Name_Conf_L2"), default_text(Str::UseStep1ToOpen));
    EXPECT_TRUE(fake.boxes.shown.empty());
}

#ifndef _WIN32 // symbolic links
// A PROJECTS replaced by a link (here to a stand-in for the root of the
// disk): the open dialog lists none of it and says why; a new configuration
// is refused with the same why.
TEST_F(ProjectDialogs, projectsThatIsALink_listsNothing_andSaysSo)
{
    // The program starts with a real PROJECTS folder, and the link takes its place while it runs.
    // A check made once at start would not notice.
    start();
    const fs::path disk = dir / "disk";
    fs::create_directories(disk / "etc");
    fs::create_directories(disk / "home");
    fs::remove_all(projects());
    fs::create_directory_symlink(disk, projects());

    run_modal("Btn_Open", open_dialog(), [&] {
        EXPECT_EQ(list()->count(), 0);
        ASSERT_EQ(fake.boxes.errors(), Texts{default_text(Str::ProjectsNotAFolder)});
    });
    new_dialog().show();
    confirm_name("Plant A", false);
    // The box from the open dialog is already in the list, so only the last one is examined.
    EXPECT_EQ(fake.boxes.errors().back(),
              default_text(Str::NameNotValid) + "\n" + default_text(Str::ProjectsNotAFolder));
    // This is where a folder created through the link would have ended up.
    EXPECT_FALSE(fs::exists(disk / "Plant A"));
    EXPECT_EQ(ctx().Proj_Dir, "");
    new_dialog().reject();
}
#endif

} // namespace
} // namespace trellan
