// What a keyboard user and a screen reader meet in the real windows, on Qt's
// offscreen platform in a temporary program folder: Enter and Escape, where
// the focus goes, the order of Tab, the accessible tree, and the layout
// faults that long texts and large fonts bring.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/about_window.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/window_set.h"
#include "comm/par_gen_dialog.h"
#include "common/paths.h"
#include "common/product.h"
#include "i18n/language.h"
#include "options/soft_options_dialog.h"
#include "platform/icmp_echo.h"
#include "projects/new_project_dialog.h"
#include "projects/open_conf_dialog.h"
#include "support/fake_services.h"
#include "support/find_widget.h"
#include "support/settings_xml.h"
#include "support/temp_dir.h"
#include "update/boot_tcp_dialog.h"
#include "view/form.h"
#include "view/services.h"
#include "view/toolkit_language.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using test::find_child;

// The source of the language files, set by the build. Tests copy single languages from here into
// their own program folder, so each decides which ones the program finds.
const fs::path shipped_languages = TRELLAN_LANGUAGES_DIR;

// Shows a window and makes it the active one, as a window manager would.
void show_active(QWidget* window)
{
    // The order matters: a window that is not yet exposed may miss the request to become active.
    // QApplication::focusWidget() reports a widget of the active window, so the focus checks in
    // these tests depend on both waits. The ASSERTs leave this helper alone; after a failure the
    // test that called it goes on.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    // Not isActiveWindow(): a dialog counts as active while its owner is.
    ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
}

// The controls that Tab reaches in turn from the first one, by name.
std::vector<std::string> tab_order(QWidget* window)
{
    std::vector<std::string> names;
    QWidget* w = window;
    // The focus chain is a ring, so the walk ends when it is back at the window; the guard ends it
    // should the window never come up again. Stepping before looking keeps the window itself out
    // of the list.
    for (int guard = 0; guard < 200; ++guard) {
        // isVisibleTo() asks whether a control would show if the window did, so the order can be
        // read from a window that is still hidden. Disabled controls are left out, so a test has
        // to enable those it wants to see listed.
        w = w->nextInFocusChain();
        if (w == window)
            break;
        // As Qt's Tab: a control that hands its focus to another is passed by.
        if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy())
            names.push_back(ss(w->objectName()));
    }
    return names;
}

QAccessibleInterface* accessible(QWidget* w)
{
    // The interface belongs to Qt's accessibility cache, so callers must not delete it. A missing
    // one is reported with EXPECT, as gtest's ASSERT macros do not compile in a function that
    // returns a value.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    EXPECT_NE(a, nullptr) << ss(w->objectName());
    return a;
}

// A program in its own temporary folder with fake services. A test first writes the configuration
// and settings it needs, then calls start(), which builds the program on that folder. Language
// files may also come after start(), as long as they are there before the options dialog is shown.
class KeyboardAccessTest : public ::testing::Test {
protected:
    Program& start(Services& with)
    {
        // The new program is built before the assignment destroys the old one, so a test that
        // starts a second program calls program.reset() first.
        program = std::make_unique<Program>(with, utf8_from_path(dir.path()));
        return *program;
    }
    Program& start() { return start(fake.services); }
    QWidget& main() { return program->main_window(); }
    Windows& windows() { return program->windows(); }

    // An open configuration named `name`.
    void configuration(const std::string& name = "Plant")
    {
        // Both parts are needed before start(): the folder of the configuration and the settings
        // that name it as the project.
        fs::create_directories(dir / "PROJECTS" / name / "bin");
        test::SettingsXml{.project = name}.write_in(dir.path());
    }
    // A shipped language file with its flag.
    void shipped_language(const std::string& name)
    {
        fs::create_directories(dir / "LANGUAGE");
        // copy_file throws when the source is missing or the target exists, so a test can ship a
        // language once for each time its LANGUAGE folder is emptied.
        for (const char* ext : {".lng", ".bmp"})
            fs::copy_file(shipped_languages / path_from_utf8(name + ext),
                          dir / "LANGUAGE" / path_from_utf8(name + ext));
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // program goes before the fake services it uses and before its folder is removed.
    test::TempDir dir;
    test::FakeServices fake;
    std::unique_ptr<Program> program;
};

// Enter presses the focused button, also outside dialogs and on buttons that
// are not default buttons.
TEST_F(KeyboardAccessTest, EnterPressesTheFocusedButton)
{
    // No configuration is written here, so pressing the button ends in the "project not valid"
    // error. That error is the sign that the key press arrived.
    start();
    show_active(&main());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Without this the second round would find the first round's error as well, and the
        // comparison with a single entry would fail.
        fake.boxes.shown.clear();
        auto* button = find_child<QPushButton>(&main(), "Btn_Prm_Gen");
        button->setFocus(Qt::TabFocusReason);
        // Qt tells the two keys apart: Key_Return is the main one, while Key_Enter comes from the
        // number pad and carries the keypad modifier.
        QTest::keyClick(button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(fake.boxes.errors(),
                  std::vector<std::string>{default_text(Str::ProjectNotValid)});
    }

    // The update dialog's Ping is no default button; Enter presses it all
    // the same, and the check's result keeps the focus on Ping.
    QDialog* update = windows().FBootTCP.get();
    show_active(update);
    auto* ping = find_child<QPushButton>(update, "Btn_Ping");
    ping->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ping, Qt::Key_Return);
    EXPECT_EQ(ss(find_child<QLabel>(update, "LPing")->text()), default_text(Str::CheckIpAddress));
    EXPECT_EQ(QApplication::focusWidget(), ping);
    update->reject();
}

TEST_F(KeyboardAccessTest, AfterASuccessfulPingTheFocusIsOnNext)
{
    // This test sends a real echo request. The probe finds out whether the machine allows that at
    // all; if it does not, the test is skipped, as a failure would say nothing about the dialog.
    std::unique_ptr<EchoClient> echo = make_icmp_echo_client();
    const Result<EchoReply> probe = echo->echo("127.0.0.1", "127.0.0.1", 2000);
    if (!probe || probe->kind != EchoReply::Kind::reply)
        GTEST_SKIP() << "ICMP echo to 127.0.0.1 is not possible here";
    // The echo client and the clock are the real ones here, the rest stays fake. The values are
    // matched by position, so they must follow the order of the fields in Services.
    Services loopback{fake.boxes, fake.urls,      system_clock(), *echo,
                      fake.http,  *fake.launcher, fake.adapters};
    start(loopback);
    show_active(&main());
    QDialog* update = windows().FBootTCP.get();
    // Set before the dialog is shown, so that its ping goes to the address the probe has just
    // reached.
    program->context().Last_IP = "127.0.0.1";
    show_active(update);
    auto* ping = find_child<QPushButton>(update, "Btn_Ping");
    ping->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ping, Qt::Key_Space);
    // An ASSERT, because the focus moves on to Next after a ping that succeeded; the checks below
    // mean nothing without one.
    ASSERT_TRUE(windows().FBootTCP->esegui_ping());
    EXPECT_EQ(QApplication::focusWidget(), find_child(update, "Btn_Next"));
    // Enter there goes on to page 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(find_child(update, "Btn_Update")->isVisible());
    update->reject();
}

// Escape is the dialog's Cancel button: in Set Communication it asks before
// throwing edits away, No being the answer Enter gives.
TEST_F(KeyboardAccessTest, EscapeActsAsCancel)
{
    configuration();
    start();
    show_active(&main());
    QDialog* par_gen = windows().FParGen.get();

    // First round: nothing was edited, so Escape closes the dialog and the list of shown boxes
    // stays empty.
    show_active(par_gen);
    QTest::keyClick(par_gen, Qt::Key_Escape);
    EXPECT_FALSE(par_gen->isVisible()) << "unchanged: closes without a question";
    EXPECT_TRUE(fake.boxes.shown.empty());

    show_active(par_gen);
    find_child<QLineEdit>(par_gen, "E_Eth_IP4")->setText("7");
    // The key goes to the field and not to the dialog, as it would for a user who is typing. The
    // line edit does not use Escape, so it travels up to the dialog.
    QTest::keyClick(find_child(par_gen, "E_Eth_IP4"), Qt::Key_Escape);
    // No answer has been scripted yet, and the fake's reply then counts as No: the dialog stays
    // open. The scripted true further down is the Yes that lets the second Escape close it.
    ASSERT_EQ(fake.boxes.shown.size(), 1u);
    EXPECT_EQ(fake.boxes.shown[0].text, default_text(Str::DiscardChanges));
    EXPECT_EQ(fake.boxes.shown[0].preselected, DefaultAnswer::no);
    EXPECT_TRUE(par_gen->isVisible()) << "No keeps the edits";
    fake.boxes.answers = {true};
    QTest::keyClick(par_gen, Qt::Key_Escape);
    EXPECT_FALSE(par_gen->isVisible());

    // Page 2 of the update dialog has no Cancel: Escape is the close box.
    auto* update = windows().FBootTCP.get();
    show_active(update);
    // Hiding the button brings about the state of page 2 without a ping to get there. Escape must
    // still close the dialog when there is no visible Cancel to press.
    find_child(update, "Btn_Cancel")->hide();
    QTest::keyClick(update, Qt::Key_Escape);
    EXPECT_FALSE(update->isVisible());
}

TEST_F(KeyboardAccessTest, TheInformationWindowOpensWithTheFocusOnOk)
{
    start();
    show_active(&main());
    QDialog* about = windows().FAbout.get();
    show_active(about);
    EXPECT_EQ(QApplication::focusWidget(), find_child(about, "LbButton1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(about->isVisible());
    // The window also holds a link, and Enter would open it if the focus had started there. The
    // empty list shows that the key went to the button alone.
    EXPECT_TRUE(fake.urls.opened.empty()) << "Enter must not open the web site";
}

// Each opening starts at the first field, wherever the focus was left the
// time before.
TEST_F(KeyboardAccessTest, DialogsOpenWithTheFocusOnTheirFirstField)
{
    configuration();
    start();
    show_active(&main());
    // `first` is the control that must have the focus on opening; `left_on` is where the focus is
    // parked before the dialog is hidden.
    struct Case {
        QDialog* dialog;
        const char* first;
        const char* left_on;
    };
    const Case cases[] = {
        {windows().FNew_Project.get(), "E_New_Proj", "Btn_Cancel"},
        {windows().FParGen.get(), "E_Eth_IP1", "E_Eth_SM2"},
        {windows().FBootTCP.get(), "E_IP1", "E_IP3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        show_active(c.dialog);
        find_child(c.dialog, c.left_on)->setFocus(Qt::TabFocusReason);
        // Makes sure that the focus has really left the first field. Otherwise the check after the
        // second opening could pass without the dialog having moved it.
        ASSERT_EQ(QApplication::focusWidget(), find_child(c.dialog, c.left_on));
        c.dialog->hide();
        // The main window becomes active in between, so the dialog's second showing is a new
        // activation, as when a user comes back to it later.
        show_active(&main());
        show_active(c.dialog);
        EXPECT_EQ(QApplication::focusWidget(), find_child(c.dialog, c.first));
        // Typing replaces what the field holds.
        if (auto* field = qobject_cast<QLineEdit*>(find_child(c.dialog, c.first))) {
            // Holds for an empty field too, since both texts are then empty.
            EXPECT_EQ(field->selectedText(), field->text());
        }
        c.dialog->hide();
    }
}

// Tab walks each window as it reads, top to bottom and left to right.
TEST_F(KeyboardAccessTest, TabFollowsTheVisualOrder)
{
    configuration();
    start();
    using Names = std::vector<std::string>;
    EXPECT_EQ(tab_order(&main()), (Names{"Btn_Info", "Btn_Opz", "Btn_Close", "Btn_New", "Btn_Open",
                                         "Btn_Prm_Gen", "Btn_CreateBin", "L_Tavrin"}));
    windows().FParGen->show();
    // The gateway octets are disabled while this box is clear, and tab_order() passes disabled
    // controls by. Ticking it brings the four E_Eth_GAT fields into the list.
    find_child<QCheckBox>(windows().FParGen.get(), "CB_Eth_EN_GAT")->setChecked(true);
    EXPECT_EQ(tab_order(windows().FParGen.get()),
              (Names{"CB_wMBus_Mode", "E_Eth_IP1", "E_Eth_IP2", "E_Eth_IP3", "E_Eth_IP4",
                     "E_Eth_SM1", "E_Eth_SM2", "E_Eth_SM3", "E_Eth_SM4", "CB_Eth_EN_GAT",
                     "E_Eth_GAT1", "E_Eth_GAT2", "E_Eth_GAT3", "E_Eth_GAT4", "Btn_OK", "Btn_Cancel",
                     "Btn_wMBus_Collapse", "Btn_Ethernet_Collapse"}));
    windows().FParGen->reject();
    EXPECT_EQ(tab_order(windows().FAbout.get()), (Names{"Image2", "LbButton1", "Label4"}));
    windows().FBootTCP->show();
    EXPECT_EQ(tab_order(windows().FBootTCP.get()),
              (Names{"E_IP1", "E_IP2", "E_IP3", "E_IP4", "Btn_Ping", "Btn_Cancel", "Btn_Next"}));
    windows().FBootTCP->reject();
    EXPECT_EQ(tab_order(windows().FNew_Project.get()),
              (Names{"E_New_Proj", "Btn_OK", "Btn_Cancel"}));
    EXPECT_EQ(tab_order(windows().FOpenConf.get()), (Names{"ListBox1", "Btn_OK", "Btn_Cancel"}));
    // Two languages give two rows, each a flag and a name: I_L1, L_L1, I_L2, L_L2. They are copied
    // before the dialog is shown, which is when it must find them.
    shipped_language("Deutsch");
    shipped_language("English");
    windows().FSoftOptions->show();
    // The tab bar is created by Qt's own tab widget, which gives it the name that starts with
    // "qt_".
    EXPECT_EQ(
        tab_order(windows().FSoftOptions.get()),
        (Names{"qt_tabwidget_tabbar", "I_L1", "L_L1", "I_L2", "L_L2", "Btn_OK", "Btn_Cancel"}));
    windows().FSoftOptions->reject();
}

TEST_F(KeyboardAccessTest, TheGatewayOctetsAreOutOfReachWhileTheGatewayIsOff)
{
    configuration();
    // "x9" is no valid octet. It is there to show that a switched-off gateway keeps its text
    // exactly as the file has it, without correcting or clearing it.
    test::write_file(dir / "PROJECTS" / "Plant" / "ParGen.xml",
                     "<Par_Gen><Ethernet_GAT1>x9</Ethernet_GAT1>"
                     "<Ethernet_EN_GAT>0</Ethernet_EN_GAT></Par_Gen>");
    start();
    TFParGen* par_gen = windows().FParGen.get();
    par_gen->show();
    auto* gat1 = find_child<QLineEdit>(par_gen, "E_Eth_GAT1");
    EXPECT_FALSE(gat1->isEnabled());
    EXPECT_EQ(ss(gat1->text()), "x9") << "the value is kept";
    // A real click and not setChecked(), so that the switch is worked the way a user works it.
    QTest::mouseClick(find_child<QCheckBox>(par_gen, "CB_Eth_EN_GAT"), Qt::LeftButton);
    EXPECT_TRUE(gat1->isEnabled());
    par_gen->reject();
}

// The language choices of the options dialog: Tab and the arrow keys reach
// them, Enter and Space choose.
TEST_F(KeyboardAccessTest, LanguageChoicesWorkFromTheKeyboard)
{
    start();
    shipped_language("Deutsch");
    shipped_language("English");
    shipped_language("Italiano");
    show_active(&main());
    QDialog* options = windows().FSoftOptions.get();
    show_active(options);
    auto* first = find_child(options, "L_L1");
    first->setFocus(Qt::TabFocusReason);
    // The arrows move along one chain that runs flag, name, next flag. Down from L_L1 gives I_L2,
    // Right gives L_L2, Up goes back to I_L2, and two more Downs pass L_L2 and end on I_L3.
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), find_child(options, "I_L2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), find_child(options, "L_L2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), find_child(options, "I_L2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), find_child(options, "I_L3"));
    // The focus stays on I_L3 through both rounds: no answer is scripted, so the question does not
    // lead to a change of language. Clearing the list keeps the count at one for each key.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        fake.boxes.shown.clear();
        QTest::keyClick(QApplication::focusWidget(), key);
        ASSERT_EQ(fake.boxes.shown.size(), 1u);
        EXPECT_NE(fake.boxes.shown[0].text.find("Italiano"), std::string::npos);
    }
    options->reject();
}

// A control with the keyboard's focus looks different from one without.
TEST_F(KeyboardAccessTest, PictureButtonsAndLinksShowTheFocus)
{
    start();
    shipped_language("Deutsch");
    show_active(&main());
    // Takes a picture of the control without and with the focus and tells whether they differ. It
    // does not say how they differ, so a style may draw its frame in its own way.
    const auto looks_focused = [](QWidget* window, const char* name) {
        show_active(window);
        QWidget* w = find_child(window, name);
        // The window may have opened with the focus on this very control; without clearing it,
        // both pictures would show the frame and compare as equal.
        w->clearFocus();
        const QImage plain = w->grab().toImage();
        w->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(w->hasFocus()) << name;
        const QImage focused = w->grab().toImage();
        return plain != focused;
    };
    for (const char* name : {"Btn_Info", "Btn_Opz", "Btn_Close", "L_Tavrin"})
        EXPECT_TRUE(looks_focused(&main(), name)) << name;
    EXPECT_TRUE(looks_focused(windows().FAbout.get(), "Label4"));
    EXPECT_TRUE(looks_focused(windows().FAbout.get(), "Image2"));
    windows().FAbout->reject();
    EXPECT_TRUE(looks_focused(windows().FSoftOptions.get(), "L_L1"));
    EXPECT_TRUE(looks_focused(windows().FSoftOptions.get(), "I_L1"));
    windows().FSoftOptions->reject();
}

// The accessible tree as a screen reader reads it: roles, names, the labels
// of the fields and the actions of the clickable pictures.
TEST_F(KeyboardAccessTest, ScreenReadersSeeRolesNamesAndLabels)
{
    configuration();
    start();
    shipped_language("Deutsch");
    // Tells Qt that an assistive tool is listening. None is connected on the offscreen platform,
    // and Qt leaves out part of its accessibility work while it believes nobody listens.
    QAccessible::setActive(true);

    EXPECT_EQ(accessible(&main())->role(), QAccessible::Window);
    EXPECT_EQ(ss(accessible(&main())->text(QAccessible::Name)), SW_Title());

    TFParGen* par_gen = windows().FParGen.get();
    par_gen->show();
    struct Field {
        const char* name;
        QAccessible::Role role;
        const char* accessible_name;
    };
    // The four octets of an address share one caption, so each name is the caption with the
    // octet's number: "SUBNET Mask" and the second field give "SUBNET Mask 2".
    const Field fields[] = {
        {"E_Eth_IP1", QAccessible::EditableText, "IP ADDRESS 1"},
        {"E_Eth_IP4", QAccessible::EditableText, "IP ADDRESS 4"},
        {"E_Eth_SM2", QAccessible::EditableText, "SUBNET Mask 2"},
        {"E_Eth_GAT3", QAccessible::EditableText, "GATEWAY 3"},
    };
    for (const Field& f : fields) {
        QAccessibleInterface* a = accessible(find_child(par_gen, f.name));
        EXPECT_EQ(a->role(), f.role) << f.name;
        EXPECT_EQ(ss(a->text(QAccessible::Name)), f.accessible_name) << f.name;
    }
    // The captions are the labels of their fields; a drop-down list is
    // named by its label alone on this desktop.
    const auto labelled_by = [](QWidget* field, const std::string& caption) {
        // A field can have several relations, so all its labels are searched. Here the caption is
        // matched without a number: E_Eth_IP1 is named "IP ADDRESS 1" but labelled by "IP
        // ADDRESS".
        for (const auto& [other, relation] : accessible(field)->relations(QAccessible::Label))
            if (ss(other->text(QAccessible::Name)) == caption)
                return true;
        return false;
    };
    EXPECT_TRUE(labelled_by(find_child(par_gen, "CB_wMBus_Mode"), "Mode"));
    EXPECT_EQ(accessible(find_child(par_gen, "CB_wMBus_Mode"))->role(), QAccessible::ComboBox);
    EXPECT_TRUE(labelled_by(find_child(par_gen, "E_Eth_IP1"), "IP ADDRESS"));
    par_gen->reject();

    const auto name_of = [](QWidget* window, const char* control) {
        return ss(accessible(find_child(window, control))->text(QAccessible::Name));
    };
    EXPECT_EQ(name_of(windows().FOpenConf.get(), "ListBox1"), "List of Available Configurations");
    EXPECT_EQ(name_of(windows().FNew_Project.get(), "E_New_Proj"), "Name of the new Configuration");
    windows().FBootTCP->show();
    EXPECT_EQ(name_of(windows().FBootTCP.get(), "E_IP2"), "Insert the IP Address of HD48213 2");
    windows().FBootTCP->reject();

    // A flag is a button that can be pressed; the maker's address a link.
    TFSoftOptions* options = windows().FSoftOptions.get();
    options->show();
    QAccessibleInterface* flag = accessible(find_child(options, "I_L1"));
    EXPECT_EQ(flag->role(), QAccessible::Button);
    EXPECT_EQ(ss(flag->text(QAccessible::Name)), "Deutsch");
    EXPECT_TRUE(flag->state().focusable);
    ASSERT_NE(flag->actionInterface(), nullptr);
    // Presses the flag through the accessible interface, with neither mouse nor key. It must lead
    // to the same question as a click, which the box naming the language shows.
    flag->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(fake.boxes.shown.size(), 1u);
    EXPECT_NE(fake.boxes.shown[0].text.find("Deutsch"), std::string::npos);
    options->reject();
    QAccessibleInterface* link = accessible(find_child(&main(), "L_Tavrin"));
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(ss(link->text(QAccessible::Name)), std::string(maker_host));
}

TEST_F(KeyboardAccessTest, TheUpdateLinkWrapsLeftOfTheIconButtons)
{
    // Both are needed for a translated start: the settings name the language and the file in
    // LANGUAGE holds its texts.
    test::SettingsXml{.language = "Español"}.write_in(dir.path());
    shipped_language("Español");
    start();
    TFTrellaneFirmWare& window = program->main_window();
    window.show_update_link(true);
    QWidget* link = find_child(&window, "LL_Update");
    // The main window is never shown in this test, so isVisible() would be false here whatever the
    // link's own state.
    ASSERT_TRUE(link->isVisibleTo(&window));
    for (const char* button : {"Btn_Info", "Btn_Opz", "Btn_Close", "L_SW_Code", "L_SW_Desc"})
        EXPECT_FALSE(link->geometry().intersects(find_child(&window, button)->geometry()))
            << button;
    // bottom() is the last pixel row inside the link, not the row after it: a top of 60 and a
    // height of 40 give 99.
    EXPECT_LE(link->geometry().bottom(), find_child(&window, "Shape2")->y());
}

TEST_F(KeyboardAccessTest, ALongConfigurationNameIsCutWithItsWholeNameAsTip)
{
    // Wide enough to overrun the box, yet still usable as a folder name, since configuration()
    // creates a folder with it and common file systems stop at 255 bytes.
    const std::string name(120, 'N');
    configuration(name);
    start();
    auto* line = find_child<QLabel>(&main(), "L_Name_Conf_L2");
    const QWidget* box = find_child(&main(), "Shape2");
    EXPECT_LE(line->geometry().right(), box->geometry().right());
    // The character is the single ellipsis sign, not three dots. As the visible text is cut, the
    // tool-tip and the accessible name have to carry the whole name.
    EXPECT_TRUE(line->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(ss(line->toolTip()), name);
    EXPECT_EQ(ss(line->accessibleName()), name);
}

// A large desktop font changes nothing: every window uses the program's.
TEST_F(KeyboardAccessTest, ALargeDesktopFontDoesNotCoverTheGatewaySwitch)
{
    configuration();
    // The application font is shared by all tests in the process, so it is saved here and put back
    // at the end.
    const QFont desktop = QApplication::font();
    QFont large = desktop;
    large.setPixelSize(24);
    // Set before start(), so that the program meets the large font when it builds its windows, as
    // it would on such a desktop.
    QApplication::setFont(large);
    start();
    TFParGen* par_gen = windows().FParGen.get();
    par_gen->show();
    auto* gateway = find_child<QCheckBox>(par_gen, "CB_Eth_EN_GAT");
    for (const char* name : {"CB_Eth_EN_GAT", "E_Eth_IP1", "CB_wMBus_Mode", "Btn_OK"})
        EXPECT_EQ(find_child(par_gen, name)->font().pixelSize(), 11) << name;
    // The comparison is strict: the last row of the check box must lie above the first row of the
    // octets.
    EXPECT_LT(gateway->geometry().bottom(), find_child(par_gen, "E_Eth_GAT1")->geometry().top());
    par_gen->reject();
    QApplication::setFont(desktop);
}

// Fixed-size windows have no maximise button, and dialogs open over the
// main window wherever it stands.
TEST_F(KeyboardAccessTest, WindowsAndDialogsArePlacedAndDecoratedAsDesktopWindows)
{
    start();
    // Moved away from its default place, so that a dialog centred on the screen and not on the
    // main window is found out.
    main().move(40, 30);
    show_active(&main());
    // The list's type is spelt out because the pointers are of different window classes, from
    // which no common element type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{
             &main(), windows().FAbout.get(), windows().FNew_Project.get(),
             windows().FSoftOptions.get(), windows().FParGen.get(), windows().FBootTCP.get()}) {
        SCOPED_TRACE(ss(w->objectName()));
        // CustomizeWindowHint switches off the default title bar buttons. Without it a platform
        // may add a maximise button that the flags do not mention.
        EXPECT_TRUE(w->windowFlags() & Qt::CustomizeWindowHint);
        EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
        if (w == &main())
            continue;
        w->show();
        // Centres of odd and even sizes round differently. The limit allows one pixel each way: an
        // offset of (1, 1) has a length of 2.
        EXPECT_LE((w->frameGeometry().center() - main().frameGeometry().center()).manhattanLength(),
                  2);
        w->hide();
    }
}

TEST_F(KeyboardAccessTest, TheActiveConfigurationBoxFollowsALanguageChange)
{
    configuration();
    start();
    shipped_language("Deutsch");
    // The Yes to the question that follows the click on a language; without it the language would
    // stay as it was.
    fake.boxes.answers = {true};
    TFSoftOptions* options = windows().FSoftOptions.get();
    options->show();
    // Just one language is shipped, so the first row is Deutsch.
    QTest::mouseClick(find_child(options, "L_L1"), Qt::LeftButton);
    options->reject();
    const std::string line = ss(find_child<QLabel>(&main(), "L_Name_Conf")->text());
    EXPECT_EQ(line, str(program->context(), Str::OpenedConfiguration));
    // The comparison above would also hold if the language had not changed at all. This one rules
    // that out, since the text must no longer be the default.
    EXPECT_NE(line, default_text(Str::OpenedConfiguration));
    // Qt's own translation belongs to the whole application and outlives this program, so it is
    // set back for the tests that follow.
    use_toolkit_language("English");
}

// Every window in every shipped language: no caption is wider than its
// button, no control runs out of its window or group, and no caption lies
// over another control.
TEST_F(KeyboardAccessTest, ShippedTextsFitTheirControls)
{
    for (const char* language : {"English", "Deutsch", "Español", "Français", "Italiano"}) {
        SCOPED_TRACE(language);
        // The old program has to be gone before its language folder is emptied and before start()
        // builds the next one.
        program.reset();
        fs::remove_all(dir / "LANGUAGE");
        shipped_language(language);
        test::SettingsXml{.language = language}.write_in(dir.path());
        start();
        // Stops the test if the language was not taken up; the checks would otherwise measure
        // other texts and pass under the wrong name.
        ASSERT_EQ(program->context().Lang_Name, language);
        program->main_window().show_update_link(true);
        // Faults are collected as text and compared with an empty list at the end, so one run
        // reports all that it finds in a language.
        std::vector<std::string> faults;
        for (QWidget* window : std::initializer_list<QWidget*>{
                 &main(), windows().FNew_Project.get(), windows().FOpenConf.get(),
                 windows().FSoftOptions.get(), windows().FParGen.get(), windows().FBootTCP.get()}) {
            window->show();
            const std::string where = ss(window->objectName()) + " ";
            for (QWidget* c : window->findChildren<QWidget*>()) {
                const std::string name = ss(c->objectName());
                // Hidden controls take no room. Controls without a name or with a "qt_" name are
                // parts that Qt builds inside its own widgets, which place them themselves.
                if (!c->isVisibleTo(window) || name.empty() || name.starts_with("qt_"))
                    continue;
                auto* button = qobject_cast<QAbstractButton*>(c);
                if (button && !button->text().isEmpty() &&
                    button->sizeHint().width() > button->width())
                    faults.push_back(where + name + " cuts its caption");
                // geometry() is given in the parent's coordinates and rect() is the parent's own
                // area, so the two can be compared directly, also for controls inside a group.
                if (!c->parentWidget()->rect().contains(c->geometry()))
                    faults.push_back(where + name + " runs out of its parent");
                if (!button && !qobject_cast<QLabel*>(c))
                    continue;
                // Only direct children of the same parent are compared, as their positions share
                // one coordinate system. Two captions that overlap are reported twice, once from
                // each side.
                for (QWidget* other :
                     c->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    const std::string other_name = ss(other->objectName());
                    // The frames are drawn around the texts; the title's
                    // large code has a descent that reaches the line below
                    // without any text meeting.
                    if (other == c || !other->isVisibleTo(window) ||
                        other_name.starts_with("Shape") || other_name.starts_with("P_") ||
                        (name.starts_with("L_SW_") && other_name.starts_with("L_SW_")))
                        continue;
                    if (c->geometry().intersects(other->geometry()))
                        faults.push_back(where + name + " lies over " + other_name);
                }
            }
            window->hide();
        }
        EXPECT_EQ(faults, std::vector<std::string>{});
    }
}

// The shipped list is in the user's order, not in the order of code points.
TEST_F(KeyboardAccessTest, LanguagesAreSortedByTheUsersCollation)
{
    // A default-constructed QLocale is a copy of the current default, kept here so that it can be
    // put back at the end.
    const QLocale before;
    // Fixed before the list is built, so that the expected order does not depend on the machine's
    // own settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    start();
    for (const char* name : {"Zulu", "Čeština", "English", "Íslenska", "deutsch"})
        test::write_file(dir / "LANGUAGE" / path_from_utf8(std::string(name) + ".lng"),
                         "STR0 = x\n");
    TFSoftOptions* options = windows().FSoftOptions.get();
    options->show();
    // By code points the order would be English, Zulu, deutsch, Íslenska, Čeština: capitals come
    // before small letters and accented letters after both. Collation puts Č next to C and ignores
    // the case of "deutsch".
    EXPECT_EQ(options->SL_Languages(),
              (std::vector<std::string>{"Čeština.lng", "deutsch.lng", "English.lng", "Íslenska.lng",
                                        "Zulu.lng"}));
    options->reject();
    QLocale::setDefault(before);
}

// What the real message box showed when it was answered with Enter.
struct SeenBox {
    QString title;
    QString default_text;
    QString yes;
    QString no;
};

// Answers the next message box with Enter, once it is shown, noting what it
// showed.
void answer_next_box(SeenBox& seen)
{
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.default_text = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen.yes = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->text() : "";
        seen.no = box->button(QMessageBox::No) ? box->button(QMessageBox::No)->text() : "";
        QTest::keyClick(box, Qt::Key_Return);
    });
}

// The real message boxes: the program's title, No as the answer to Enter
// where asked, and the focus back on the window.
TEST(KeyboardAccessBoxes, MessageBoxesBearTheTitle)
{
    QWidget window;
    show_active(&window);
    SeenBox seen;
    answer_next_box(seen);
    EXPECT_FALSE(qt_message_boxes().confirm(&window, "Discard?", DefaultAnswer::no));
    EXPECT_EQ(ss(seen.title), std::string(SW_Code));
    EXPECT_EQ(seen.default_text, seen.no);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    answer_next_box(seen);
    qt_message_boxes().error(&window, "Failed");
    EXPECT_EQ(ss(seen.title), std::string(SW_Code));
}

// Qt's own Yes, No and Cancel in every shipped language: from the catalogues
// built into the program where the build put them there (the Windows
// program), else from Qt's translations folder. English, and a language Qt
// does not know, leave Qt's English texts.
TEST(KeyboardAccessBoxes, QtsButtonsSpeakTheProgramsLanguage)
{
    const bool built_in = TRELLAN_QT_TRANSLATIONS_BUILT_IN;
    if (!built_in &&
        !QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    QWidget window;
    show_active(&window);
    struct Case {
        const char* language;
        const char* yes;
        const char* no;
        const char* cancel;
    };
    for (const Case& c :
         {Case{"Deutsch", "Ja", "Nein", "Abbrechen"}, Case{"Français", "Oui", "Non", "Annuler"},
          Case{"Español", "Sí", "No", "Cancelar"}, Case{"Italiano", "Sì", "No", "Annulla"},
          Case{"English", "Yes", "No", "Cancel"}, Case{"Klingonisch", "Yes", "No", "Cancel"}}) {
        SCOPED_TRACE(c.language);
        use_toolkit_language(c.language);
        SeenBox seen;
        answer_next_box(seen);
        qt_message_boxes().confirm(&window, "?", DefaultAnswer::yes);
        EXPECT_EQ(ss(seen.yes.remove('&')), c.yes);
        EXPECT_EQ(ss(seen.no.remove('&')), c.no);
        const QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        EXPECT_EQ(ss(buttons.button(QDialogButtonBox::Cancel)->text().remove('&')), c.cancel);
    }
    use_toolkit_language("English");
}

} // namespace
} // namespace trellan
