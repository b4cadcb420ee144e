// The device update dialog and the Update Device step, on Qt's offscreen
// platform, in a temporary program folder. Pings go to 127.0.0.1 only.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/main_window.h"
#include "app/program.h"
#include "comm/pargen_file.h"
#include "i18n/language.h"
#include "image/bin_image.h"
#include "platform/icmp_echo.h"
#include "platform/process.h"
#include "support/fake_clock.h"
#include "support/fake_services.h"
#include "support/find_widget.h"
#include "support/loopback.h"
#include "support/netns.h"
#include "support/scripted_echo.h"
#include "support/settings_xml.h"
#include "support/temp_dir.h"
#include "update/boot_tcp_dialog.h"
#include "update/journal.h"
#include "update/updater_command.h"
#include "view/form.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;

// Counts the showings of a window without touching it.
class ShowCounter : public QObject {
public:
    int shown = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        return false;
    }
};

using test::FakeClock;
using test::ScriptedEcho;

// The real echo, for loopback only: any other address fails the test and
// is never sent.
class LoopbackOnlyEcho final : public EchoClient {
public:
    LoopbackOnlyEcho() : real_(make_icmp_echo_client()) {}
    Result<EchoReply> echo(const std::string& host, std::string_view data,
                           std::uint32_t timeout_ms) override
    {
        if (host.rfind("127.", 0) != 0) {
            ADD_FAILURE() << "an echo request to " << host << " outside loopback";
            return Error{"not loopback"};
        }
        return real_->echo(host, data, timeout_ms);
    }

private:
    std::unique_ptr<EchoClient> real_;
};

// Settings that put the device on loopback, where the check after a
// successful update may look for it.
std::string text_of_report_not_opened(const std::string& path)
{
    return fill_placeholders(default_text(Str::ReportNotOpened), std::vector<std::string>{path});
}

std::string loopback_pargen()
{
    ParGenValues v = pargen_defaults();
    v.octets = {"127", "0", "0", "1", "255", "0", "0", "0", "0", "0", "0", "0"};
    return pargen_document(v);
}

// A device at 10.77.1.21/24: in a namespace of the test's own, or behind a
// scripted echo.
std::string device_pargen()
{
    ParGenValues v = pargen_defaults();
    v.octets = {"10", "77", "1", "21", "255", "255", "255", "0", "0", "0", "0", "0"};
    return pargen_document(v);
}

class BootTcpTest : public ::testing::Test {
protected:
    Program& start(Services& with)
    {
        program = std::make_unique<Program>(with, dir.path().string());
        dialog = program->windows().FBootTCP.get();
        return *program;
    }
    Program& start() { return start(loopback_services); }

    // An open configuration named Plant, with `pargen` as its ParGen.xml
    // (none when empty).
    void configuration(const std::string& pargen = loopback_pargen())
    {
        fs::create_directories(dir / "PROJECTS" / "Plant" / "bin");
        if (!pargen.empty())
            test::write_file(dir / "PROJECTS" / "Plant" / "ParGen.xml", pargen);
        test::SettingsXml{.project = "Plant"}.write_in(dir.path());
    }
    // A stand-in for the updater: a shell script, runnable.
    static void write_updater(const fs::path& updater, const std::string& script)
    {
        test::write_file(updater, script);
        ::chmod(updater.c_str(), 0755);
    }
    fs::path bank_bin() const { return dir / "PROJECTS" / "Plant" / "bin" / "bank.bin"; }

    template <class W>
    W* find(const char* name)
    {
        return test::find_child<W>(dialog, name);
    }
    std::string text(const char* name) { return ss(find<QLabel>(name)->text()); }
    std::string field(const char* name) { return ss(find<QLineEdit>(name)->text()); }
    void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    std::array<std::string, 4> fields()
    {
        return {field("E_IP1"), field("E_IP2"), field("E_IP3"), field("E_IP4")};
    }
    void set_fields(const std::array<std::string, 4>& texts)
    {
        const char* names[] = {"E_IP1", "E_IP2", "E_IP3", "E_IP4"};
        for (std::size_t i = 0; i < 4; ++i)
            find<QLineEdit>(names[i])->setText(qs(texts[i]));
    }
    bool on_page_2() { return find<QPushButton>("Btn_Update")->isVisible(); }
    void reopen()
    {
        dialog->reject();
        dialog->show();
    }

    // The loopback echo must be possible here, or the test says why not.
    bool loopback_ping_available(std::string& why)
    {
        const Result<EchoReply> r = loopback_echo->echo("127.0.0.1", "127.0.0.1", 2000);
        if (r && r->kind == EchoReply::Kind::reply)
            return true;
        why = !r ? r.message() : "no answer from 127.0.0.1";
        return false;
    }

    test::TempDir dir;
    test::FakeServices fake;
    std::unique_ptr<EchoClient> loopback_echo = std::make_unique<LoopbackOnlyEcho>();
    Services loopback_services{fake.boxes, fake.urls,      system_clock(), *loopback_echo,
                               fake.http,  *fake.launcher, fake.adapters};
    std::unique_ptr<Program> program;
    TFBootTCP* dialog = nullptr;
};

#define REQUIRE_LOOPBACK_PING()                                                                    \
    do {                                                                                           \
        std::string why;                                                                           \
        if (!loopback_ping_available(why))                                                         \
            GTEST_SKIP() << "ICMP echo to 127.0.0.1 is not possible here: " << why;                \
    } while (0)

TEST_F(BootTcpTest, PagesShowTheirControlsWhereTheLayoutPutsThem)
{
    REQUIRE_LOOPBACK_PING();
    start().context().Last_IP = "127.0.0.1";
    dialog->show();
    EXPECT_EQ(dialog->size(), QSize(350, 233));
    EXPECT_EQ(ss(dialog->windowTitle()), "Update Firmware from Ethernet (UDP)");
    EXPECT_EQ(text("L_SW_Code"), "SW48213");
    EXPECT_EQ(text("L_SW_Desc"), "Update Firmware from Ethernet (UDP)");
    EXPECT_EQ(text("L_IP_Address"), "Insert the IP Address of  HD48213");
    EXPECT_EQ(find<QWidget>("P_Button")->geometry(), QRect(0, 193, 350, 40));

    struct Place {
        const char* name;
        int left, top;
    };
    const Place page_1[] = {{"L_IP_Address", 16, 75}, {"E_IP1", 35, 97},    {"E_IP2", 91, 97},
                            {"E_IP3", 147, 97},       {"E_IP4", 203, 97},   {"Label2", 83, 105},
                            {"Label3", 139, 105},     {"Label4", 195, 105}, {"L_Ping", 16, 136},
                            {"Btn_Ping", 35, 155},    {"LPing", 151, 163},  {"Btn_Cancel", 16, -1},
                            {"Btn_Next", 134, -1}};
    const Place page_2[] = {{"L_Options", 16, 75},     {"CB_Firmware", 36, 96},
                            {"CB_Read_Firm", 56, 119}, {"CB_Conf", 36, 142},
                            {"CB_Read_Conf", 56, 165}, {"Btn_Update", 16, -1}};
    // Buttons sit in the button panel, where only their left edge is fixed.
    auto check = [&](const Place* places, std::size_t n, bool visible, const char* page) {
        for (std::size_t i = 0; i < n; ++i) {
            auto* w = find<QWidget>(places[i].name);
            EXPECT_EQ(w->isVisible(), visible) << page << " " << places[i].name;
            EXPECT_EQ(w->x(), places[i].left) << places[i].name;
            if (places[i].top >= 0) {
                EXPECT_EQ(w->y(), places[i].top) << places[i].name;
            }
        }
    };
    check(page_1, std::size(page_1), true, "page 1");
    check(page_2, std::size(page_2), false, "page 1");
    for (const char* cb : {"CB_Firmware", "CB_Read_Firm", "CB_Conf", "CB_Read_Conf"})
        EXPECT_TRUE(find<QCheckBox>(cb)->isChecked()) << cb << " at the first showing";

    click("Btn_Ping");
    click("Btn_Next");
    check(page_1, std::size(page_1), false, "page 2");
    check(page_2, std::size(page_2), true, "page 2");
}

TEST_F(BootTcpTest, NextWithoutASuccessfulCheckInThisShowingIsRefused)
{
    REQUIRE_LOOPBACK_PING();
    start().context().Last_IP = "127.0.0.1";
    dialog->show();
    click("Btn_Next");
    EXPECT_EQ(fake.boxes.errors(), std::vector<std::string>{"Device not found in network"});
    EXPECT_FALSE(on_page_2());

    click("Btn_Ping");
    EXPECT_EQ(text("LPing"), "Device Found!");
    EXPECT_TRUE(dialog->esegui_ping());

    // Cancelled and shown again: the earlier check no longer counts.
    reopen();
    EXPECT_EQ(text("LPing"), "");
    click("Btn_Next");
    EXPECT_EQ(fake.boxes.errors().size(), 2u);
    EXPECT_EQ(fake.boxes.errors().back(), "Device not found in network");
    EXPECT_FALSE(on_page_2());
    EXPECT_EQ(program->context().Last_IP, "127.0.0.1");
}

TEST_F(BootTcpTest, NextAfterALoopbackPingStoresTheFieldsAsLastIpAndShowsPage2)
{
    REQUIRE_LOOPBACK_PING();
    Program& p = start();
    ASSERT_EQ(p.context().Last_IP, "192.168.2.205");
    dialog->show();
    set_fields({"127", "0", "0", "1"});
    click("Btn_Ping");
    EXPECT_EQ(text("LPing"), "Device Found!");
    EXPECT_EQ(find<QLabel>("LPing")->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    click("Btn_Next");
    EXPECT_TRUE(on_page_2());
    EXPECT_EQ(p.context().Last_IP, "127.0.0.1");
    EXPECT_TRUE(fake.boxes.errors().empty());
}

// The outcome of the check as the label shows it, for answers loopback cannot
// be made to give on demand.
TEST_F(BootTcpTest, PingOutcomeShowsItsTextAndColour)
{
    struct Case {
        const char* fault;
        Result<EchoReply> answer;
        const char* text;
        QColor colour;
        bool next_allowed;
    };
    const Case cases[] = {
        {"answering device not found", EchoReply{EchoReply::Kind::reply, 9}, "Device Found!",
         QColor(0, 128, 0), true},
        {"empty answers taken as found", EchoReply{EchoReply::Kind::reply, 0}, "Device Not Found!",
         QColor(255, 0, 0), false},
        {"silent device taken as found", EchoReply{EchoReply::Kind::timeout}, "Device Not Found!",
         QColor(255, 0, 0), false},
        {"echo error not reported", Error{"socket refused"}, "Error!!! Check the Ip Address",
         QColor(255, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        FakeClock clock;
        ScriptedEcho echo(clock);
        echo.reply = c.answer;
        Services services{fake.boxes, fake.urls,      clock,        echo,
                          fake.http,  *fake.launcher, fake.adapters};
        fake.boxes.shown.clear();
        start(services);
        dialog->show();
        set_fields({"10", "20", "30", "40"});

        QPushButton* ping = find<QPushButton>("Btn_Ping");
        ping->setFocus();
        // The focus stays on Ping while the check runs (a disabled button
        // would hand it to Cancel, where Enter closes the dialog), and a
        // second press meanwhile starts no check inside the running one.
        int focus_left = 0;
        std::size_t nested_first_hosts = 0;
        echo.during_request = [&] {
            focus_left += dialog->focusWidget() == ping ? 0 : 1;
            if (echo.requests() == 1) {
                QTest::mouseClick(ping, Qt::LeftButton);
                nested_first_hosts = echo.hosts.size();
            }
        };
        QTest::mouseClick(ping, Qt::LeftButton);
        EXPECT_EQ(focus_left, 0);
        EXPECT_EQ(nested_first_hosts, 1u) << "a press during the check started another";
        EXPECT_TRUE(ping->isEnabled());
        EXPECT_EQ(echo.hosts.front(), "10.20.30.40");
        EXPECT_EQ(echo.datas, echo.hosts) << "each request carries the address text";
        EXPECT_EQ(text("LPing"), c.text);
        EXPECT_EQ(find<QLabel>("LPing")->palette().color(QPalette::WindowText), c.colour);
        EXPECT_TRUE(fake.boxes.shown.empty()) << "the check itself shows no box";
        if (c.answer && c.answer->kind == EchoReply::Kind::reply && c.answer->data_bytes > 0) {
            EXPECT_EQ(echo.requests(), 2) << "two answers suffice";
        }

        click("Btn_Next");
        EXPECT_EQ(on_page_2(), c.next_allowed);
        dialog->reject();
        program.reset();
    }
}

// A device that does not answer: the hint under LPing says whether this
// computer has an adapter in the device's subnet at all, and what to change;
// an edit of the address takes it away and the window returns to its size.
TEST_F(BootTcpTest, NoAnswer_hintNamesTheAdaptersAndWhatToChange_anEditTakesItAway)
{
    configuration("<Par_Gen><Ethernet_SM1>255</Ethernet_SM1><Ethernet_SM2>255</Ethernet_SM2>"
                  "<Ethernet_SM3>0</Ethernet_SM3><Ethernet_SM4>0</Ethernet_SM4></Par_Gen>");
    FakeClock clock;
    ScriptedEcho echo(clock);
    echo.reply = EchoReply{EchoReply::Kind::timeout};
    fake.adapters.list = std::vector<AdapterAddress>{
        {"lo", {Ipv4Address(127, 0, 0, 1), Ipv4Address::mask_of_prefix(8)}, true},
        {"eth0", {Ipv4Address(10, 0, 0, 3), Ipv4Address::mask_of_prefix(8)}, false}};
    Services services{fake.boxes, fake.urls, clock, echo, fake.http, *fake.launcher, fake.adapters};
    Program& p = start(services);
    dialog->show();
    set_fields({"172", "20", "30", "40"});
    QLabel* hint = find<QLabel>("L_Ping_Hint");
    EXPECT_FALSE(hint->isVisible());

    click("Btn_Ping");
    EXPECT_EQ(text("LPing"), "Device Not Found!");
    ASSERT_TRUE(hint->isVisible());
    const std::string expected = str(p.context(), Str::HintNoAdapterInSubnet,
                                     {"172.20.0.0/16", "10.0.0.3/8 (eth0)", "172.20.255.250"});
    EXPECT_EQ(ss(hint->text()), expected);
    EXPECT_EQ(ss(hint->accessibleName()), expected);
    EXPECT_EQ(ss(hint->accessibleDescription()), default_text(Str::PingHint));
    EXPECT_GT(dialog->height(), 233);
    EXPECT_GE(find<QFrame>("P_Button")->y(), hint->geometry().bottom());

    set_fields({"10", "20", "30", "40"});
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(dialog->size(), QSize(350, 233));
    EXPECT_EQ(find<QFrame>("P_Button")->y(), 233 - 40);

    // Beside an adapter that shares the subnet, the hint sends the user to
    // the wire instead.
    click("Btn_Ping");
    EXPECT_EQ(ss(hint->text()), str(p.context(), Str::HintAdapterInSubnet, {"eth0", "10.0.0.3/8"}));

    // The notes speak of the present: a new ping takes the last result and
    // hint away while it runs, and an answer leaves no hint behind.
    std::string during_result = "unset";
    bool hint_during = true;
    echo.during_request = [&] {
        during_result = text("LPing");
        hint_during = hint->isVisible();
    };
    echo.reply = EchoReply{EchoReply::Kind::reply, 9};
    click("Btn_Ping");
    EXPECT_EQ(during_result, "");
    EXPECT_FALSE(hint_during);
    EXPECT_EQ(text("LPing"), "Device Found!");
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(dialog->size(), QSize(350, 233));
}

// Page 2 says what Execute will send and what it lacks, before it is pressed.
TEST_F(BootTcpTest, Page2SummarisesTheUpdate_missingFirmwareOnlyWhileTicked)
{
    configuration("<Par_Gen><wMBus_Mode>1</wMBus_Mode><Ethernet_IP1>10</Ethernet_IP1>"
                  "<Ethernet_IP2>20</Ethernet_IP2><Ethernet_IP3>30</Ethernet_IP3>"
                  "<Ethernet_IP4>41</Ethernet_IP4></Par_Gen>");
    FakeClock clock;
    ScriptedEcho echo(clock);
    echo.reply = EchoReply{EchoReply::Kind::reply, 9};
    Services services{fake.boxes, fake.urls, clock, echo, fake.http, *fake.launcher, fake.adapters};
    Program& p = start(services);
    dialog->show();
    set_fields({"10", "20", "30", "40"});
    click("Btn_Ping");
    click("Btn_Next");
    ASSERT_TRUE(on_page_2());

    QLabel* summary = find<QLabel>("L_Update_Summary");
    ASSERT_TRUE(summary->isVisible());
    const auto line = [&](Str id, std::initializer_list<std::string> values) {
        return str(p.context(), id, values);
    };
    const std::string firmware = join_path(p.context().Dir_Master, "sim48213.sim");
    const QString shown = summary->accessibleName();
    for (const std::string& expected :
         {line(Str::SummaryConfiguration, {"Plant"}), line(Str::SummaryDevice, {"10.20.30.40"}),
          line(Str::SummaryNoGateway, {"T", "10.20.30.41/24"}),
          line(Str::SummaryMoves, {"10.20.30.41"}), line(Str::MissingFirmware, {firmware})})
        EXPECT_TRUE(shown.contains(qs(expected))) << expected << "\n in: " << ss(shown);
    EXPECT_EQ(ss(summary->accessibleDescription()), default_text(Str::UpdateSummary));
    EXPECT_GE(find<QFrame>("P_Button")->y(), summary->geometry().bottom());

    QTest::mouseClick(find<QCheckBox>("CB_Firmware"), Qt::LeftButton);
    EXPECT_FALSE(summary->accessibleName().contains(qs(line(Str::MissingFirmware, {firmware}))));

    // Back on page 1 the window is as it was.
    reopen();
    EXPECT_FALSE(summary->isVisible());
    EXPECT_EQ(dialog->size(), QSize(350, 233));
}

// A whole address pasted into any of the four fields fills them all; what
// is not an address stays where it was pasted.
TEST_F(BootTcpTest, PastedAddressSpreadsOverTheFourFields)
{
    start();
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QLineEdit* third = find<QLineEdit>("E_IP3");
    third->setFocus();
    third->selectAll();
    QApplication::clipboard()->setText(" 10.20.30.40 ");
    third->paste();
    EXPECT_EQ(fields(), (std::array<std::string, 4>{"10", "20", "30", "40"}));
    EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("E_IP4"));

    QLineEdit* first = find<QLineEdit>("E_IP1");
    first->selectAll();
    QApplication::clipboard()->setText("1.2.3");
    first->paste();
    EXPECT_EQ(fields(), (std::array<std::string, 4>{"1.2.3", "20", "30", "40"}));

    // Line ends and tabs around a copied address are no part of it.
    const std::pair<const char*, const char*> copies[] = {
        {" 10.77.1.21\n", "21"}, {"10.77.1.22\t", "22"}, {"\r\n10.77.1.23 \r\n", "23"}};
    for (const auto& [copied, fourth] : copies) {
        SCOPED_TRACE(copied);
        QLineEdit* last = find<QLineEdit>("E_IP4");
        last->setFocus();
        last->selectAll();
        QApplication::clipboard()->setText(copied);
        last->paste();
        EXPECT_EQ(fields(), (std::array<std::string, 4>{"10", "77", "1", fourth}));
    }
}

// A full stop typed in E_IP4 is a character like any other, also when it
// and the digits after it complete an address there: only a paste spreads.
TEST_F(BootTcpTest, TypingAnAddressIntoTheLastFieldKeepsItThere)
{
    start().context().Last_IP = "";
    dialog->show();
    QLineEdit* last = find<QLineEdit>("E_IP4");
    last->setFocus();
    last->selectAll();
    QTest::keyClicks(last, "10.77.1.21");
    EXPECT_EQ(fields(), (std::array<std::string, 4>{"0", "0", "0", "10.77.1.21"}));
    last->setText("10.77.1");
    last->end(false);
    QTest::keyClicks(last, ".2");
    EXPECT_EQ(fields(), (std::array<std::string, 4>{"0", "0", "0", "10.77.1.2"}));
}

TEST_F(BootTcpTest, LastIpPrefillsTheFieldsOnlyWhenItReadsBack)
{
    start().context().Last_IP = "1.2.3";
    dialog->show();
    EXPECT_EQ(fields(), (std::array<std::string, 4>{"0", "0", "0", "0"})) << "first showing";

    struct Case {
        const char* last_ip;
        std::array<std::string, 4> shown;
    };
    // Applied in order: a rejected address leaves the previous row's fields.
    const Case cases[] = {
        {"192.168.2.205", {"192", "168", "2", "205"}},
        {" 10 . 0 . 0 . 1 ", {"10", "0", "0", "1"}},
        {"1.2.3.4.5", {"10", "0", "0", "1"}},
        {"256.1.1.1", {"10", "0", "0", "1"}},
        {"a.b.c.d", {"10", "0", "0", "1"}},
        {"", {"10", "0", "0", "1"}},
        {"010.1.2.$FF", {"010", "1", "2", "$FF"}},
    };
    for (const Case& c : cases) {
        program->context().Last_IP = c.last_ip;
        reopen();
        EXPECT_EQ(fields(), c.shown) << "Last_IP \"" << c.last_ip << "\"";
    }
}

TEST_F(BootTcpTest, DotMovesToTheNextOctetExceptInTheLast)
{
    start().context().Last_IP = "";
    dialog->show();
    // Keys go wherever the dialog's focus is, as typing would.
    for (char ch : std::string("192.168.1.5.7"))
        QTest::keyClick(dialog->focusWidget(), ch);
    EXPECT_EQ(fields(), (std::array<std::string, 4>{"192", "168", "1", "5.7"}));
    EXPECT_EQ(dialog->focusWidget(), find<QLineEdit>("E_IP4"));
}

TEST_F(BootTcpTest, SetLangTakesEachControlsOwnEntry)
{
    Program& p = start();
    for (int i = 57; i <= 68; ++i)
        p.context().Lang_Strings[static_cast<std::size_t>(i)] = "S" + std::to_string(i);
    dialog->Set_Lang();
    EXPECT_EQ(ss(dialog->windowTitle()), "S57");
    struct Case {
        const char* name;
        const char* text;
    };
    for (const Case& c :
         {Case{"L_SW_Desc", "S57"}, Case{"L_Ping", "S59"}, Case{"L_Options", "S63"}})
        EXPECT_EQ(text(c.name), c.text) << c.name;
    for (const Case& c :
         {Case{"Btn_Ping", "S60"}, Case{"Btn_Cancel", "S61"}, Case{"Btn_Next", "S62"},
          Case{"CB_Firmware", "S64"}, Case{"CB_Read_Firm", "S65"}, Case{"CB_Conf", "S66"},
          Case{"CB_Read_Conf", "S67"}, Case{"Btn_Update", "S68"}})
        EXPECT_EQ(ss(find<QAbstractButton>(c.name)->text()), c.text) << c.name;
}

TEST_F(BootTcpTest, ExecuteRunsTheUpdaterWithTheAddressOptionsAndFiles)
{
    REQUIRE_LOOPBACK_PING();
    configuration();
    const fs::path updater = dir / "TCP_48213_Update.exe";
    const fs::path args_file = dir / "updater-args.txt";
    write_updater(updater, "#!/bin/sh\n"
                           ": > \"" +
                               args_file.string() +
                               "\"\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" +
                               args_file.string() + "\"; done\n");

    Program& p = start();
    p.context().Last_IP = "127.0.0.1";
    dialog->show();
    click("Btn_Ping");
    click("Btn_Next");
    ASSERT_TRUE(on_page_2());

    const std::string firmware = (dir / "MASTER" / "sim48213.sim").string();
    const std::string image = bank_bin().string();
    auto run = [&] {
        fs::remove(args_file);
        click("Btn_Update");
        return test::read_file(args_file);
    };
    EXPECT_EQ(run(), "127.0.0.1\n2007\nFW\nFR\nPW\nPR\n" + firmware + "\n" + image + "\n");

    for (const char* cb : {"CB_Firmware", "CB_Read_Firm", "CB_Read_Conf"})
        QTest::mouseClick(find<QCheckBox>(cb), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(run(), "127.0.0.1\n2007\nNO\nNO\nPW\nNO\n" + firmware + "\n" + image + "\n");
    EXPECT_TRUE(on_page_2()) << "the dialog stays for another run";
    EXPECT_TRUE(fake.boxes.shown.empty());

    // The choice is still there at the next showing.
    reopen();
    EXPECT_FALSE(find<QCheckBox>("CB_Firmware")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("CB_Read_Firm")->isChecked());
    EXPECT_TRUE(find<QCheckBox>("CB_Conf")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("CB_Read_Conf")->isChecked());
}

// A program folder deeper than the updater can take: Execute says so, with
// the path.
TEST_F(BootTcpTest, PathLongerThanTheUpdaterTakes_isReportedWithThePath)
{
    REQUIRE_LOOPBACK_PING();
    configuration();
    Program& p = start();
    p.context().Last_IP = "127.0.0.1";
    dialog->show();
    click("Btn_Ping");
    click("Btn_Next");
    ASSERT_TRUE(on_page_2());

    const std::string deep = (dir / std::string(program_path_limit(), 'd')).string();
    p.context().Dir_App = deep;
    click("Btn_Update");
    ASSERT_EQ(fake.boxes.errors().size(), 1u);
    EXPECT_EQ(fake.boxes.errors()[0],
              default_text(Str::UpdaterPathTooLong) + "\n" + updater_program_path(deep));
    EXPECT_TRUE(on_page_2());
}

// Services with an echo that always finds the device, on the real clock.
struct FindingServices {
    explicit FindingServices(test::FakeServices& fake, std::uint32_t launch_timeout_ms = 10000)
        : launcher(make_process_launcher(launch_timeout_ms)), services{fake.boxes,     fake.urls,
                                                                       system_clock(), echo,
                                                                       fake.http,      *launcher,
                                                                       fake.adapters}
    {
        echo.reply = EchoReply{EchoReply::Kind::reply, 9};
    }
    ~FindingServices()
    {
        EXPECT_EQ(echo.datas, echo.hosts) << "each request carries the address text";
    }
    ScriptedEcho echo;
    std::unique_ptr<ProgramLauncher> launcher;
    Services services;
};

TEST_F(BootTcpTest, AnEditOfTheAddressAfterOrDuringACheckUndoesIt)
{
    FindingServices with(fake);
    start(with.services).context().Last_IP = "127.0.0.1";
    dialog->show();

    click("Btn_Ping");
    ASSERT_EQ(text("LPing"), "Device Found!");
    find<QLineEdit>("E_IP4")->setText("2");
    EXPECT_EQ(text("LPing"), "") << "the result no longer describes the fields";
    EXPECT_FALSE(dialog->esegui_ping());
    click("Btn_Next");
    EXPECT_EQ(fake.boxes.errors(), std::vector<std::string>{"Device not found in network"});
    EXPECT_FALSE(on_page_2());

    // Typed while the check waits for answers: its result is dropped.
    const int asked_before = with.echo.requests();
    with.echo.during_request = [&] {
        if (with.echo.requests() == asked_before + 1)
            QTest::keyClicks(find<QLineEdit>("E_IP3"), "1");
    };
    click("Btn_Ping");
    EXPECT_EQ(with.echo.hosts.back(), "127.0.0.2");
    EXPECT_EQ(field("E_IP3"), "01");
    EXPECT_EQ(text("LPing"), "");
    click("Btn_Next");
    EXPECT_FALSE(on_page_2());
    EXPECT_EQ(program->context().Last_IP, "127.0.0.1") << "nothing stored";
}

// The address checked, remembered and updated is the one the four numbers
// give, in dotted decimal; a field that is no number fails without a request.
TEST_F(BootTcpTest, TheAddressIsTheFourConvertedOctets)
{
    configuration();
    const fs::path updater = dir / "TCP_48213_Update.exe";
    const fs::path args_file = dir / "updater-args.txt";
    write_updater(updater, "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" + args_file.string() + "\"\n");

    struct Case {
        const char* fault;
        std::array<std::string, 4> fields;
        const char* address; // empty: refused before any request
    };
    const Case cases[] = {
        {"leadingZerosReadAsOctal", {"192", "168", "001", "010"}, "192.168.1.10"},
        {"hexadecimalPassedAsTyped", {"$7F", "0", "0x0", "01"}, "127.0.0.1"},
        {"blankBeforeANumberPassedOn", {" 10", "0", "0", "1"}, "10.0.0.1"},
        {"letterSentToTheResolver", {"127", "0", "0", "O"}, ""},
        {"nameSentToTheResolver", {"localhost", "0", "0", "1"}, ""},
        {"emptyFieldPassedOn", {"127", "", "0", "1"}, ""},
        {"octetAbove255PassedOn", {"127", "0", "0", "300"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        FindingServices with(fake);
        fake.boxes.shown.clear();
        start(with.services).context().Last_IP = "";
        dialog->show();
        set_fields(c.fields);
        click("Btn_Ping");
        if (*c.address == '\0') {
            EXPECT_EQ(with.echo.requests(), 0) << "nothing may be sent or looked up";
            EXPECT_EQ(text("LPing"), "Error!!! Check the Ip Address");
            EXPECT_FALSE(dialog->esegui_ping());
        } else {
            ASSERT_FALSE(with.echo.hosts.empty());
            EXPECT_EQ(with.echo.hosts.front(), c.address);
            click("Btn_Next");
            ASSERT_TRUE(on_page_2());
            EXPECT_EQ(program->context().Last_IP, c.address);
            fs::remove(args_file);
            click("Btn_Update");
            EXPECT_EQ(test::read_file(args_file), std::string(c.address) + "\n");
        }
        dialog->reject();
        program.reset();
    }
}

// While an updater runs, the program repaints and shows it is busy but takes
// no input, and never starts a second updater beside the first.
TEST_F(BootTcpTest, OneUpdaterAtATime_inputDuringTheWaitIsDropped)
{
    configuration();
    const fs::path updater = dir / "TCP_48213_Update.exe";
    const fs::path starts = dir / "starts";
    const fs::path slow = dir / "slow";
    // Runs past the wait's time-out while `slow` exists.
    write_updater(updater, "#!/bin/sh\necho started >> \"" + starts.string() + "\"\nif [ -e \"" +
                               slow.string() + "\" ]; then sleep 2; fi\nexit 0\n");
    test::write_file(slow, "");
    auto started = [&] { return test::read_file(starts).size() / 8; };

    FindingServices with(fake, 500);
    start(with.services).context().Last_IP = "127.0.0.1";
    dialog->show();
    click("Btn_Ping");
    click("Btn_Next");
    ASSERT_TRUE(on_page_2());

    bool returned = false;
    bool timer_during_wait = false;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QTimer::singleShot(100, dialog, [&] {
        timer_during_wait = !returned;
        if (const QCursor* c = QApplication::overrideCursor())
            cursor = c->shape();
        // A second click on Execute, and the close box.
        click("Btn_Update");
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        QApplication::instance()->notify(dialog, &close);
    });
    click("Btn_Update");
    returned = true;
    QTest::qWait(200); // anything left queued would act now
    EXPECT_TRUE(timer_during_wait) << "the window handled no events during the wait";
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor goes with the wait";
    EXPECT_EQ(started(), 1u) << "the click during the wait started another updater";
    EXPECT_TRUE(dialog->isVisible()) << "the close box during the wait acted afterwards";

    // The wait has given up, but the first updater is still writing.
    click("Btn_Update");
    EXPECT_EQ(started(), 1u) << "a second updater beside the first";

    fs::remove(slow);
    for (int i = 0; i < 400 && last_started_program_running(); ++i)
        QTest::qWait(10);
    click("Btn_Update");
    EXPECT_EQ(started(), 2u) << "once the first has ended, Execute runs again";
}

// What the updater did is kept for the window to show, and what it wrote
// is in the configuration's folder, the last run only.
TEST_F(BootTcpTest, ExecuteKeepsTheOutcomeAndTheUpdatersOutput)
{
    configuration();
    const fs::path updater = dir / "TCP_48213_Update.exe";
    const fs::path log = dir / "PROJECTS" / "Plant" / "updater.log";
    FindingServices with(fake);
    start(with.services).context().Last_IP = "127.0.0.1";
    EXPECT_FALSE(program->main_window().last_launch().has_value());
    dialog->show();
    click("Btn_Ping");
    click("Btn_Next");
    ASSERT_TRUE(on_page_2());

    click("Btn_Update");
    ASSERT_TRUE(program->main_window().last_launch().has_value());
    EXPECT_EQ(program->main_window().last_launch()->kind, LaunchOutcome::Kind::not_started);
    EXPECT_FALSE(program->main_window().last_launch()->reason.empty());

    for (const char* word : {"first", "second"}) {
        write_updater(updater,
                      std::string("#!/bin/sh\necho ") + word + "\necho to-stderr >&2\nexit 3\n");
        click("Btn_Update");
        const std::optional<LaunchOutcome>& outcome = program->main_window().last_launch();
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->kind, LaunchOutcome::Kind::ended);
        EXPECT_EQ(outcome->exit_code, 3);
        EXPECT_EQ(test::read_file(log), std::string(word) + "\nto-stderr\n");
    }
    EXPECT_TRUE(fake.boxes.shown.empty()) << "nothing new is shown yet";
}

// Execute ends with a verdict a technician can act on, in words and colour,
// a journal row and a report to hand over.
TEST_F(BootTcpTest, ExecuteEndsWithAVerdictAJournalRowAndAReport)
{
    test::NamespaceNetwork network;
    std::string why;
    if (!network.enter(why) || !network.add_device("10.77.1.21/24", "10.77.1.1/24", why))
        GTEST_SKIP() << "no network namespace for a device: " << why;
    configuration(device_pargen());
    const fs::path updater = dir / "TCP_48213_Update.exe";
    const fs::path folder = dir / "PROJECTS" / "Plant";
    // The real echo: this process sees no network but the test's own.
    const std::unique_ptr<EchoClient> echo = make_icmp_echo_client();
    Services services{fake.boxes, fake.urls,      system_clock(), *echo,
                      fake.http,  *fake.launcher, fake.adapters};
    Program& p = start(services);
    p.context().Last_IP = "10.77.1.21";
    dialog->show();
    click("Btn_Ping");
    click("Btn_Next");
    ASSERT_TRUE(on_page_2());
    const QSize before = dialog->size();
    auto* result = find<QLabel>("L_Update_Result");
    auto* link = find<QLabel>("LL_Report");
    EXPECT_FALSE(result->isVisible());
    EXPECT_FALSE(link->isVisible());

    write_updater(updater, "#!/bin/sh\nexit 0\n");
    click("Btn_Update");
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(ss(result->text()),
              "The updater ended with exit code 0 (success).\n"
              "Commissioned: the device answers at 10.77.1.21 (0\u00A0s after the updater ended).");
    EXPECT_EQ(ss(result->accessibleDescription()), "Outcome of the update");
    EXPECT_EQ(result->accessibleName(), result->text());
    EXPECT_EQ(result->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_GT(dialog->height(), before.height()) << "the verdict has room of its own";
    EXPECT_GE(find<QWidget>("P_Button")->y(), result->geometry().bottom());
    EXPECT_FALSE(find<QPushButton>("Btn_Stop_Verify")->isVisible());

    const auto journal = read_journal(folder.string());
    ASSERT_TRUE(journal);
    ASSERT_EQ(journal->records.size(), 1u);
    EXPECT_EQ(journal->records[0].device, "10.77.1.21");
    EXPECT_EQ(journal->records[0].verification, "answered");
    EXPECT_NE(test::read_file(folder / "report.html").find("Plant"), std::string::npos);
    ASSERT_TRUE(link->isVisible());
    emit link->linkActivated(link->text());
    ASSERT_EQ(fake.urls.opened.size(), 1u);
    EXPECT_EQ(fake.urls.opened[0],
              ss(QUrl::fromLocalFile(qs((folder / "report.html").string())).toString()));
    EXPECT_EQ(ss(link->toolTip()), (folder / "report.html").string());
    EXPECT_TRUE(fake.boxes.errors().empty());
    // No browser takes it: the message says where the report is.
    fake.urls.browser = false;
    emit link->linkActivated(link->text());
    ASSERT_EQ(fake.boxes.errors().size(), 1u);
    EXPECT_EQ(fake.boxes.errors()[0], text_of_report_not_opened((folder / "report.html").string()));

    write_updater(updater, "#!/bin/sh\nexit 4\n");
    click("Btn_Update");
    EXPECT_EQ(ss(result->text()), "The update failed: the updater ended with exit code 4.");
    EXPECT_EQ(result->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(read_journal(folder.string())->records.size(), 2u);

    // Back on page 1 the verdict goes, and the page has its own size again.
    reopen();
    EXPECT_FALSE(result->isVisibleTo(dialog));
    EXPECT_EQ(dialog->size(), QSize(350, 233));
}

// The check after an update waits for a device that restarts, stays
// responsive, and Stop ends it with a verdict that says so.
TEST_F(BootTcpTest, TheCheckAfterAnUpdateShowsItsTimeAndStopEndsIt)
{
    configuration(device_pargen());
    write_updater(dir / "TCP_48213_Update.exe", "#!/bin/sh\nexit 0\n");
    FindingServices with(fake);
    start(with.services).context().Last_IP = "10.77.1.21";
    dialog->show();
    click("Btn_Ping");
    click("Btn_Next");
    ASSERT_TRUE(on_page_2());

    // From now on the device is silent, as one restarting.
    with.echo.reply = EchoReply{EchoReply::Kind::timeout, 0};
    std::string progress;
    bool stop_shown = false;
    QTimer::singleShot(1500, dialog, [&] {
        progress = text("L_Update_Result");
        stop_shown = find<QPushButton>("Btn_Stop_Verify")->isVisible();
        click("Btn_Stop_Verify");
    });
    const auto t0 = std::chrono::steady_clock::now();
    click("Btn_Update");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_TRUE(stop_shown);
    EXPECT_EQ(progress.rfind("Waiting for the device to answer at 10.77.1.21: ", 0), 0u)
        << progress;
    EXPECT_NE(progress.find("\u00A0s of 60\u00A0s"), std::string::npos) << progress;
    EXPECT_EQ(text("L_Update_Result")
                  .rfind("The updater ended with exit code 0 (success).\n"
                         "The check of the device at 10.77.1.21 was stopped "
                         "after ",
                         0),
              0u)
        << text("L_Update_Result");
    EXPECT_FALSE(find<QPushButton>("Btn_Stop_Verify")->isVisible());
    EXPECT_TRUE(find<QPushButton>("Btn_Update")->isEnabled());
    const auto journal = read_journal((dir / "PROJECTS" / "Plant").string());
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->records.back().verification, "stopped");

    // Escape (or the close box) during the check stops it and leaves the
    // verdict to be read; the next Escape closes the dialog.
    QTimer::singleShot(1500, dialog, [&] {
        QTest::keyClick(find<QPushButton>("Btn_Stop_Verify"), Qt::Key_Escape);
    });
    click("Btn_Update");
    EXPECT_TRUE(dialog->isVisible()) << "the verdict was never seen";
    EXPECT_NE(text("L_Update_Result").find("was stopped"), std::string::npos)
        << text("L_Update_Result");
    QTimer::singleShot(1500, dialog, [&] { dialog->close(); });
    click("Btn_Update");
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(find<QPushButton>("Btn_Update"), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}

// What a screen reader hears of a note: each is a notification named by its
// text, heard when it shows; a note already showing is shown anew when its
// text changes, and progress lines are heard once every ten seconds, not
// once a second.
TEST_F(BootTcpTest, NotesAreNotifications_progressHeardEveryTenSeconds_theVerdictAlways)
{
    configuration(device_pargen());
    // An updater that takes a few seconds of the fake clock: real time runs
    // twenty times slower than it.
    write_updater(dir / "TCP_48213_Update.exe", "#!/bin/sh\nsleep 0.2\nexit 0\n");
    FakeClock clock;
    clock.on_sleep = [](std::uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::microseconds(50) * ms);
    };
    ScriptedEcho echo(clock);
    echo.reply = EchoReply{EchoReply::Kind::reply, 9};
    const std::unique_ptr<ProgramLauncher> launcher = make_process_launcher(10000);
    Services services{fake.boxes, fake.urls, clock, echo, fake.http, *launcher, fake.adapters};
    Program& p = start(services);
    p.context().Last_IP = "10.77.1.21";
    p.context().Verify_Seconds = 25;
    dialog->show();
    click("Btn_Ping");
    click("Btn_Next");
    ASSERT_TRUE(on_page_2());
    QLabel* result = find<QLabel>("L_Update_Result");

    // Each showing of a note is what the accessibility bridge turns into the
    // event a screen reader speaks (an AT-SPI test hears it for real).
    std::vector<std::pair<QObject*, QString>> heard;
    class Listener : public QObject {
    public:
        explicit Listener(std::vector<std::pair<QObject*, QString>>& heard) : heard_(heard) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(watched);
                    a && a->role() == QAccessible::Notification)
                    heard_.emplace_back(watched, a->text(QAccessible::Name));
            return false;
        }

    private:
        std::vector<std::pair<QObject*, QString>>& heard_;
    } listener(heard);
    for (const char* name : {"L_Update_Result", "L_Update_Summary", "LL_Report"})
        find<QWidget>(name)->installEventFilter(&listener);

    // Every text the outcome's place takes, as the waits go by.
    std::vector<QString> lines_seen;
    clock.on_sleep = [&](std::uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::microseconds(50) * ms);
        if (result->isVisible() && (lines_seen.empty() || lines_seen.back() != result->text()))
            lines_seen.push_back(result->text());
    };

    // The device is silent after the update, for the whole 25 s.
    echo.reply = EchoReply{EchoReply::Kind::timeout, 0};
    click("Btn_Update");

    // While the updater runs, the outcome's place says so, second by second;
    // its first line is heard as it shows.
    const auto plain = [](QString text) { return text.replace(QChar(0x00A0), ' '); };
    const QRegularExpression running("^Updater running: (\\d+) s of 150 s$");
    std::vector<int> running_seconds;
    for (const QString& line : lines_seen)
        if (const auto m = running.match(plain(line)); m.hasMatch())
            running_seconds.push_back(m.captured(1).toInt());
    ASSERT_GE(running_seconds.size(), 3u) << "no line while the updater ran";
    for (std::size_t i = 0; i < running_seconds.size(); ++i)
        EXPECT_EQ(running_seconds[i], static_cast<int>(i)) << "not a line a second";
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().first, result);
    EXPECT_TRUE(running.match(plain(heard.front().second)).hasMatch()) << ss(heard.front().second);

    std::vector<int> waiting_seconds;
    const QRegularExpression waiting(
        "^Waiting for the device to answer at [0-9.]+: (\\d+) s of 25 s$");
    for (const auto& [object, name] : heard)
        if (const auto m = waiting.match(plain(name)); object == result && m.hasMatch())
            waiting_seconds.push_back(m.captured(1).toInt());
    ASSERT_GE(waiting_seconds.size(), 3u) << "the check's progress was not heard";
    EXPECT_LE(waiting_seconds.size(), 4u) << "progress heard more often than every 10 s";
    for (std::size_t i = 1; i < waiting_seconds.size(); ++i)
        EXPECT_GE(waiting_seconds[i] - waiting_seconds[i - 1], 10);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().first, result) << "the verdict was not heard last";
    EXPECT_EQ(heard.back().second, result->text());
    QAccessibleInterface* note = QAccessible::queryAccessibleInterface(result);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->role(), QAccessible::Notification);
    EXPECT_EQ(note->text(QAccessible::Name), result->text());
    EXPECT_EQ(ss(note->text(QAccessible::Description)), default_text(Str::UpdateResult));

    // The same text again is no news: nothing is shown anew.
    heard.clear();
    QAccessibleInterface* summary_note =
        QAccessible::queryAccessibleInterface(find<QLabel>("L_Update_Summary"));
    ASSERT_NE(summary_note, nullptr);
    EXPECT_EQ(summary_note->role(), QAccessible::Notification);
    dialog->Set_Lang();
    EXPECT_TRUE(heard.empty()) << ss(heard.front().second);
}

// The summary speaks of the present: what Execute put in place is no longer
// missing afterwards, and what was removed meanwhile is missing again when
// the window is back in use. A missing item stands out by a sign and its
// colour, as well as by its words.
TEST_F(BootTcpTest, SummaryFollowsTheFiles_missingItemsMarkedBySignAndColour)
{
    configuration(device_pargen());
    const fs::path updater = dir / "TCP_48213_Update.exe";
    FindingServices with(fake);
    Program& p = start(with.services);
    p.context().Last_IP = "10.77.1.21";
    dialog->show();
    click("Btn_Ping");
    click("Btn_Next");
    ASSERT_TRUE(on_page_2());
    QLabel* summary = find<QLabel>("L_Update_Summary");
    const QString missing = qs(str(p.context(), Str::MissingUpdater, {updater.string()}));
    const auto marked = [&] {
        return summary->text().contains("warning.png") &&
               summary->text().contains(QColor(255, 0, 0).name());
    };
    ASSERT_TRUE(summary->accessibleName().contains(missing));
    EXPECT_TRUE(marked()) << ss(summary->text());

    // The updater is put in place, here by the updater itself being run.
    write_updater(updater, "#!/bin/sh\nexit 0\n");
    click("Btn_Update");
    EXPECT_FALSE(summary->accessibleName().contains(missing)) << ss(summary->accessibleName());
    const QString image_line = qs(str(p.context(), Str::MissingImage, {bank_bin().string()}));
    if (!summary->accessibleName().contains(image_line)) {
        EXPECT_FALSE(marked()) << ss(summary->text());
    }

    // Deleted while the technician was elsewhere: back in the window, it is
    // missing again.
    fs::remove(updater);
    QEvent activation(QEvent::ActivationChange);
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    QApplication::sendEvent(dialog, &activation);
    EXPECT_TRUE(summary->accessibleName().contains(missing)) << ss(summary->accessibleName());
    EXPECT_TRUE(marked());
}

// An update of the configuration running in the console program: the
// window's Execute starts nothing and says who holds the configuration.
TEST_F(BootTcpTest, ExecuteDuringAConsoleUpdate_isRefusedWithTheHolder)
{
    REQUIRE_LOOPBACK_PING();
    configuration();
    const fs::path starts = dir / "starts.txt";
    write_updater(dir / "TCP_48213_Update.exe",
                  "#!/bin/sh\necho started >> '" + starts.string() + "'\nsleep 3\n");
    Program& p = start();
    p.context().Last_IP = "127.0.0.1";
    dialog->show();
    click("Btn_Ping");
    click("Btn_Next");
    ASSERT_TRUE(on_page_2());

    const pid_t console = ::fork();
    if (console == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(TRELLAN_CLI_EXE, TRELLAN_CLI_EXE, "--dir", dir.path().c_str(), "update", "Plant",
                "--device", "127.0.0.1", "--verify-seconds", "1", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 500 && !fs::exists(starts); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(starts)) << "the console update did not start its updater";

    click("Btn_Update");
    ASSERT_EQ(fake.boxes.errors().size(), 1u);
    const std::string message = fake.boxes.errors()[0];
    EXPECT_NE(message.find(default_text(Str::LockHolderConsole)), std::string::npos) << message;
    EXPECT_NE(message.find(std::to_string(console)), std::string::npos) << message;
    int status = 0;
    ::waitpid(console, &status, 0);
    EXPECT_EQ(test::read_file(starts), "started\n") << "the window started no updater";
    const auto journal = read_journal((dir / "PROJECTS" / "Plant").string());
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->records.size(), 1u) << "the console's record alone";
}

// Ends the test program with `what` when it is not destroyed in time: for
// faults that hang the window thread rather than fail.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, const char* what)
        : thread_([this, limit, what] {
              const auto end = std::chrono::steady_clock::now() + limit;
              while (!done_ && std::chrono::steady_clock::now() < end)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (!done_) {
                  std::fprintf(stderr, "%s\n", what);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        done_ = true;
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::atomic<bool> done_ = false;
    std::thread thread_;
};

// A log-out, `kill` or Ctrl+C while the updater is waited for: the wait ends
// at once, the updater is left running, the settings are written and every
// window closes, so the program can end.
TEST_F(BootTcpTest, ARequestToEndDuringTheUpdaterWait_endsTheWaitAndClosesWithSettings)
{
    configuration();
    const fs::path updater = dir / "TCP_48213_Update.exe";
    const fs::path pid_file = dir / "updater.pid";
    write_updater(updater, "#!/bin/sh\necho $$ > \"" + pid_file.string() + "\"\nexec sleep 60\n");
    using clock = std::chrono::steady_clock;
    // The fault this catches leaves the window thread spinning in a modal
    // loop that never ends: fail then instead of hanging.
    const Watchdog watchdog(std::chrono::seconds(30),
                            "the program never ended after a request to end during the "
                            "updater wait");

    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        fs::remove(pid_file);
        FindingServices with(fake, 120000);
        start(with.services).context().Last_IP = "127.0.0.1";
        const auto watch = close_on_termination_requests(*program);
        ASSERT_NE(watch, nullptr);
        fs::remove(dir / "Trellan.xml");
        program->main_window().show();

        clock::time_point signalled{};
        bool executed = false;
        QTimer::singleShot(0, dialog, [&] {
            click("Btn_Ping");
            click("Btn_Next");
            ASSERT_TRUE(on_page_2());
            // Sent from inside the wait, once the updater is running.
            QTimer::singleShot(300, dialog, [&] {
                signalled = clock::now();
                ::kill(::getpid(), sig);
            });
            // Should the request be lost, the test still ends.
            QTimer::singleShot(8000, dialog, [&] { dialog->reject(); });
            click("Btn_Update");
            executed = true;
        });
        QTest::mouseClick(test::find_child<QPushButton>(program->main_window(), "Btn_CreateBin"),
                          Qt::LeftButton);
        const auto took = clock::now() - signalled;

        ASSERT_TRUE(executed);
        EXPECT_LT(took, std::chrono::milliseconds(2000)) << "the wait went on after the request";
        const std::optional<LaunchOutcome>& outcome = program->main_window().last_launch();
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->kind, LaunchOutcome::Kind::still_running);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(program->main_window().isVisible()) << "the program would not end";
        const std::string saved = test::read_file(dir / "Trellan.xml");
        EXPECT_NE(saved.find("<ipaddress>127.0.0.1</ipaddress>"), std::string::npos) << saved;

        const std::string pid_text = test::read_file(pid_file);
        ASSERT_FALSE(pid_text.empty());
        const pid_t pid = static_cast<pid_t>(std::stoi(pid_text));
        EXPECT_EQ(::kill(pid, SIGKILL), 0) << "the updater was not left running";
        for (int i = 0; i < 200 && last_started_program_running(); ++i)
            QTest::qWait(10);
        program.reset();
    }
}

// The Update Device step of the main window, from its button.
class UpdateDeviceTest : public BootTcpTest {
protected:
    void press_update_device(std::function<void()> while_shown = {})
    {
        dialog->installEventFilter(&dialog_shown);
        // Runs inside the dialog's modal loop if the dialog opens at all;
        // tied to the dialog so it cannot fire into a later test.
        QTimer::singleShot(0, dialog, [this, while_shown] {
            if (!dialog->isVisible())
                return;
            if (while_shown)
                while_shown();
            dialog->reject();
        });
        QTest::mouseClick(test::find_child<QPushButton>(program->main_window(), "Btn_CreateBin"),
                          Qt::LeftButton);
        dialog->removeEventFilter(&dialog_shown);
    }

    // Presses Update Device and returns when its handler does.
    void press_update_device_raw()
    {
        QTest::mouseClick(test::find_child<QPushButton>(program->main_window(), "Btn_CreateBin"),
                          Qt::LeftButton);
    }

    ShowCounter dialog_shown;
};

TEST_F(UpdateDeviceTest, WritesTheImageFromTheConfigurationThenOpensTheDialog)
{
    ParGenValues values = pargen_defaults();
    const std::array<std::string, octets_per_address> ip = {"10", "1", "2", "3"};
    std::copy(ip.begin(), ip.end(), values.octets.begin() + ip_offset);
    configuration(pargen_document(values));
    start();
    std::string image_while_shown;
    press_update_device([&] { image_while_shown = test::read_file(bank_bin()); });
    EXPECT_EQ(dialog_shown.shown, 1);
    ASSERT_EQ(image_while_shown.size(), 2048u) << "written before the dialog opens";
    EXPECT_EQ(image_while_shown.substr(40, 4), std::string("\x0a\x01\x02\x03", 4))
        << "the address comes from this configuration's ParGen.xml";
    EXPECT_TRUE(fake.boxes.shown.empty());
}

TEST_F(UpdateDeviceTest, UnparsableParGenShowsTheParserErrorOnceAndKeepsTheOldImage)
{
    configuration("<Par_Gen><wMBus_Mode>0</wMBus_Mode>");
    test::write_file(bank_bin(), "old image");
    BinImageBuilder reference;
    const Status parse = reference.Create_Bin((dir / "PROJECTS" / "Plant" / "ParGen.xml").string());
    ASSERT_FALSE(parse.ok());

    start();
    press_update_device();
    EXPECT_EQ(fake.boxes.errors(), std::vector<std::string>{parse.message()});
    EXPECT_EQ(test::read_file(bank_bin()), "old image");
    EXPECT_EQ(dialog_shown.shown, 0);
}

TEST_F(UpdateDeviceTest, BinThatIsAFileIsReportedAndNoDialogOpens)
{
    configuration();
    fs::remove(dir / "PROJECTS" / "Plant" / "bin");
    test::write_file(dir / "PROJECTS" / "Plant" / "bin", "not a folder");
    start();
    press_update_device();
    ASSERT_EQ(fake.boxes.errors().size(), 1u);
    EXPECT_NE(fake.boxes.errors()[0].find("bank.bin"), std::string::npos) << fake.boxes.errors()[0];
    EXPECT_EQ(dialog_shown.shown, 0);
    EXPECT_EQ(test::read_file(dir / "PROJECTS" / "Plant" / "bin"), "not a folder");
}

// A bin that is a link would have the image replace a bank.bin wherever the
// link leads. Here it leads out of the program folder, to a decoy.
TEST_F(UpdateDeviceTest, BinThatIsALinkIsReportedAndNothingIsWrittenThrough)
{
    configuration();
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directory(elsewhere);
    test::write_file(elsewhere / "bank.bin", "decoy");
    const fs::path bin = dir / "PROJECTS" / "Plant" / "bin";
    fs::remove(bin);
    fs::create_directory_symlink(elsewhere, bin);
    start();
    press_update_device();
    ASSERT_EQ(fake.boxes.errors().size(), 1u);
    EXPECT_NE(fake.boxes.errors()[0].find("is a link"), std::string::npos)
        << fake.boxes.errors()[0];
    EXPECT_EQ(dialog_shown.shown, 0);
    EXPECT_EQ(test::read_file(elsewhere / "bank.bin"), "decoy");
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_symlink(bin));
}

TEST_F(UpdateDeviceTest, WriteThatFailsPartWayKeepsTheOldImageAndOpensNoDialog)
{
    configuration();
    const std::string old_image(2048, 'A');
    test::write_file(bank_bin(), old_image);
    start();

    // A file size limit makes the write stop after 1000 bytes whatever the
    // user's rights, root included.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 1000;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    press_update_device();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_EQ(fake.boxes.errors().size(), 1u);
    EXPECT_NE(fake.boxes.errors()[0].find("bank.bin"), std::string::npos) << fake.boxes.errors()[0];
    EXPECT_EQ(dialog_shown.shown, 0);
    EXPECT_EQ(test::read_file(bank_bin()), old_image);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir / "PROJECTS" / "Plant" / "bin"))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"bank.bin"}) << "no temporary file stays behind";
}

// Moves this thread into a network namespace of its own, with loopback up
// and echo requests left unanswered, and back out at the end. Only the
// calling thread moves, so nothing else of the test program is affected.
class SilentLoopback {
public:
    SilentLoopback()
    {
        original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (original_ < 0) {
            why_ = std::string("cannot keep the present namespace: ") + std::strerror(errno);
            return;
        }
        if (::unshare(CLONE_NEWNET) != 0) {
            why_ = std::string("cannot create a network namespace: ") + std::strerror(errno);
            return;
        }
        entered_ = true;
        if (!test::bring_loopback_up()) {
            why_ = std::string("cannot bring lo up: ") + std::strerror(errno);
            return;
        }
        const int fd = ::open("/proc/sys/net/ipv4/icmp_echo_ignore_all", O_WRONLY | O_CLOEXEC);
        if (fd < 0 || ::write(fd, "1", 1) != 1)
            why_ = std::string("cannot switch echo replies off: ") + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
    }
    ~SilentLoopback()
    {
        if (entered_)
            ::setns(original_, CLONE_NEWNET);
        if (original_ >= 0)
            ::close(original_);
    }
    SilentLoopback(const SilentLoopback&) = delete;
    SilentLoopback& operator=(const SilentLoopback&) = delete;

    // Empty when the namespace is ready.
    const std::string& why_not() const { return why_; }

private:
    int original_ = -1;
    bool entered_ = false;
    std::string why_;
};

// Cancel or the close box while a check waits on a device that never
// answers: the check ends with the dialog, so Update Device can open it again
// at once.
TEST_F(UpdateDeviceTest, ClosingTheDialogEndsARunningCheckAtOnce)
{
    const SilentLoopback silent;
    if (!silent.why_not().empty())
        GTEST_SKIP() << silent.why_not();
    std::string why;
    ASSERT_FALSE(loopback_ping_available(why)) << "loopback still answers";
    if (why.find("socket") != std::string::npos)
        GTEST_SKIP() << "no ICMP socket here: " << why;

    configuration();
    start().context().Last_IP = "127.0.0.1";
    using clock = std::chrono::steady_clock;
    for (bool close_box : {false, true}) {
        SCOPED_TRACE(close_box ? "close box" : "Cancel");
        clock::time_point closed_at{};
        bool check_started = false;
        bool reopened = false;
        QTimer::singleShot(0, dialog, [&] {
            QTimer::singleShot(300, dialog, [&] {
                closed_at = clock::now();
                if (close_box)
                    dialog->close();
                else
                    click("Btn_Cancel");
            });
            check_started = true;
            click("Btn_Ping");
        });
        press_update_device_raw();
        const auto took = clock::now() - closed_at;
        ASSERT_TRUE(check_started);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_LT(took, std::chrono::milliseconds(1500)) << "the check went on after the close";

        // Update Device right after: the dialog opens as usual.
        QTimer::singleShot(0, dialog, [&] {
            reopened = dialog->isVisible();
            dialog->reject();
        });
        press_update_device_raw();
        EXPECT_TRUE(reopened);
        EXPECT_EQ(text("LPing"), "") << "no result of the abandoned check";
    }
}

} // namespace
} // namespace trellan
