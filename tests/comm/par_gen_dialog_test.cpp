// The communication settings dialog on Qt's offscreen platform, reading and
// writing a real ParGen.xml in a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <csignal>
#include <sstream>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "app/main_window.h"
#include "app/program.h"
#include "cli/cli.h"
#include "comm/par_gen_dialog.h"
#include "comm/pargen_file.h"
#include "context/configuration_lock.h"
#include "context/program_folders.h"
#include "i18n/language.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/icmp_echo.h"
#include "platform/network_adapters.h"
#include "platform/process.h"
#include "projects/project_folders.h"
#include "support/fake_services.h"
#include "support/find_widget.h"
#include "support/settings_xml.h"
#include "support/temp_dir.h"
#include "view/form.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;

// The octet fields by object name, indexed by octet field.
const std::array<const char*, pargen_octet_count> octet_names = {
    "E_Eth_IP1", "E_Eth_IP2", "E_Eth_IP3",  "E_Eth_IP4",  "E_Eth_SM1",  "E_Eth_SM2",
    "E_Eth_SM3", "E_Eth_SM4", "E_Eth_GAT1", "E_Eth_GAT2", "E_Eth_GAT3", "E_Eth_GAT4"};

// Wraps the given elements in the root element and adds nothing else. There is no XML declaration
// in front, which matters because a file that starts with one is expected to open with the
// defaults.
std::string par_gen(const std::string& children)
{
    return "<Par_Gen>" + children + "</Par_Gen>";
}

// Gives each test its own temporary folder, recorded message boxes and context. The dialog is
// built on first use and then kept, so several openings within one test go through the same object
// unless the test resets dlg.
class ParGenDialogTest : public ::testing::Test {
protected:
    // Sets the path but creates no file, so a test that writes none starts from the missing-file
    // case. The strings must be in place before the dialog is built, since the tests compare its
    // texts and messages with them.
    ParGenDialogTest()
    {
        ctx.Lang_Strings = default_strings();
        ctx.File_ParGen = (dir / "ParGen.xml").string();
    }

    // Builds the dialog at the first call and hands out the same one afterwards. After dlg.reset()
    // the next call builds a new one, which is how a test proves that values came from the file
    // and not from memory.
    TFParGen& dialog()
    {
        if (!dlg)
            dlg = std::make_unique<TFParGen>(ctx, fake.services);
        return *dlg;
    }
    // One opening, as the main window's modeless stand-in: show runs FormShow.
    TFParGen& open()
    {
        TFParGen& d = dialog();
        d.show();
        d.activateWindow();
        // Focus inside the dialog only works reliably once its window is active, and the typing
        // helpers and focus checks depend on it. A timeout is recorded as a failure, but the test
        // goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        return d;
    }

    template <class W>
    W* find(const char* name)
    {
        return test::find_child<W>(dialog(), name);
    }
    QLineEdit* field(const char* name) { return find<QLineEdit>(name); }
    std::string text(const char* name) { return ss(field(name)->text()); }
    // Reads the twelve fields in the order of octet_names: 0 to 3 are the address, 4 to 7 the
    // mask, 8 to 11 the gateway. ParGenOctets uses the same order, so the result can be compared
    // directly with saved or default values.
    ParGenOctets octets()
    {
        ParGenOctets out;
        for (std::size_t i = 0; i < pargen_octet_count; ++i)
            out[i] = text(octet_names[i]);
        return out;
    }
    // Replaces a field's text the way a user does: select all, type.
    void type_into(const char* name, const std::string& typed)
    {
        QLineEdit* f = field(name);
        f->setFocus();
        f->selectAll();
        // Clearing with a key of its own lets an empty string leave the field empty. It also means
        // the text really changes on the way, even when the same value is typed back.
        QTest::keyClick(f, Qt::Key_Backspace);
        // These keys go to this one field even if the focus moves meanwhile. Text whose full stops
        // should carry the typing onward belongs in type_at_focus.
        QTest::keyClicks(f, qs(typed));
    }
    // Types into whatever has the focus, one key at a time, so keys that
    // move the focus take effect on the rest.
    void type_at_focus(const std::string& typed)
    {
        for (char c : typed) {
            // Asked again for every character, because a full stop may just have moved the focus.
            // With "10.20" the first two digits go to one field and the last two to the next.
            QWidget* target = dialog().focusWidget();
            ASSERT_NE(target, nullptr);
            QTest::keyClick(target, c);
        }
    }
    void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    const std::string& text_of(Str id) { return str(ctx, id); }
    std::string file() { return test::read_file(dir / "ParGen.xml"); }
    // Reads the file back with the program's own reader. A file that is missing or can't be read
    // fails the expectation and yields empty values, so the caller's comparison still runs without
    // dereferencing nothing.
    ParGenValues saved_values()
    {
        auto read = read_pargen_file(ctx.File_ParGen);
        EXPECT_TRUE(read.ok() && read->has_value());
        return read.ok() && *read ? pargen_values_from(**read) : ParGenValues{};
    }

    test::TempDir dir;
    test::FakeServices fake;
    AppContext ctx;
    std::unique_ptr<TFParGen> dlg;
};

TEST_F(ParGenDialogTest, OnlyTheFirstFailingFieldIsReportedAndNothingIsWritten)
{
    open();
    // 256 is one above the highest octet value, and the emptied mask field is wrong too. IP2 comes
    // first in the checking order, so its message is the one expected.
    type_into("E_Eth_IP2", "256");
    type_into("E_Eth_SM1", "");
    click("Btn_OK");
    EXPECT_EQ(fake.boxes.errors(), std::vector<std::string>{text_of(Str::Ip2Range)});
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_FALSE(fs::exists(dir / "ParGen.xml"));
    EXPECT_EQ(text("E_Eth_IP2"), "256") << "the user's values stay";

    type_into("E_Eth_IP2", "168");
    click("Btn_OK");
    // The list of errors keeps growing within a test, so it holds the IP2 message from the first
    // OK followed by the mask message from the second.
    EXPECT_EQ(fake.boxes.errors(),
              (std::vector<std::string>{text_of(Str::Ip2Range), text_of(Str::Mask1Range)}));
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_FALSE(fs::exists(dir / "ParGen.xml"));
}

TEST_F(ParGenDialogTest, GatewayIsCheckedOnlyWhenTicked)
{
    open();
    // The octets take typing only while the gateway is on; switched off
    // again, they keep what was typed.
    QCheckBox* gateway = find<QCheckBox>("CB_Eth_EN_GAT");
    EXPECT_FALSE(field("E_Eth_GAT1")->isEnabled());
    // Clicks on the box itself near the left edge. The default target is the centre of the widget,
    // which can lie outside the part that reacts when the widget is wider than its text.
    QTest::mouseClick(gateway, Qt::LeftButton, {}, QPoint(6, 8));
    for (const char* n : {"E_Eth_GAT1", "E_Eth_GAT2", "E_Eth_GAT3", "E_Eth_GAT4"})
        type_into(n, "gw");
    QTest::mouseClick(gateway, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_FALSE(field("E_Eth_GAT1")->isEnabled());
    click("Btn_OK");
    EXPECT_TRUE(fake.boxes.errors().empty());
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(dialog().result(), QDialog::Accepted);
    // "gw" is no number, yet it is accepted and written as typed, because the gateway octets are
    // not checked while the box is unticked.
    EXPECT_NE(file().find("<Ethernet_GAT1>gw</Ethernet_GAT1>"), std::string::npos) << file();

    // Keeps the bytes of the accepted file, so that the refused OK further down can be shown to
    // have left it alone.
    const std::string unticked = file();
    open();
    EXPECT_EQ(text("E_Eth_GAT4"), "gw");
    // The file was saved with the gateway off, so this click turns it on. The same "gw" texts now
    // count as errors, and again just the first of the four is reported.
    QTest::mouseClick(find<QCheckBox>("CB_Eth_EN_GAT"), Qt::LeftButton, {}, QPoint(6, 8));
    ASSERT_TRUE(find<QCheckBox>("CB_Eth_EN_GAT")->isChecked());
    click("Btn_OK");
    EXPECT_EQ(fake.boxes.errors(), std::vector<std::string>{text_of(Str::Gateway1Range)});
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(file(), unticked);
}

// One file content and what the controls must show after opening it. The name becomes part of the
// test's name, so it must be unique and consist of letters, digits and underscores.
struct OpenCase {
    const char* name;
    std::string file;
    int mode_index; // -1: nothing selected
    bool ticked;
    std::string ip1;
};

// The cases separate values that look alike. A number with no matching entry, 7 or -1, selects
// nothing, while text that is no number falls back to index 0. A blank before the 1 keeps the
// gateway unticked, yet a blank before an octet is kept as part of its text. With a declaration in
// front, the 1, 7 and 1 in the file are all passed over for the defaults.
const OpenCase open_cases[] = {
    {"mode1_showsT", par_gen("<wMBus_Mode>1</wMBus_Mode>"), 1, false, "192"},
    {"mode7_selectsNothing", par_gen("<wMBus_Mode>7</wMBus_Mode>"), -1, false, "192"},
    {"modeMinus1_selectsNothing", par_gen("<wMBus_Mode>-1</wMBus_Mode>"), -1, false, "192"},
    {"modeNotANumber_showsS", par_gen("<wMBus_Mode>T</wMBus_Mode>"), 0, false, "192"},
    {"enGatExactly1_ticks", par_gen("<Ethernet_EN_GAT>1</Ethernet_EN_GAT>"), 0, true, "192"},
    {"enGatBlankBefore1_doesNotTick", par_gen("<Ethernet_EN_GAT> 1</Ethernet_EN_GAT>"), 0, false,
     "192"},
    {"declarationFirst_givesDefaults",
     "<?xml version=\"1.0\"?>" + par_gen("<wMBus_Mode>1</wMBus_Mode><Ethernet_IP1>7</Ethernet_IP1>"
                                         "<Ethernet_EN_GAT>1</Ethernet_EN_GAT>"),
     0, false, "192"},
    {"anyOrderAndRootName_readTheSame",
     "<Other><Ethernet_EN_GAT>1</Ethernet_EN_GAT><Ethernet_IP1> 7</Ethernet_IP1>"
     "<wMBus_Mode>1</wMBus_Mode></Other>",
     1, true, " 7"},
};

// GoogleTest finds this function through the namespace of OpenCase and uses it when it prints a
// parameter. Without it a failure would show the raw bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParGenOpening : public ParGenDialogTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(ParGenOpening, ControlsFollowTheFile)
{
    const OpenCase& c = GetParam();
    // The file has to exist before open(), because the dialog reads it when it is shown.
    test::write_file(dir / "ParGen.xml", c.file);
    open();
    auto* mode = find<QComboBox>("CB_wMBus_Mode");
    EXPECT_EQ(mode->currentIndex(), c.mode_index);
    // A combo box with nothing selected has an empty current text, so index -1 pairs with "".
    EXPECT_EQ(ss(mode->currentText()), c.mode_index < 0 ? "" : c.mode_index == 0 ? "S" : "T");
    EXPECT_EQ(find<QCheckBox>("CB_Eth_EN_GAT")->isChecked(), c.ticked);
    EXPECT_EQ(text("E_Eth_IP1"), c.ip1);
    // Odd values are not reported: neither the unknown modes nor the file with a declaration
    // brings up a message.
    EXPECT_TRUE(fake.boxes.shown.empty());

    // Opening counts as no change: Cancel closes without asking.
    click("Btn_Cancel");
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_TRUE(fake.boxes.shown.empty());
}

// Names each test after its case instead of a running number, so a failure tells which file
// content caused it.
INSTANTIATE_TEST_SUITE_P(Cases, ParGenOpening, testing::ValuesIn(open_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ParGenDialogTest, NoModeSelectedIsWrittenAsMinusOne)
{
    test::write_file(dir / "ParGen.xml", par_gen("<wMBus_Mode>7</wMBus_Mode>"));
    open();
    click("Btn_OK");
    EXPECT_EQ(dialog().result(), QDialog::Accepted);
    // The 7 from the file does not survive OK. What gets written is the index of the selection,
    // and that is -1 when nothing is selected.
    EXPECT_NE(file().find("<wMBus_Mode>-1</wMBus_Mode>"), std::string::npos) << file();
}

TEST_F(ParGenDialogTest, MissingFileShowsTheDefaultsSilently)
{
    open();
    EXPECT_EQ(octets(), (ParGenOctets{"192", "168", "0", "5", "255", "255", "255", "0", "192",
                                      "168", "0", "1"}));
    EXPECT_EQ(find<QComboBox>("CB_wMBus_Mode")->currentIndex(), 0);
    EXPECT_FALSE(find<QCheckBox>("CB_Eth_EN_GAT")->isChecked());
    EXPECT_TRUE(fake.boxes.shown.empty());
    EXPECT_FALSE(fs::exists(dir / "ParGen.xml")) << "opening writes nothing";
}

// Configuration A is open with its own address; then B, whose ParGen.xml was
// damaged by hand, is opened. B's fields must not show A's values (OK would
// write them into B), and OK must not lose B's file.
TEST_F(ParGenDialogTest, UnreadableFileShowsTheDefaults_andOkKeepsItBesideTheNewOne)
{
    fs::create_directories(dir / "A");
    fs::create_directories(dir / "B");
    test::write_file(dir / "A" / "ParGen.xml",
                     par_gen("<wMBus_Mode>1</wMBus_Mode><Ethernet_IP1>10</Ethernet_IP1>"
                             "<Ethernet_EN_GAT>1</Ethernet_EN_GAT>"));
    // The dialog object stays the same while the path in the context changes, so each opening must
    // take the path anew. That is also why values of A could linger in the fields.
    ctx.File_ParGen = (dir / "A" / "ParGen.xml").string();
    open();
    type_into("E_Eth_IP4", "77");
    ASSERT_EQ(text("E_Eth_IP1"), "10");
    dialog().reject();

    // The root element is never closed, so the document as a whole can't be parsed. The 172 inside
    // it looks usable, but the fields must show the full defaults and not a mix.
    const std::string damaged = "<Par_Gen><Ethernet_IP1>172</Ethernet_IP1> hand-edited";
    test::write_file(dir / "B" / "ParGen.xml", damaged);
    // An earlier copy is kept too: the next one takes another name.
    test::write_file(dir / "B" / "ParGen.xml.unreadable", "kept last week");
    ctx.File_ParGen = (dir / "B" / "ParGen.xml").string();
    open();
    ASSERT_EQ(fake.boxes.errors().size(), 1u);
    const std::string message = fake.boxes.errors()[0];
    EXPECT_NE(message.find("ParGen.xml"), std::string::npos) << message;
    // The plain name is already taken by the earlier copy, so the message must announce the next
    // free one, which starts at 2.
    EXPECT_NE(message.find("ParGen.xml.unreadable-2"), std::string::npos) << message;
    EXPECT_EQ(octets(), pargen_defaults().octets);
    EXPECT_EQ(find<QComboBox>("CB_wMBus_Mode")->currentIndex(), 0);
    EXPECT_FALSE(find<QCheckBox>("CB_Eth_EN_GAT")->isChecked());
    // Filling in the defaults in place of an unreadable file is not an edit by the user.
    EXPECT_FALSE(dialog().is_changed());

    click("Btn_OK");
    // Still the single message from opening: OK itself succeeds without another one.
    ASSERT_EQ(fake.boxes.errors().size(), 1u) << fake.boxes.errors().back();
    ASSERT_EQ(dialog().result(), QDialog::Accepted);
    EXPECT_EQ(saved_values(), pargen_defaults());
    // The kept copy must equal the damaged text byte for byte, and the older copy must keep its
    // own content.
    EXPECT_EQ(test::read_file(dir / "B" / "ParGen.xml.unreadable-2"), damaged);
    EXPECT_EQ(test::read_file(dir / "B" / "ParGen.xml.unreadable"), "kept last week");

    // Once B's file reads again, OK keeps nothing more.
    open();
    type_into("E_Eth_IP4", "9");
    click("Btn_OK");
    EXPECT_FALSE(fs::exists(dir / "B" / "ParGen.xml.unreadable-3"));
    // Index 3 is the last octet of the address, the one just typed into E_Eth_IP4.
    EXPECT_EQ(saved_values().octets[3], "9");
}

TEST_F(ParGenDialogTest, UnreadableFileThatCannotBeKept_isNotReplaced)
{
    // Every name it could be kept under is taken: OK writes nothing, says
    // why, and the dialog stays open.
    const std::string damaged = "<Par_Gen>";
    test::write_file(dir / "ParGen.xml", damaged);
    test::write_file(dir / "ParGen.xml.unreadable", "");
    // Together with the plain name this takes 1000 names, the last one ending in -1000. The search
    // for a free name must have given up by then, or OK would still find a place for the copy.
    for (int n = 2; n <= 1000; ++n)
        test::write_file(dir / ("ParGen.xml.unreadable-" + std::to_string(n)), "");
    open();
    ASSERT_EQ(fake.boxes.errors().size(), 1u);
    click("Btn_OK");
    // The first message came from opening the damaged file, the second one from the refused OK.
    ASSERT_EQ(fake.boxes.errors().size(), 2u);
    EXPECT_NE(fake.boxes.errors()[1].find("ParGen.xml"), std::string::npos);
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(file(), damaged);
}

TEST_F(ParGenDialogTest, TypedTextIsSavedAndShownAgainExactly)
{
    open();
    find<QComboBox>("CB_wMBus_Mode")->setCurrentIndex(1);
    // Blanks, hexadecimal spellings and leading zeros pass the range check and must be stored as
    // typed, not turned into plain decimals. For example "$FF" stays "$FF" and does not become
    // "255".
    const ParGenOctets typed = {" 10", "0x0A", "$FF", "010", "255", "255",
                                "255", "0",    "x0A", "1",   "2",   "3"};
    // The gateway has to be on before the loop, because its four fields at index 8 to 11 take no
    // typing while it is off.
    QTest::mouseClick(find<QCheckBox>("CB_Eth_EN_GAT"), Qt::LeftButton, {}, QPoint(6, 8));
    for (std::size_t i = 0; i < pargen_octet_count; ++i)
        type_into(octet_names[i], typed[i]);
    click("Btn_OK");
    ASSERT_TRUE(fake.boxes.shown.empty()) << fake.boxes.shown[0].text;
    ASSERT_EQ(dialog().result(), QDialog::Accepted);

    const ParGenValues saved = saved_values();
    EXPECT_EQ(saved.octets, typed);
    EXPECT_EQ(saved.mode_index, 1);
    EXPECT_TRUE(saved.gateway_enabled);

    // A fresh dialog has nothing to remember: what it shows came from the file.
    dlg.reset();
    open();
    EXPECT_EQ(octets(), typed);
    EXPECT_EQ(find<QComboBox>("CB_wMBus_Mode")->currentIndex(), 1);
    EXPECT_TRUE(find<QCheckBox>("CB_Eth_EN_GAT")->isChecked());
}

TEST_F(ParGenDialogTest, WriteFailureIsReportedAndTheDialogStaysOpen)
{
    struct Target {
        const char* name;
        fs::path path;
    };
    // Puts a folder where the file should go. The file inside it makes the folder non-empty, and
    // its content shows later that nothing in there was touched.
    fs::create_directories(dir / "proj" / "ParGen.xml");
    test::write_file(dir / "proj" / "ParGen.xml" / "keep", "old");
    for (const Target& t : {Target{"folder missing", dir / "missing" / "ParGen.xml"},
                            Target{"a folder in the way", dir / "proj" / "ParGen.xml"}}) {
        // Both targets share one list of boxes, so it is emptied to let the count below stand for
        // this target alone.
        fake.boxes.shown.clear();
        ctx.File_ParGen = t.path.string();
        open();
        type_into("E_Eth_IP4", "9");
        click("Btn_OK");
        ASSERT_EQ(fake.boxes.errors().size(), 1u) << t.name;
        EXPECT_NE(fake.boxes.errors()[0].find("ParGen.xml"), std::string::npos)
            << fake.boxes.errors()[0];
        EXPECT_TRUE(dialog().isVisible()) << t.name;
        EXPECT_EQ(text("E_Eth_IP4"), "9") << t.name;
        dialog().reject();
    }
    // A missing folder is reported as an error and not created on the way.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(test::read_file(dir / "proj" / "ParGen.xml" / "keep"), "old");
}

TEST_F(ParGenDialogTest, CancelAsksOnlyAfterAnEdit)
{
    test::write_file(dir / "ParGen.xml", par_gen("<Ethernet_IP1>10</Ethernet_IP1>"));
    const std::string before = file();

    open();
    click("Btn_Cancel");
    EXPECT_TRUE(fake.boxes.shown.empty());
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(dialog().result(), QDialog::Rejected);

    struct Edit {
        const char* name;
        std::function<void()> make;
    };
    // Each entry is one way to change the dialog. The lambdas look up their widgets when they run,
    // so they act on the dialog as it was just opened from the file.
    const Edit edits[] = {
        {"typing", [&] { QTest::keyClicks(field("E_Eth_SM4"), "1"); }},
        {"typing the same value back", [&] { type_into("E_Eth_IP1", "10"); }},
        {"ticking the gateway",
         [&] {
             QTest::mouseClick(find<QCheckBox>("CB_Eth_EN_GAT"), Qt::LeftButton, {}, QPoint(6, 8));
         }},
        {"choosing a mode", [&] { find<QComboBox>("CB_wMBus_Mode")->setCurrentIndex(1); }},
    };
    for (const Edit& e : edits) {
        fake.boxes.shown.clear();
        open();
        e.make();
        // Remembers the fields as edited, to check that answering No loses none of the typing.
        const ParGenOctets edited = octets();
        fake.boxes.answers = {false};
        click("Btn_Cancel");
        ASSERT_EQ(fake.boxes.shown.size(), 1u) << e.name;
        EXPECT_TRUE(fake.boxes.shown[0].confirm);
        EXPECT_EQ(fake.boxes.shown[0].text, text_of(Str::DiscardChanges));
        EXPECT_TRUE(dialog().isVisible()) << "No keeps the dialog open: " << e.name;
        EXPECT_EQ(octets(), edited);

        fake.boxes.answers = {true};
        click("Btn_Cancel");
        EXPECT_FALSE(dialog().isVisible()) << e.name;
        EXPECT_EQ(dialog().result(), QDialog::Rejected);
    }

    // The close box neither asks nor saves.
    fake.boxes.shown.clear();
    open();
    QTest::keyClicks(field("E_Eth_IP1"), "9");
    dialog().close();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_TRUE(fake.boxes.shown.empty());
    // Compared after all the edits and closings above: none of them may have written the file.
    EXPECT_EQ(file(), before);
}

TEST_F(ParGenDialogTest, FullStopMovesToTheNextOctetAndIsNeverInserted)
{
    open();
    field("E_Eth_IP4")->setFocus();
    type_at_focus(".");
    // After the last address octet the focus goes on to the first octet of the mask, so the step
    // crosses from one row to the next.
    EXPECT_EQ(dialog().focusWidget(), field("E_Eth_SM1"));
    EXPECT_EQ(text("E_Eth_IP4"), "5");

    field("E_Eth_IP1")->setFocus();
    field("E_Eth_IP1")->selectAll();
    // The first "10" replaces the selected text, and each full stop moves on one field. The result
    // "20" instead of "16820" in the second field shows that the typing replaces what stood there.
    type_at_focus("10.20.x.5");
    EXPECT_EQ(dialog().focusWidget(), field("E_Eth_IP4"));
    EXPECT_EQ(octets()[ip_offset], "10");
    EXPECT_EQ(octets()[ip_offset + 1], "20");
    EXPECT_EQ(octets()[ip_offset + 2], "x") << "letters are typed as they come";
    EXPECT_EQ(octets()[ip_offset + 3], "5");

    // A switched-off field can't take the focus, so the gateway is ticked before its last octet is
    // tried.
    QTest::mouseClick(find<QCheckBox>("CB_Eth_EN_GAT"), Qt::LeftButton, {}, QPoint(6, 8));
    field("E_Eth_GAT4")->setFocus();
    type_at_focus(".");
    // The last octet of the last row has no successor: the focus stays, and the full stop is still
    // swallowed.
    EXPECT_EQ(dialog().focusWidget(), field("E_Eth_GAT4"));
    EXPECT_EQ(text("E_Eth_GAT4"), "1");
}

TEST_F(ParGenDialogTest, TypingAnAddressFillsTheFourFields)
{
    open();
    field("E_Eth_IP1")->setFocus();
    field("E_Eth_IP1")->selectAll();
    type_at_focus("192.168.1.5");
    const ParGenOctets all = octets();
    // Cuts the four address octets out of the twelve, starting at ip_offset, so that one
    // comparison covers the whole row.
    EXPECT_EQ(std::vector<std::string>(all.begin() + ip_offset,
                                       all.begin() + ip_offset + octets_per_address),
              (std::vector<std::string>{"192", "168", "1", "5"}));
}

// Suspect values are explained under the groups while they are typed; the
// window grows by the note and returns to its exact size without it, and
// nothing is refused or written differently because of it.
TEST_F(ParGenDialogTest, FindingsShowWhileTheValuesAreSuspect_andGiveTheirRoomBack)
{
    open();
    QLabel* findings = find<QLabel>("L_Net_Findings");
    QPushButton* ok = find<QPushButton>("Btn_OK");
    EXPECT_FALSE(findings->isVisible());
    EXPECT_EQ(dialog().size(), QSize(312, 387));

    type_into("E_Eth_SM2", "0");
    ASSERT_TRUE(findings->isVisible());
    const std::string expected = str(ctx, Str::MaskHasGap, {"255.0.255.0", "255.0.0.0", "8"});
    EXPECT_EQ(ss(findings->text()), expected);
    // The accessible name carries the same text as the label, and the description says what kind
    // of text it is, so a screen reader gets the note as well.
    EXPECT_EQ(ss(findings->accessibleName()), expected);
    EXPECT_EQ(ss(findings->accessibleDescription()), text_of(Str::NetFindings));
    EXPECT_GT(findings->y(), find<QGroupBox>("GB_Ethernet")->geometry().bottom());
    EXPECT_GT(ok->y(), findings->geometry().bottom());
    // The height of the note depends on the font, so no fixed number is expected. The window must
    // grow by just as much as OK moved down from 346: with OK at 380 the height would be 387 + 34
    // = 421.
    EXPECT_EQ(dialog().height(), 387 + (ok->y() - 346));

    // A second finding is a second line.
    QTest::mouseClick(find<QCheckBox>("CB_Eth_EN_GAT"), Qt::LeftButton, {}, QPoint(6, 8));
    type_into("E_Eth_GAT4", "5");
    EXPECT_EQ(ss(findings->text()),
              expected + "\n" + str(ctx, Str::GatewayIsAddress, {"192.168.0.5"}));

    // Both values go back to their defaults, so both findings vanish, and the window and the
    // button must return to their starting geometry to the pixel.
    type_into("E_Eth_SM2", "255");
    type_into("E_Eth_GAT4", "1");
    EXPECT_FALSE(findings->isVisible());
    EXPECT_EQ(dialog().size(), QSize(312, 387));
    EXPECT_EQ(ok->geometry(), QRect(71, 346, 112, 28));

    // Findings never block OK.
    type_into("E_Eth_IP4", "255");
    EXPECT_TRUE(findings->isVisible());
    click("Btn_OK");
    EXPECT_TRUE(fake.boxes.shown.empty());
    EXPECT_EQ(saved_values().octets[ip_offset + 3], "255");
}

// A hand-edited file with long octet texts is shown whole, and OK writes
// back exactly what was read.
TEST_F(ParGenDialogTest, LongOctetTextsOfAFileAreShownAndWrittenBackWhole)
{
    ParGenValues values = pargen_defaults();
    // Seventy characters that still mean 10, and below that 40003 characters that still mean 255.
    // A QLineEdit holds 32767 characters by default, so the second text would be cut off if the
    // field kept that limit.
    values.octets[ip_offset + 2] = std::string(68, '0') + "10";
    values.octets[mask_offset] = std::string(40000, ' ') + "255";
    const std::string document = pargen_document(values);
    test::write_file(dir / "ParGen.xml", document);
    open();
    EXPECT_EQ(text("E_Eth_IP3"), values.octets[ip_offset + 2]);
    EXPECT_EQ(text("E_Eth_SM1"), values.octets[mask_offset]);
    click("Btn_OK");
    ASSERT_TRUE(fake.boxes.shown.empty()) << fake.boxes.shown[0].text;
    // Compares the whole document and not just the two octets, so any shortening or reformatting
    // would show.
    EXPECT_EQ(file(), document);
}

// A whole address pasted into one field of a row fills that row only.
TEST_F(ParGenDialogTest, PastedAddressSpreadsOverItsRow)
{
    open();
    QLineEdit* sm3 = field("E_Eth_SM3");
    sm3->setFocus();
    sm3->selectAll();
    // The blank at the end is deliberate: copied addresses often bring one along, and it must not
    // end up in the last octet.
    QApplication::clipboard()->setText("255.255.252.0 ");
    sm3->paste();
    const ParGenOctets all = octets();
    // The paste went into the third field, yet the row is filled from its first one: 255 goes to
    // E_Eth_SM1 and 0 to E_Eth_SM4.
    EXPECT_EQ(std::vector<std::string>(all.begin() + mask_offset,
                                       all.begin() + mask_offset + octets_per_address),
              (std::vector<std::string>{"255", "255", "252", "0"}));
    EXPECT_EQ(text("E_Eth_IP4"), "5");
    EXPECT_EQ(QApplication::focusWidget(), field("E_Eth_SM4"));
}

TEST_F(ParGenDialogTest, ControlsStandWhereTheLayoutPutsThem)
{
    open();
    struct Place {
        const char* name;
        QRect geometry;
    };
    // geometry() counts from the parent widget's corner, so two controls in different group boxes
    // can have the same position, as the two small buttons at 280, 10 do.
    for (const Place& p :
         {Place{"CB_wMBus_Mode", {84, 21, 191, 22}}, Place{"E_Eth_IP1", {16, 43, 60, 21}},
          Place{"E_Eth_IP4", {214, 43, 60, 21}}, Place{"E_Eth_SM2", {82, 98, 60, 21}},
          Place{"E_Eth_GAT3", {148, 154, 60, 21}}, Place{"Btn_wMBus_Collapse", {280, 10, 11, 11}},
          Place{"Btn_Ethernet_Expande", {280, 10, 11, 11}}, Place{"GB_wMBus", {8, 70, 296, 58}},
          Place{"GB_Ethernet", {8, 143, 296, 190}}, Place{"Btn_OK", {71, 346, 112, 28}},
          Place{"Btn_Cancel", {192, 346, 112, 28}}})
        EXPECT_EQ(find<QWidget>(p.name)->geometry(), p.geometry) << p.name;
    for (const char* name : {"L_SW_Code", "L_wMBus_Mode", "L_Eth_IP", "L_Eth_SM", "CB_Eth_EN_GAT"})
        EXPECT_NE(find<QWidget>(name), nullptr);
    EXPECT_EQ(find<QWidget>("L_Eth_SM")->pos(), QPoint(16, 79));
    EXPECT_EQ(find<QWidget>("CB_Eth_EN_GAT")->pos(), QPoint(16, 134));
    EXPECT_EQ(ss(find<QLabel>("L_SW_Code")->text()), "SW48213");
    EXPECT_EQ(ss(dialog().windowTitle()), text_of(Str::ParGenTitle));
    EXPECT_EQ(ss(find<QGroupBox>("GB_Ethernet")->title()), text_of(Str::EthernetGroup));
    EXPECT_EQ(ss(find<QPushButton>("Btn_Ethernet_Collapse")->toolTip()), text_of(Str::Collapse));
    EXPECT_EQ(ss(find<QPushButton>("Btn_wMBus_Expande")->toolTip()), text_of(Str::Expand));
    EXPECT_EQ(dialog().size(), QSize(312, 387));
}

TEST_F(ParGenDialogTest, CollapsingGivesTheFourLayouts)
{
    struct Layout {
        bool wmbus_collapsed, ethernet_collapsed;
        int ethernet_top, ok_top, height;
    };
    // The numbers follow from the group heights. Collapsing wM-Bus takes 58 - 26 = 32 pixels, so
    // everything below moves up by 32: 143 becomes 111 and 346 becomes 314. Collapsing Ethernet
    // takes 190 - 26 = 164, so 346 becomes 182. With both collapsed it is 196, and the height
    // drops from 387 to 191.
    const Layout layouts[] = {
        {false, false, 143, 346, 387},
        {true, false, 111, 314, 355},
        {false, true, 143, 182, 223},
        {true, true, 111, 150, 191},
    };
    open();
    // The rows are walked on one open dialog, so each layout is reached from the one before. The
    // third row expands wM-Bus and collapses Ethernet in one pass, which tests the way back as
    // well.
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << "wM-Bus collapsed " << l.wmbus_collapsed
                                        << ", Ethernet collapsed " << l.ethernet_collapsed);
        const std::pair<const char*, bool> groups[] = {{"wMBus", l.wmbus_collapsed},
                                                       {"Ethernet", l.ethernet_collapsed}};
        for (const auto& [group, collapsed] : groups) {
            const std::string collapse = std::string("Btn_") + group + "_Collapse";
            const std::string expand = std::string("Btn_") + group + "_Expande";
            // Of the two buttons of a group just one is visible at a time, so it tells the current
            // state. A click is sent only when the group is not yet as wanted.
            if (collapsed && find<QPushButton>(collapse.c_str())->isVisible())
                click(collapse.c_str());
            if (!collapsed && find<QPushButton>(expand.c_str())->isVisible())
                click(expand.c_str());
            EXPECT_EQ(find<QPushButton>(collapse.c_str())->isVisible(), !collapsed);
            EXPECT_EQ(find<QPushButton>(expand.c_str())->isVisible(), collapsed);
        }
        EXPECT_EQ(dialog().size(), QSize(312, l.height));
        EXPECT_EQ(find<QGroupBox>("GB_Ethernet")->y(), l.ethernet_top);
        EXPECT_EQ(find<QPushButton>("Btn_OK")->pos(), QPoint(71, l.ok_top));
        EXPECT_EQ(find<QPushButton>("Btn_Cancel")->pos(), QPoint(192, l.ok_top));
        EXPECT_EQ(find<QGroupBox>("GB_wMBus")->height(), l.wmbus_collapsed ? 26 : 58);
        EXPECT_EQ(find<QGroupBox>("GB_Ethernet")->height(), l.ethernet_collapsed ? 26 : 190);
        EXPECT_EQ(find<QComboBox>("CB_wMBus_Mode")->isVisible(), !l.wmbus_collapsed);
        EXPECT_EQ(field("E_Eth_GAT4")->isVisible(), !l.ethernet_collapsed)
            << "collapsed fields are out of the keyboard's reach";
    }
}

TEST_F(ParGenDialogTest, CollapsedGroupStaysCollapsedAtTheNextOpening)
{
    open();
    click("Btn_Ethernet_Collapse");
    click("Btn_Cancel");
    ASSERT_FALSE(dialog().isVisible());
    open();
    // The same dialog object is shown again, so the collapsed state carries over although the
    // fields are read from the file anew. 223 is the full height of 387 less the 164 pixels of the
    // Ethernet group.
    EXPECT_EQ(dialog().size(), QSize(312, 223));
    EXPECT_TRUE(find<QPushButton>("Btn_Ethernet_Expande")->isVisible());
    EXPECT_FALSE(find<QPushButton>("Btn_Ethernet_Collapse")->isVisible());
    EXPECT_EQ(find<QPushButton>("Btn_OK")->y(), 182);
    EXPECT_TRUE(fake.boxes.shown.empty()) << "collapsing is not an edit";
}

TEST_F(ParGenDialogTest, WindowAboveTheScreenIsMovedDownWhenActivated)
{
    TFParGen& d = open();
    d.move(d.x(), -40);
    // The window is already active after open(), and moving it does not change that, so the event
    // is sent by hand to make the dialog correct its position.
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(&d, &activation);
    EXPECT_EQ(d.y(), 0);
}

TEST_F(ParGenDialogTest, LanguageChangeReachesTheDialog)
{
    // Builds the dialog without showing it. The strings are changed afterwards, so the new texts
    // can reach it only if Set_Lang reads them from the context again.
    dialog();
    ctx.Lang_Strings[static_cast<std::size_t>(Str::ParGenTitle)] = "Comunicazione";
    ctx.Lang_Strings[static_cast<std::size_t>(Str::Gateway)] = "GATEWAY attivo";
    ctx.Lang_Strings[static_cast<std::size_t>(Str::Expand)] = "Espandi";
    dialog().Set_Lang();
    EXPECT_EQ(ss(dialog().windowTitle()), "Comunicazione");
    EXPECT_EQ(ss(find<QCheckBox>("CB_Eth_EN_GAT")->text()), "GATEWAY attivo");
    EXPECT_EQ(ss(find<QPushButton>("Btn_Ethernet_Expande")->toolTip()), "Espandi");
}

// The whole way: the main window opens the dialog of the open configuration,
// and OK writes that configuration's file.
TEST(ParGenFromMainWindow, SetCommunicationWritesTheOpenConfigurationsFile)
{
    test::TempDir dir;
    test::FakeServices fake;
    fs::create_directories(dir / "PROJECTS" / "Plant A" / "bin");
    // The settings name the project, so the program starts with "Plant A" already open and the
    // dialog works on that folder's file.
    test::SettingsXml{.project = "Plant A"}.write_in(dir.path());
    // Declared after the folder and the fake services so that it is destroyed before them. It also
    // owns the dialog that dlg points to.
    Program program(fake.services, dir.path().string());
    TFParGen* dlg = program.windows().FParGen.get();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->objectName(), "FParGen");

    bool shown = false;
    // Must be queued before the click. Nothing runs the event loop after the click, so this can
    // fire only while the click is still being handled, with the dialog open. It ends by pressing
    // OK, which lets the click return.
    QTimer::singleShot(0, dlg, [&] {
        shown = dlg->isVisible();
        auto* ip4 = test::find_child<QLineEdit>(dlg, "E_Eth_IP4");
        ip4->selectAll();
        QTest::keyClicks(ip4, "77");
        QTest::mouseClick(test::find_child<QPushButton>(dlg, "Btn_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(test::find_child<QPushButton>(program.main_window(), "Btn_Prm_Gen"),
                      Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(fake.boxes.shown.empty());
    const std::string saved = test::read_file(dir / "PROJECTS" / "Plant A" / "ParGen.xml");
    EXPECT_NE(saved.find("<Ethernet_IP4>77</Ethernet_IP4>"), std::string::npos) << saved;
}

// The dialog open on a configuration while the console program changes the
// same configuration: OK does not overwrite that silently. It asks; No keeps
// the file and shows what it holds now, with the dialog still open; Yes
// writes the dialog's values.
class ParGenBesideTheConsole : public ::testing::Test {
protected:
    ParGenBesideTheConsole()
    {
        set_program_folders(ctx, utf8_from_path(app.path()));
        ctx.Lang_Strings = default_strings();
        EXPECT_EQ(console({"new", "Plant", "--ip", "10.0.0.1"}), 0);
        Open_Project(ctx, "Plant");
        dialog = std::make_unique<TFParGen>(ctx, fake.services);
        dialog->show();
    }

    // Runs a console command within this process and returns its exit code, 0 for success. The
    // folder option is put in front, so {"new", "Plant"} becomes --dir, the path, new, Plant. The
    // output is dropped.
    int console(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--dir", utf8_from_path(app.path())});
        std::ostringstream out;
        std::ostringstream err;
        return run_cli(args, out, err, cli_services);
    }
    // `import --replace` of one row for Plant.
    int import_address(const std::string& ip)
    {
        test::write_file(app / "sheet.csv", "name,ip\nPlant," + ip + "\n");
        return console({"import", utf8_from_path(app / "sheet.csv"), "--replace"});
    }
    // Picks the questions out of the recorded boxes, so plain error messages do not count as a
    // question.
    std::vector<std::string> confirms() const
    {
        std::vector<std::string> out;
        for (const auto& shown : fake.boxes.shown)
            if (shown.confirm)
                out.push_back(shown.text);
        return out;
    }
    QLineEdit* field(const char* name) { return test::find_child<QLineEdit>(*dialog, name); }
    void type_ip4(const std::string& text)
    {
        field("E_Eth_IP4")->setFocus();
        field("E_Eth_IP4")->selectAll();
        QTest::keyClicks(field("E_Eth_IP4"), qs(text));
    }
    void ok()
    {
        QTest::mouseClick(test::find_child<QPushButton>(*dialog, "Btn_OK"), Qt::LeftButton);
    }
    // Reads the last address octet from the file on disk, not from the dialog. A missing or
    // unreadable file gives an empty text, which matches none of the expected values.
    std::string ip4_in_file()
    {
        const auto read = read_pargen_file(ctx.File_ParGen);
        return read.ok() && *read ? pargen_values_from(**read).octets[ip_offset + 3] : "";
    }

    test::TempDir app;
    test::FakeServices fake;
    AppContext ctx;
    std::unique_ptr<EchoClient> echo = make_icmp_echo_client();
    std::unique_ptr<ProgramLauncher> launcher = make_process_launcher();
    std::unique_ptr<NetworkAdapters> adapters = make_system_network_adapters();
    // Refers to the three objects above, so they must be declared before it. The folder lookup can
    // simply return an error, because console() names the folder in each command.
    CliServices cli_services{*echo, system_clock(), *launcher, *adapters,
                             [] { return Result<std::string>(Error{"no program folder"}); }};
    std::unique_ptr<TFParGen> dialog;
};

TEST_F(ParGenBesideTheConsole, ChangedFileIsKeptAndShownWhenTheAnswerIsNo)
{
    // Three values are now in play: the dialog read 1, the user typed 7, and the import puts 2
    // into the file.
    type_ip4("7");
    ASSERT_EQ(import_address("10.0.0.2"), 0);
    ok();
    // No answer is queued here, and the fake box then answers No.
    EXPECT_EQ(confirms(), std::vector<std::string>{str(ctx, Str::ParGenChangedOutside)});
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    EXPECT_EQ(ip4_in_file(), "2");
    EXPECT_EQ(ss(field("E_Eth_IP4")->text()), "2") << "the fields show the file";
    // The typed 7 is gone and the fields match the file again, so the dialog must count as
    // unchanged.
    EXPECT_FALSE(dialog->is_changed());

    // What it shows now is what the file holds: OK writes without asking.
    fake.boxes.shown.clear();
    type_ip4("8");
    ok();
    EXPECT_TRUE(fake.boxes.shown.empty());
    EXPECT_EQ(ip4_in_file(), "8");
}

TEST_F(ParGenBesideTheConsole, ChangedFileIsReplacedWhenTheAnswerIsYes)
{
    type_ip4("7");
    ASSERT_EQ(import_address("10.0.0.2"), 0);
    // Yes lets the typed 7 replace the imported 2, and the dialog closes as after any successful
    // OK.
    fake.boxes.answers = {true};
    ok();
    EXPECT_EQ(confirms().size(), 1u);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(ip4_in_file(), "7");
}

TEST_F(ParGenBesideTheConsole, FileRewrittenWithTheSameBytesIsNoChange)
{
    type_ip4("7");
    // The import does write the file again, but with equal content. OK must therefore judge by
    // what the file holds and not by the fact that it was written.
    ASSERT_EQ(import_address("10.0.0.1"), 0) << "the same values, the same bytes";
    ok();
    EXPECT_TRUE(fake.boxes.shown.empty());
    EXPECT_EQ(ip4_in_file(), "7");
}

#ifndef _WIN32 // a holder in another process
// While another process writes the configuration, OK writes nothing and
// says who holds it.
TEST_F(ParGenBesideTheConsole, ConfigurationHeldElsewhereIsNotWritten)
{
    type_ip4("7");
    const std::string before = test::read_file(path_from_utf8(ctx.File_ParGen));
    // The pipe carries one byte from the child to this process, so that OK is not pressed before
    // the child has tried to take the lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // The result stays in scope while the child sleeps in pause(), so the lock is held until
        // the process is killed. The text names the holder, and "elsewhere" must turn up in the
        // error message below.
        const LockAttempt held = try_lock_file(open_configuration(ctx).lock_file(),
                                               "program=console\nhost=elsewhere\nprocess=42\n");
        const char taken = held.kind == LockAttempt::Kind::taken ? '1' : '0';
        (void)!::write(ready[1], &taken, 1);
        ::pause();
        ::_exit(0);
    }
    // Starts as '0', so a read that delivers nothing is not mistaken for a lock that was taken.
    // The read waits until the child has written its byte.
    char taken = '0';
    (void)!::read(ready[0], &taken, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    // Pressed while the child still holds the lock. The child is killed and collected before the
    // first assertion, since a failed assertion leaves the test at once and would leave the child
    // sleeping.
    ok();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // Checks first that the lock was really held. Otherwise the expectations after it would say
    // nothing about a configuration in use elsewhere.
    ASSERT_EQ(taken, '1');
    ASSERT_EQ(fake.boxes.errors().size(), 1u);
    EXPECT_NE(fake.boxes.errors()[0].find("elsewhere"), std::string::npos);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(test::read_file(path_from_utf8(ctx.File_ParGen)), before);
}
#endif

} // namespace
} // namespace trellan
