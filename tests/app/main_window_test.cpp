// The main window on Qt's offscreen platform, in a temporary program folder.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/main_window.h"
#include "app/program.h"
#include "common/product.h"
#include "i18n/language.h"
#include "support/fake_services.h"
#include "support/find_widget.h"
#include "support/settings_xml.h"
#include "support/temp_dir.h"
#include "view/form.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;

class MainWindowTest : public ::testing::Test {
protected:
    void settings(const std::string& projectname, const std::string& language = "English",
                  bool internet = false, bool update = false)
    {
        test::SettingsXml{.project = projectname,
                          .address = "10.0.0.9",
                          .language = language,
                          .internet = internet,
                          .update = update}
            .write_in(dir.path());
    }

    Program& start()
    {
        // The new Program is constructed before the assignment destroys the previous one, so on a
        // second call in one test both exist for a moment.
        program = std::make_unique<Program>(fake.services, dir.path().string());
        return *program;
    }

    template <class W>
    W* find(const char* name)
    {
        return test::find_child<W>(program->main_window(), name);
    }
    std::string text(const char* label) { return ss(find<QLabel>(label)->text()); }
    // The click is delivered synchronously, so what a directly connected slot does has happened
    // when this returns.
    void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }

    // Members are destroyed in reverse order: the program goes first, while the services it refers
    // to and its folder still exist.
    test::TempDir dir;
    test::FakeServices fake;
    std::unique_ptr<Program> program;
};

TEST_F(MainWindowTest, FirstStartInAnEmptyFolder)
{
    Program& p = start();
    // The test creates none of these folders, so finding them shows that the start made them.
    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        EXPECT_TRUE(fs::is_directory(dir / folder)) << folder;
    const auto& strings = default_strings();
    EXPECT_EQ(text("L_Name_Conf"), strings[9]);
    EXPECT_EQ(text("L_Name_Conf_L2"), strings[10]);
    // Without a settings file both switches are off, and the timer needs both.
    EXPECT_FALSE(p.main_window().Timer_Update()->isActive());
    EXPECT_EQ(p.context().Last_IP, "192.168.2.205");
    EXPECT_EQ(p.context().Lang_Name, "English");
    EXPECT_EQ(p.context().Proj_Dir, "");
    EXPECT_EQ(p.main_window().size(), QSize(694, 352));
    EXPECT_EQ(ss(p.main_window().windowTitle()), SW_Title());
    EXPECT_EQ(text("L_SW_Code"), "SW48213");
    EXPECT_EQ(text("L_SW_Desc"), "M-Bus Wireless - Repeater");
    EXPECT_EQ(text("L_Tavrin"), std::string(maker_host));
}

TEST_F(MainWindowTest, ControlsStandWhereTheLayoutPutsThem)
{
    start();
    struct Place {
        const char* name;
        int left, top;
    };
    // The numbers form a grid. Btn_Info starts at 516 and is 50 wide, so it ends at 566, 8 before
    // Btn_Opz at 574. Btn_New ends at 80 + 170 = 250, again 8 before Btn_Open. The three steps are
    // 44 apart, labels and buttons alike.
    for (const Place& pl :
         {Place{"L_SW_Code", 16, 8}, Place{"L_SW_Desc", 16, 42}, Place{"L_Begin", 16, 84},
          Place{"L_Name_Conf", 87, 75}, Place{"L_Name_Conf_L2", 87, 88}, Place{"Btn_Info", 516, 8},
          Place{"Btn_Opz", 574, 8}, Place{"Btn_Close", 632, 8}, Place{"L_Step_1", 16, 128},
          Place{"L_Step_2", 16, 172}, Place{"L_Step_3", 16, 216}, Place{"Btn_New", 80, 112},
          Place{"Btn_Open", 258, 112}, Place{"Btn_Prm_Gen", 80, 156},
          Place{"Btn_CreateBin", 80, 200}, Place{"L_Tavrin", 565, 216}, Place{"Shape1", 10, 251}}) {
        auto* w = find<QWidget>(pl.name);
        // pos() counts from the parent widget, so moving a control into a container changes this
        // value even if it looks unmoved on screen.
        EXPECT_EQ(w->pos(), QPoint(pl.left, pl.top)) << pl.name;
    }
    EXPECT_EQ(find<QPushButton>("Btn_New")->size(), QSize(170, 36));
    EXPECT_EQ(find<QPushButton>("Btn_Info")->size(), QSize(50, 50));
    EXPECT_FALSE(find<QPushButton>("Btn_Info")->icon().isNull()) << "bundled pictures are found";
    EXPECT_EQ(ss(find<QPushButton>("Btn_New")->text()), "New Configuration");
    EXPECT_EQ(ss(find<QPushButton>("Btn_Close")->toolTip()), "Close Configurator");
    EXPECT_EQ(ss(find<QPushButton>("Btn_Close")->accessibleName()), "Close Configurator");
}

TEST_F(MainWindowTest, LastConfigurationReopensWhenItsFolderExists)
{
    // The folder name must equal the project name in the settings; that match is what lets the
    // start reopen it.
    fs::create_directories(dir / "PROJECTS" / "Plant A" / "bin");
    settings("Plant A");
    Program& p = start();
    EXPECT_EQ(text("L_Name_Conf"), default_text(Str::OpenedConfiguration));
    EXPECT_EQ(text("L_Name_Conf_L2"), "Plant A");
    EXPECT_EQ(p.context().Proj_Dir, (dir / "PROJECTS" / "Plant A").string());
    EXPECT_EQ(p.context().File_ParGen, (dir / "PROJECTS" / "Plant A" / "ParGen.xml").string());
}

// A missing folder closes the gate but does not erase the name: the steps refuse to work, yet the
// saved settings still name Plant X, so a later start can reopen it once the folder is back.
TEST_F(MainWindowTest, ConfigurationWhoseFolderIsGoneIsGatedAndWrittenBack)
{
    settings("Plant X");
    Program& p = start();
    EXPECT_EQ(text("L_Name_Conf"), default_text(Str::NoConfigurationOpened));
    EXPECT_EQ(text("L_Name_Conf_L2"), default_text(Str::UseStep1ToOpen));

    click("Btn_Prm_Gen");
    click("Btn_CreateBin");
    EXPECT_EQ(fake.boxes.errors(),
              (std::vector<std::string>{"Error! Project not Valid", "Error! Project not Valid"}));
    // The refused steps must not create the missing folder as a side effect, or the next start
    // would take it for a real configuration.
    EXPECT_FALSE(fs::exists(dir / "PROJECTS" / "Plant X"));

    p.main_window().close();
    const std::string saved = test::read_file(dir / "Trellan.xml");
    EXPECT_NE(saved.find("<projectname>Plant X</projectname>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<ipaddress>10.0.0.9</ipaddress>"), std::string::npos) << saved;
}

TEST_F(MainWindowTest, ClosingByTheCloseBoxOrTheButtonWritesTheSettings)
{
    for (bool by_button : {false, true}) {
        // Removes what the first pass saved, so the second starts from defaults too and its file
        // can only come from its own run. On the first pass there is nothing to remove, which
        // fs::remove accepts.
        fs::remove(dir / "Trellan.xml");
        Program& p = start();
        p.main_window().show();
        if (by_button)
            click("Btn_Close");
        else
            p.main_window().close(); // what the window manager's close box does
        EXPECT_FALSE(p.main_window().isVisible());
        // The whole file is compared, so element order, the absence of line breaks between
        // elements and the final newline all count. An empty project name is written as a
        // self-closing element.
        EXPECT_EQ(test::read_file(dir / "Trellan.xml"),
                  "<Conf_Settings><lastproj><projectname/></lastproj><lastipadd><ipaddress>"
                  "192.168.2.205</ipaddress></lastipadd><lastlang><language>English</language>"
                  "</lastlang><lastinternet><enable_internet>0</enable_internet><enable_update>0"
                  "</enable_update></lastinternet></Conf_Settings>\n")
            << (by_button ? "Btn_Close" : "close box");
    }
}

TEST_F(MainWindowTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheProgramStillCloses)
{
    Program& p = start();
    // A folder under the file's name cannot be opened for writing, whatever the user's rights. It
    // is made after the start, so only the save meets it.
    fs::create_directory(dir / "Trellan.xml");
    p.main_window().show();
    p.main_window().close();
    EXPECT_FALSE(p.main_window().isVisible());
    // Fatal on purpose: the next check indexes the first error, which must exist.
    ASSERT_EQ(fake.boxes.errors().size(), 1u);
    EXPECT_NE(fake.boxes.errors()[0].find("Trellan.xml"), std::string::npos)
        << fake.boxes.errors()[0];
}

TEST_F(MainWindowTest, ALanguageFileChangesTheCaptions)
{
    fs::create_directories(dir / "LANGUAGE");
    // The bytes C2 B6 are the UTF-8 form of the pilcrow. In entry 9 the marks disappear from the
    // label while the blank before the second one stays, so they let a text end in a space.
    test::write_file(dir / "LANGUAGE" / "Italiano.lng",
                     "STR0 = Inizio\nSTR9 = \xC2\xB6Nessuna configurazione aperta \xC2\xB6\n"
                     "STR15 = Nuova configurazione\nSTR14 = Chiudi\n");
    settings("", "Italiano");
    Program& p = start();
    EXPECT_EQ(text("L_Begin"), "Inizio");
    EXPECT_EQ(text("L_Name_Conf"), "Nessuna configurazione aperta ");
    EXPECT_EQ(ss(find<QPushButton>("Btn_New")->text()), "Nuova configurazione");
    EXPECT_EQ(ss(find<QPushButton>("Btn_Close")->toolTip()), "Chiudi");
    EXPECT_EQ(ss(find<QPushButton>("Btn_Open")->text()), "Open Configuration")
        << "unset entries stay English";
    EXPECT_EQ(p.context().Lang_Name, "Italiano");
}

TEST_F(MainWindowTest, TimerRunsOnlyWithBothSwitchesAndIsNotRestarted)
{
    settings("", "English", true, true);
    Program& p = start();
    QTimer* timer = p.main_window().Timer_Update();
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 60000);
    // Starting a running QTimer again gives it a new id, so an unchanged id shows that the
    // countdown was left alone. A restart would push the next check back each time the state is
    // updated.
    const int id = timer->timerId();
    p.main_window().update_timer_state();
    EXPECT_EQ(timer->timerId(), id) << "enabling a running timer must not restart it";

    // Changing the context alone does not touch the timer; update_timer_state() applies it. One
    // switch off is enough to stop it.
    p.context().En_Update = false;
    p.main_window().update_timer_state();
    EXPECT_FALSE(timer->isActive());
}

TEST_F(MainWindowTest, TimerOffAndOnAgain_twoHoursAfterATick_aMinuteIfItNeverTicked)
{
    settings("", "English", true, true);
    Program& p = start();
    QTimer* timer = p.main_window().Timer_Update();
    // A failed ASSERT in here leaves only the lambda, not the test, so the checks after a call
    // still run.
    const auto off_and_on = [&] {
        p.context().En_Internet = false;
        p.main_window().update_timer_state();
        ASSERT_FALSE(timer->isActive());
        p.context().En_Internet = true;
        p.main_window().update_timer_state();
        ASSERT_TRUE(timer->isActive());
    };

    off_and_on();
    EXPECT_EQ(timer->interval(), 60000) << "never ticked";

    // One tick, as the timer itself delivers it; its check asks no server
    // here and finds nothing.
    QTimerEvent tick(timer->timerId());
    // Handing the event to the timer directly fires its timeout without waiting a minute. QTimer
    // reacts only to its current id, so the event is built after the restart above, which changed
    // that id.
    QCoreApplication::sendEvent(timer, &tick);
    EXPECT_TRUE(timer->isActive());
    // 2 h x 3600 s x 1000 ms = 7200000; the first tick moves the timer from its short first wait
    // to the regular one.
    EXPECT_EQ(timer->interval(), 7200000);

    off_and_on();
    EXPECT_EQ(timer->interval(), 7200000) << "a full two hours after a tick, not a minute";
}

TEST_F(MainWindowTest, DeferredDialogsAreCreatedInOrderBeforeAnyStepNeedsThem)
{
    program = std::make_unique<Program>(fake.services, dir.path().string(), /*defer_dialogs=*/true);
    Windows& w = program->windows();
    // With deferral the constructor leaves the dialogs null, so a step must have them created
    // before it uses one.
    EXPECT_EQ(w.FAbout, nullptr);
    EXPECT_EQ(w.FBootTCP, nullptr);

    click("Btn_Prm_Gen"); // no configuration: string 18, but the dialogs now exist
    EXPECT_EQ(fake.boxes.errors(), (std::vector<std::string>{"Error! Project not Valid"}));
    // Plain addresses, kept to compare with later; the dialogs stay owned by the window set.
    const std::vector<const void*> created = {w.FAbout.get(),    w.FNew_Project.get(),
                                              w.FOpenConf.get(), w.FSoftOptions.get(),
                                              w.FParGen.get(),   w.FBootTCP.get()};
    for (const void* dialog : created)
        EXPECT_NE(dialog, nullptr);
    program->create_dialogs(); // a second call changes nothing
    EXPECT_EQ(w.FAbout.get(), created[0]);
}

TEST_F(MainWindowTest, TheMakersAddressOpensTheHomePage)
{
    start();
    auto* label = find<QLabel>("L_Tavrin");
    // The address is a label, so click(), which looks for a push button, cannot be used. The fake
    // records the address that would be opened, and exactly one is expected.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(fake.urls.opened, (std::vector<std::string>{maker_home_url()}));
}

} // namespace
} // namespace trellan
