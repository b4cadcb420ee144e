// A dialog restored from minimised gets a show event from the desktop; it
// must come back as the user left it, not as it opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>

#include <functional>

#include "app/about_window.h"
#include "app/program.h"
#include "app/window_set.h"
#include "comm/par_gen_dialog.h"
#include "options/soft_options_dialog.h"
#include "projects/new_project_dialog.h"
#include "projects/open_conf_dialog.h"
#include "support/fake_services.h"
#include "support/find_widget.h"
#include "support/settings_xml.h"
#include "support/temp_dir.h"
#include "update/boot_tcp_dialog.h"
#include "view/form.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using test::find_child;

// Counts the show events that the desktop (not the program) sends.
class DesktopShows : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // An event is spontaneous when it comes from the window system. The show event caused by
        // the program's own show() is not, so it is left out of the count.
        if (event->type() == QEvent::Show && event->spontaneous())
            ++count;
        // False passes the event on to the dialog, whose reaction to it is what the test examines.
        return false;
    }
};

// One dialog with the change a user makes in it and the proof that the change survived. The fault
// text names the failing case in the test's output.
struct RestoreCase {
    const char* fault;
    std::function<QDialog*(Windows&)> dialog;
    // Changes the dialog as a user would, after it opened.
    std::function<void(QDialog*)> edit;
    // Checks the change is still there.
    std::function<void(QDialog*)> check;
};

TEST(WindowRestore, RestoredDialogKeepsTheUsersStateAndPlace)
{
    test::TempDir dir;
    // Two configurations are needed: the settings preselect Plant A, so choosing Alpha is a choice
    // that a repeated preselection would visibly undo.
    for (const char* name : {"Alpha", "Plant A"})
        fs::create_directories(dir / "PROJECTS" / name / "bin");
    test::SettingsXml{.project = "Plant A"}.write_in(dir.path());
    test::FakeServices fake;
    Program program(fake.services, dir.path().string());
    Windows& w = program.windows();

    const RestoreCase cases[] = {
        {"communicationEditsReplacedByTheFile",
         [](Windows& x) -> QDialog* { return x.FParGen.get(); },
         [](QDialog* d) { QTest::keyClicks(find_child<QLineEdit>(d, "E_Eth_IP4"), "7"); },
         [](QDialog* d) {
             // The field opens with 5 and the typed 7 is appended, giving 57. Loading the file
             // again would bring back the 5.
             EXPECT_EQ(ss(find_child<QLineEdit>(d, "E_Eth_IP4")->text()), "57");
             EXPECT_TRUE(static_cast<TFParGen*>(d)->is_changed()) << "Cancel must still ask";
         }},
        {"updateDialogBackOnPage1WithoutItsResult",
         [](Windows& x) -> QDialog* { return x.FBootTCP.get(); },
         [](QDialog* d) {
             find_child<QLineEdit>(d, "E_IP1")->setText("10");
             QTest::mouseClick(find_child<QPushButton>(d, "Btn_Ping"), Qt::LeftButton);
         },
         [](QDialog* d) {
             EXPECT_EQ(ss(find_child<QLineEdit>(d, "E_IP1")->text()), "10");
             EXPECT_EQ(ss(find_child<QLabel>(d, "LPing")->text()), "Error!!! Check the Ip Address");
         }},
        {"newConfigurationNameEmptied", [](Windows& x) -> QDialog* { return x.FNew_Project.get(); },
         [](QDialog* d) { QTest::keyClicks(find_child<QLineEdit>(d, "E_New_Proj"), "Plant B"); },
         [](QDialog* d) {
             EXPECT_EQ(ss(find_child<QLineEdit>(d, "E_New_Proj")->text()), "Plant B");
         }},
        {"openChoiceReplacedByThePreselection",
         [](Windows& x) -> QDialog* { return x.FOpenConf.get(); },
         [](QDialog* d) { find_child<QListWidget>(d, "ListBox1")->setCurrentRow(0); },
         [&w](QDialog* d) {
             EXPECT_EQ(find_child<QListWidget>(d, "ListBox1")->currentRow(), 0);
             // The row and the name taken from it must agree, or the dialog would show Alpha
             // selected and open another configuration.
             EXPECT_EQ(w.FOpenConf->Name_Conf, "Alpha");
         }},
        {"optionsBackOnTheLanguageTab", [](Windows& x) -> QDialog* { return x.FSoftOptions.get(); },
         [](QDialog* d) { find_child<QTabWidget>(d, "PC_Options")->setCurrentIndex(1); },
         [](QDialog* d) { EXPECT_EQ(find_child<QTabWidget>(d, "PC_Options")->currentIndex(), 1); }},
        {"informationWindowCentredAgain", [](Windows& x) -> QDialog* { return x.FAbout.get(); },
         [](QDialog*) {}, [](QDialog*) {}},
    };
    // The cases share one program and run in order, each opening its dialog, editing it,
    // minimising and restoring it, and hiding it again for the next.
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.fault);
        QDialog* d = c.dialog(w);
        ASSERT_NE(d, nullptr);
        d->show();
        // Lets the opening finish first, so its own initialisation cannot overwrite the edit that
        // follows.
        QApplication::processEvents();
        c.edit(d);
        // The user moved the window aside, then minimised and restored it.
        d->move(3, 4);
        // Read back instead of assuming 3, 4, since the platform may adjust a requested position.
        const QPoint place = d->pos();

        DesktopShows shows;
        // Installed only now, so that nothing from the first opening is counted.
        d->installEventFilter(&shows);
        d->showMinimized();
        QApplication::processEvents();
        d->showNormal();
        QApplication::processEvents();
        d->removeEventFilter(&shows);
        // Without a show event from the desktop the checks below would pass without having tested
        // anything, so the test stops here.
        ASSERT_GE(shows.count, 1) << "the restore did not reach the window as a show event";

        c.check(d);
        // For the information window, whose edit and check do nothing, the place is the state that
        // must survive.
        EXPECT_EQ(d->pos(), place) << "the window went back to the centre";
        // The recorded boxes are shared by the cases, so a box from an earlier one would fail here
        // too.
        EXPECT_TRUE(fake.boxes.shown.empty());
        d->hide();
    }
}

} // namespace
} // namespace trellan
