// The controls added since the first version hold their texts whole in every
// shipped language, in the states that show them, and the first version's
// controls stay where they always were. Real windows on Qt's offscreen
// platform, the real language files, a temporary program folder; echo
// requests are answered from a script and never sent.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <chrono>
#include <sys/stat.h>
#include <thread>

#include "app/program.h"
#include "app/window_set.h"
#include "comm/par_gen_dialog.h"
#include "comm/pargen_file.h"
#include "common/paths.h"
#include "discovery/find_devices_dialog.h"
#include "i18n/language.h"
#include "options/soft_options_dialog.h"
#include "support/fake_clock.h"
#include "support/fake_services.h"
#include "support/find_widget.h"
#include "support/scripted_echo.h"
#include "support/settings_xml.h"
#include "support/temp_dir.h"
#include "update/boot_tcp_dialog.h"
#include "view/form.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using test::find_child;

// The test only reads from here: SetUp copies one language's files into a temporary program
// folder.
const fs::path shipped_languages = TRELLAN_LANGUAGES_DIR;

// One row of the suite at the end. The two names differ because googletest takes only ASCII
// letters, digits and underscores in a parameter's test name, while the file name may hold
// accents.
struct Language {
    // UTF-8. SetUp uses it three times: as the stem of the .lng and .bmp files, as the language in
    // the settings, and as the expected Lang_Name.
    const char* file; // without .lng
    const char* test_name;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Language. Without it a failure would print the struct's raw bytes, which are two pointers.
void PrintTo(const Language& l, std::ostream* os)
{
    *os << l.test_name;
}

// Whether `w` is drawn whole: inside its parent, and each parent inside its
// own, up to the window.
bool shown_whole(const QWidget* w)
{
    // geometry() is in the parent's coordinates and the parent's rect() starts at 0,0, so the two
    // compare directly. A label at x 300 and 60 wide ends at column 359 and fails in a parent 350
    // wide. Overlap with a sibling goes unnoticed here, so callers compare neighbours themselves.
    for (; !w->isWindow(); w = w->parentWidget())
        if (!w->parentWidget()->rect().contains(w->geometry()))
            return false;
    return true;
}

// A button with a caption holds it with its picture and the style's margins.
void expect_button_fits(const QAbstractButton* b)
{
    SCOPED_TRACE(ss(b->objectName()) + " \"" + ss(b->text()) + "\"");
    EXPECT_FALSE(b->text().isEmpty());
    EXPECT_GE(b->width(), b->sizeHint().width());
    // Measured from the font alone, so it holds even if the style's hint is too small. iconSize()
    // gives the style's default when no icon is set, so a button without a picture needs that room
    // too.
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + b->iconSize().width());
    EXPECT_TRUE(shown_whole(b)) << "at " << b->x() << "," << b->y();
}

// A label on one line shows `text` whole and is as wide as it; a wrapping
// one is as tall as its lines at its width.
void expect_label_fits(const QLabel* l, const std::string& text)
{
    SCOPED_TRACE(ss(l->objectName()) + " \"" + text + "\"");
    // Asks about the label and its ancestors below the window; the window itself need not be on
    // screen.
    EXPECT_TRUE(l->isVisibleTo(l->window()));
    // An empty text would pass every width check below.
    EXPECT_FALSE(text.empty());
    if (l->wordWrap()) {
        EXPECT_EQ(ss(l->text()), text);
        EXPECT_GE(l->height(), l->heightForWidth(l->width()));
    } else {
        // In other formats text() may hold markup, so it is not compared; the width is then
        // measured against the plain caption the caller passed.
        if (l->textFormat() == Qt::PlainText) {
            EXPECT_EQ(ss(l->text()), text);
        }
        EXPECT_GE(l->width(), l->sizeHint().width());
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(qs(text)));
    }
    EXPECT_TRUE(shown_whole(l)) << "at " << l->x() << "," << l->y() << " " << l->width();
}

// Every language gets a fresh fixture, and with it its own folder, fakes and Program.
class NewTextsFit : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override
    {
        const std::string language = GetParam().file;
        fs::create_directories(dir / "LANGUAGE");
        for (const char* ext : {".lng", ".bmp"})
            fs::copy_file(shipped_languages / path_from_utf8(language + ext),
                          dir / "LANGUAGE" / path_from_utf8(language + ext));
        // A device at 10.77.1.21/24; this computer has an adapter elsewhere.
        fs::create_directories(dir / "PROJECTS" / "Plant" / "bin");
        // The first four octets are the device's address, the next four its mask. The test later
        // edits the mask through E_Eth_SM2.
        ParGenValues v = pargen_defaults();
        v.octets = {"10", "77", "1", "21", "255", "255", "255", "0", "0", "0", "0", "0"};
        test::write_file(dir / "PROJECTS" / "Plant" / "ParGen.xml", pargen_document(v));
        test::SettingsXml{.project = "Plant", .language = language}.write_in(dir.path());
        fake.adapters.list = std::vector<AdapterAddress>{
            {"eth0", {Ipv4Address(192, 168, 5, 3), Ipv4Address::mask_of_prefix(24)}, false}};
        // Built last: the settings, language and configuration files have to be on disk before the
        // program starts, and the adapter list has to be filled.
        program = std::make_unique<Program>(services, utf8_from_path(dir.path()));
        // A fatal failure in SetUp skips the test body, so no texts are measured in the wrong
        // language.
        ASSERT_EQ(ctx().Lang_Name, language);
        // The real updater's waits poll a real process.
        clock.on_sleep = [](std::uint32_t) {
            // The fake clock does not really wait. This short real pause gives the child process
            // time to run between two polls.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }

    AppContext& ctx() { return program->context(); }
    Windows& windows() { return program->windows(); }
    std::string text(Str id) { return str(ctx(), id); }

    // The first version's controls of a window at their places; a size of
    // 0 × 0 is the text's to set.
    struct Place {
        const char* name;
        QRect geometry;
    };
    static void expect_in_place(QWidget* window, const std::vector<Place>& places)
    {
        for (const Place& p : places) {
            QWidget* w = find_child(window, p.name);
            // QSize::isEmpty() is true when either side is 0 or less. So {16, 75, 0, 0} checks
            // only the position 16,75, while {35, 97, 45, 21} checks position and size.
            if (p.geometry.size().isEmpty()) {
                EXPECT_EQ(w->pos(), p.geometry.topLeft()) << p.name;
            } else {
                EXPECT_EQ(w->geometry(), p.geometry) << p.name;
            }
        }
    }

    // The order of the members matters. The echo needs the clock and the services need the fakes,
    // so those come first; destruction runs backwards, so the program goes before everything it
    // uses and the folder goes last.
    test::TempDir dir;
    test::FakeServices fake;
    test::FakeClock clock;
    test::ScriptedEcho echo{clock};
    Services services{fake.boxes, fake.urls, clock, echo, fake.http, *fake.launcher, fake.adapters};
    std::unique_ptr<Program> program;
};

// One long walk through the windows, in an order that counts: the same update window goes from a
// failed ping through Find devices to page 2 and the update, each step starting from the state the
// last one left.
TEST_P(NewTextsFit, EveryNewControlHoldsItsTextAndTheFirstVersionsControlsStayPut)
{
    TFBootTCP* update = windows().FBootTCP.get();
    const auto in_update = [update](const char* name) { return find_child(update, name); };
    const auto set_address = [&](const std::array<const char*, 4>& octets) {
        const char* fields[] = {"E_IP1", "E_IP2", "E_IP3", "E_IP4"};
        for (std::size_t i = 0; i < 4; ++i)
            find_child<QLineEdit>(update, fields[i])->setText(octets[i]);
    };
    // Near the top left corner, where a check box draws its box. The default, the centre, can fall
    // on blank space when the widget is wider than its caption, and would then toggle nothing.
    const auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5)); };
    update->show();
    // Places are relative to each control's own parent, which is why buttons at y 7 and fields at
    // y 97 belong to one page. Captions have no size here because their width follows the
    // language.
    const std::vector<Place> page_1 = {
        {"P_Title", {0, 0, 350, 69}},   {"L_IP_Address", {16, 75, 0, 0}},
        {"E_IP1", {35, 97, 45, 21}},    {"E_IP2", {91, 97, 45, 21}},
        {"E_IP3", {147, 97, 45, 21}},   {"E_IP4", {203, 97, 45, 21}},
        {"L_Ping", {16, 136, 0, 0}},    {"Btn_Ping", {35, 155, 100, 25}},
        {"LPing", {151, 163, 0, 0}},    {"Btn_Cancel", {16, 7, 110, 25}},
        {"Btn_Next", {134, 7, 110, 25}}};
    const std::vector<Place> page_2 = {
        {"L_Options", {16, 75, 0, 0}},     {"CB_Firmware", {36, 96, 0, 0}},
        {"CB_Read_Firm", {56, 119, 0, 0}}, {"CB_Conf", {36, 142, 0, 0}},
        {"CB_Read_Conf", {56, 165, 0, 0}}, {"Btn_Update", {16, 7, 200, 25}}};
    EXPECT_EQ(update->size(), QSize(350, 233));
    expect_in_place(update, page_1);

    // No answer from an address outside every adapter's subnet: the hint
    // and its link to Find devices.
    echo.reply = EchoReply{EchoReply::Kind::timeout};
    set_address({"172", "20", "30", "40"});
    click(in_update("Btn_Ping"));
    {
        SCOPED_TRACE("ping hint");
        auto* hint = find_child<QLabel>(update, "L_Ping_Hint");
        expect_label_fits(hint, str(ctx(), Str::HintNoAdapterInSubnet,
                                    {"172.20.30.0/24", "192.168.5.3/24 (eth0)", "172.20.30.250"}));
        auto* link = find_child<QLabel>(update, "LL_Find_Devices");
        expect_label_fits(link, text(Str::FindDevices));
        // bottom() is the last row inside the rectangle, so these two checks set the order from
        // top to bottom with one pixel of tolerance.
        EXPECT_GE(link->y(), hint->geometry().bottom());
        EXPECT_GE(in_update("P_Button")->y(), link->geometry().bottom());
        expect_in_place(update, page_1);
    }
    // Typing another address is enough to take the note away; no new ping is needed before the
    // window shrinks back.
    set_address({"10", "77", "1", "21"});
    EXPECT_EQ(update->size(), QSize(350, 233)) << "without a note, the window as it was";

    // Find devices, with no adapter in the configuration's subnet: it waits
    // for a choice and searches nothing. The rows show its words.
    {
        SCOPED_TRACE("Find devices");
        // Lives in this block, so it is gone before the update window is used again. It is
        // destroyed before its parent, which therefore does not delete it a second time.
        FindDevicesDialog find(ctx(), services, update, SweepSystem{});
        find.show();
        // Runs the event loop until the window is exposed, so that the geometry read below is the
        // laid out one.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&find));
        for (const char* button : {"Btn_Stop", "Btn_Rescan", "Btn_Use", "Btn_Close"})
            expect_button_fits(find_child<QPushButton>(&find, button));
        expect_label_fits(find_child<QLabel>(&find, "L_SW_Desc"), text(Str::FindDevices));
        expect_label_fits(find_child<QLabel>(&find, "L_Adapter"), text(Str::FindAdapter));
        expect_label_fits(find_child<QLabel>(&find, "L_Range"), text(Str::FindRange));
        expect_label_fits(find_child<QLabel>(&find, "L_Find_Status"), text(Str::FindChooseAdapter));
        for (const char* name : {"CB_Adapter", "E_Range", "PB_Find", "LV_Devices"})
            EXPECT_TRUE(shown_whole(find_child(&find, name))) << name;
        // Compares coordinates directly, so both controls need the same parent. right() is the
        // last column inside: controls may touch but not share a column.
        const auto beside = [&](const char* left, const char* right) {
            EXPECT_LT(find_child(&find, left)->geometry().right(),
                      find_child(&find, right)->geometry().left())
                << left << " | " << right;
        };
        beside("L_Adapter", "CB_Adapter");
        beside("CB_Adapter", "L_Range");
        beside("L_Range", "E_Range");
        beside("PB_Find", "Btn_Stop");
        beside("Btn_Rescan", "Btn_Use");
        beside("Btn_Use", "Btn_Close");

        auto* rows = find_child<QTreeWidget>(&find, "LV_Devices");
        // Nothing was searched, so the rows are put in by hand with long contents: a 15 character
        // address, two hardware addresses in one cell and the conflict word, once for each kind of
        // answer.
        for (Str answer : {Str::FindByEcho, Str::FindByArp, Str::FindThisComputer}) {
            auto* row = new QTreeWidgetItem(rows);
            row->setText(0, "255.255.255.255");
            row->setText(1, "02:00:0a:4d:00:0b 02:00:0a:4d:00:0c");
            row->setText(2, qs(text(answer)));
            row->setText(4, qs(text(Str::FindConflict)));
        }
        QApplication::processEvents();
        QHeaderView* header = rows->header();
        for (int column = 0; column < header->count(); ++column) {
            SCOPED_TRACE(ss(rows->headerItem()->text(column)));
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
            // QTreeView makes sizeHintForColumn() protected, while it is public in
            // QAbstractItemView; hence the cast.
            EXPECT_GE(rows->columnWidth(column),
                      static_cast<QAbstractItemView*>(rows)->sizeHintForColumn(column));
        }
        EXPECT_LE(header->length(), rows->viewport()->width()) << "no column runs off the list";
        find.reject();
    }

    // Page 2 with its summary.
    echo.reply = EchoReply{EchoReply::Kind::reply, 9};
    click(in_update("Btn_Ping"));
    click(in_update("Btn_Next"));
    // Everything up to the end of the update needs page 2, so the test stops here if Next did not
    // lead there.
    ASSERT_TRUE(in_update("Btn_Update")->isVisible());
    {
        SCOPED_TRACE("summary");
        auto* summary = find_child<QLabel>(update, "L_Update_Summary");
        // The label's own text is passed, so this checks only that it fits; the next check looks
        // at what it says.
        expect_label_fits(summary, ss(summary->text()));
        EXPECT_NE(summary->text().indexOf(qs(str(ctx(), Str::SummaryConfiguration, {"Plant"}))),
                  -1);
        expect_in_place(update, page_2);
    }

    // The check after an update, with Stop, while the device stays silent.
    const fs::path updater = dir / "TCP_48213_Update.exe";
    // Stands in for the updater: a script that succeeds at once. The system goes by its first line
    // and the execute permission set next, not by the .exe in its name.
    test::write_file(updater, "#!/bin/sh\nexit 0\n");
    ::chmod(updater.c_str(), 0755);
    auto* stop = find_child<QPushButton>(update, "Btn_Stop_Verify");
    QWidget* panel = in_update("P_Button");
    bool stop_seen = false;
    echo.reply = EchoReply{EchoReply::Kind::timeout};
    // Replaces the hook from SetUp, so it has to repeat the short real pause. The update runs
    // inside the click on Btn_Update below, and this hook is the one place where the test can look
    // at the window meanwhile.
    clock.on_sleep = [&](std::uint32_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Sleeps before Stop appears, and those after the checks have run once, only pause.
        if (stop_seen || !stop->isVisible())
            return;
        stop_seen = true;
        SCOPED_TRACE("the check after the update");
        expect_button_fits(stop);
        EXPECT_EQ(ss(stop->text()), text(Str::StopVerify));
        QWidget* execute = in_update("Btn_Update");
        // With a short caption Stop has a fixed place: 16 + 200 for the update button plus a gap
        // of 8 gives 224, and 224 + 110 leaves 16 of the 350 at the right. A wider caption may
        // move it, and then only the overlap checks below apply.
        if (stop->sizeHint().width() <= 110) {
            EXPECT_EQ(stop->geometry(), QRect(224, 7, 110, 25));
        }
        EXPECT_FALSE(stop->geometry().intersects(execute->geometry()));
        EXPECT_FALSE(stop->geometry().intersects(in_update("Btn_Cancel")->geometry()));
        EXPECT_EQ(panel->geometry().bottom() + 1, update->height()) << "the panel ends the window";
        auto* progress = find_child<QLabel>(update, "L_Update_Result");
        expect_label_fits(progress, ss(progress->text()));
        // The seconds keep their unit on their line.
        EXPECT_NE(progress->text().indexOf(QString::fromUtf8("60\u00A0s")), -1)
            << ss(progress->text());
        EXPECT_GE(panel->y(), progress->geometry().bottom());
        expect_in_place(update, page_2);
        // Comes last, because it ends the check, and the controls above are measured while it is
        // still running.
        click(stop);
    };
    click(in_update("Btn_Update"));
    // Without this the test would pass even if Stop never appeared and none of the checks in the
    // hook ran.
    EXPECT_TRUE(stop_seen);
    EXPECT_FALSE(stop->isVisible());
    // One row is 7 above, a button of 25 and 8 below.
    EXPECT_EQ(panel->height(), 40) << "without Stop the panel has one row";
    EXPECT_EQ(panel->geometry().bottom() + 1, update->height());
    {
        SCOPED_TRACE("verdict and report");
        auto* verdict = find_child<QLabel>(update, "L_Update_Result");
        EXPECT_NE(verdict->text().indexOf("10.77.1.21"), -1) << ss(verdict->text());
        expect_label_fits(verdict, ss(verdict->text()));
        expect_label_fits(find_child<QLabel>(update, "LL_Report"), text(Str::OpenReport));
        expect_in_place(update, page_2);
    }
    update->reject();

    // The communication settings: the findings under the groups, OK and
    // Cancel under them at their sizes.
    TFParGen* settings = windows().FParGen.get();
    settings->show();
    // Only the buttons move with the findings; the groups keep their places. Without findings the
    // top is 346: GB_Ethernet ends at 143 + 190 = 333, and the gap is 13.
    const auto buttons_at = [](int top) {
        return std::vector<Place>{{"GB_wMBus", {8, 70, 296, 58}},
                                  {"GB_Ethernet", {8, 143, 296, 190}},
                                  {"Btn_OK", {71, top, 112, 28}},
                                  {"Btn_Cancel", {192, top, 112, 28}}};
    };
    auto* findings = find_child<QLabel>(settings, "L_Net_Findings");
    ASSERT_FALSE(findings->isVisible());
    EXPECT_EQ(settings->size(), QSize(312, 387));
    expect_in_place(settings, buttons_at(346));
    find_child<QLineEdit>(settings, "E_Eth_SM2")->setText("0");
    {
        SCOPED_TRACE("network findings");
        expect_label_fits(findings, ss(findings->text()));
        EXPECT_NE(findings->text().indexOf("255.0.255.0"), -1) << ss(findings->text());
        // bottom() + 1 is the first row under the label, and 13 is the same gap as before.
        // Findings ending at row 372 put the buttons at 386 and make the window 386 + 28 + 13 =
        // 427 high.
        const int below = findings->geometry().bottom() + 1 + 13;
        expect_in_place(settings, buttons_at(below));
        EXPECT_EQ(settings->height(), below + 28 + 13);
    }
    find_child<QLineEdit>(settings, "E_Eth_SM2")->setText("255");
    EXPECT_EQ(settings->size(), QSize(312, 387));
    settings->reject();

    // The software options: a manual check that finds no server.
    TFSoftOptions* options = windows().FSoftOptions.get();
    options->show();
    // The page has to be in front first, since controls on a hidden page cannot be clicked as a
    // user would.
    find_child<QTabWidget>(options, "PC_Options")->setCurrentIndex(1);
    click(find_child(options, "CB_En_Con"));
    click(find_child(options, "CB_Update"));
    click(find_child(options, "Btn_Check_Update"));
    auto* answer = find_child<QLabel>(options, "LL_Check_Update");
    // The answer comes through the event loop, which qWaitFor keeps running for up to five
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([answer] { return !answer->isHidden(); }, 5000));
    {
        SCOPED_TRACE("no update server");
        expect_label_fits(answer, text(Str::UpdateServerUnreachable));
        // The message has to fit the window as it is; the window does not grow for it.
        EXPECT_EQ(options->size(), QSize(509, 373));
        expect_in_place(options, {{"Btn_Check_Update", {64, 74, 200, 28}},
                                  {"LL_Check_Update", {64, 116, 0, 0}},
                                  {"Btn_OK", {140, 6, 110, 28}},
                                  {"Btn_Cancel", {259, 6, 110, 28}}});
    }
    options->reject();
}

// The French name is split after \xA7 because a hex escape takes in every hex digit that follows,
// and the "a" of "ais" is one.
INSTANTIATE_TEST_SUITE_P(ShippedLanguages, NewTextsFit,
                         ::testing::Values(Language{"English", "English"},
                                           Language{"Deutsch", "Deutsch"},
                                           Language{"Fran\xC3\xA7"
                                                    "ais",
                                                    "Francais"},
                                           Language{"Espa\xC3\xB1"
                                                    "ol",
                                                    "Espanol"},
                                           Language{"Italiano", "Italiano"}),
                         [](const auto& row) { return std::string(row.param.test_name); });

} // namespace
} // namespace trellan
