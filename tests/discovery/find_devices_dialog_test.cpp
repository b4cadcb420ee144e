// The "Find devices" dialog and its link in the update dialog, against the
// lab's namespaces. Each test re-runs this test program inside the lab's host
// namespace (`ip netns exec`), whose only adapters are lo and the lab's
// bridge, and checks there before any search starts that no other adapter
// is in sight.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/wait.h>

#include "comm/pargen_file.h"
#include "discovery/find_devices_dialog.h"
#include "discovery/netns_lab.h"
#include "i18n/language.h"
#include "support/fake_clock.h"
#include "support/fake_services.h"
#include "support/find_widget.h"
#include "support/scripted_echo.h"
#include "support/temp_dir.h"
#include "update/boot_tcp_dialog.h"
#include "view/form.h"
#include "view/widgets.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;

// Tells the two runs of a test apart. rerun_in_lab sets the variable for the inner run; unset, it
// reads as empty and this is the outer one.
bool in_lab()
{
    return qgetenv("TRELLAN_IN_LAB") == "1";
}

// Runs the current test again inside the lab's host namespace; its output
// when it failed.
void rerun_in_lab()
{
    // Belongs to the outer run and stays in scope until the inner one has ended, as that works in
    // its namespace.
    test::NetnsLab lab;
    // The skip returns from this function alone; the return in RUN_IN_LAB then ends the test.
    if (!lab.up())
        GTEST_SKIP() << lab.why_not();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Resolved here and not in the command, where /proc/self would mean whichever process reads
    // it.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The variable keeps the inner run from starting yet another one. The filter names just the
    // current test, and 2>&1 puts its error messages into the output shown on failure.
    const std::string command = "TRELLAN_IN_LAB=1 ip netns exec " + lab.host() + " '" + self +
                                "' --gtest_filter=" + info->test_suite_name() + "." + info->name() +
                                " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    // Reads until the inner run closes its output, so a long failure text neither blocks it nor
    // gets cut off.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // The exit status is not enough: it is 0 as well when the inner test was skipped or the filter
    // matched nothing. Then the summary counts 0 passed tests, and this check fails.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// A macro because its return must leave the test's body, which a function could not do. Put it
// first in a test: what follows runs in the inner run alone, after the adapters were checked. It
// calls a member of FindDevicesTest, so it works in tests of that fixture.
#define RUN_IN_LAB()                                                                               \
    do {                                                                                           \
        if (!in_lab()) {                                                                           \
            rerun_in_lab();                                                                        \
            return;                                                                                \
        }                                                                                          \
        ASSERT_TRUE(only_lab_adapters());                                                          \
    } while (0)

// Waits, letting the window work, until `done` or `ms` pass.
bool wait_until(const std::function<bool()>& done, int ms = 8000)
{
    // A steady clock, so a change of the system time neither shortens nor lengthens the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        // Looked at after `done`, so a condition that already holds succeeds without any wait,
        // even with `ms` at 0.
        if (std::chrono::steady_clock::now() > until)
            return false;
        // Handles the window's events meanwhile; a plain sleep would hold up the very updates
        // being waited for.
        QTest::qWait(10);
    }
    return true;
}

// The settings, adapters and helpers shared by the dialog tests. SetUp also runs in the outer run,
// where it fills in `ctx` and touches no network.
class FindDevicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare visible texts word for word, so the language is set before any dialog
        // is built.
        Set_Default_Lang(ctx);
        ctx.Dir_Projects = (dir / "PROJECTS").string();
        ctx.Last_IP = "10.77.0.13";
    }

    // Inside the lab: lo and the bridge, nothing else.
    bool only_lab_adapters()
    {
        const auto listed = adapters->addresses();
        // A list that cannot be read counts as a failure too: without it nothing shows that the
        // search would stay in the lab.
        if (!listed)
            return false;
        for (const AdapterAddress& a : *listed)
            if (a.adapter != "lo" && a.adapter != test::lab_bridge) {
                ADD_FAILURE() << "an adapter outside the lab: " << a.adapter;
                return false;
            }
        return true;
    }

    // Writes a configuration and, with `open`, makes it the current one in `ctx`. The tests call
    // it before they build a dialog, because the dialog starts from the open configuration as soon
    // as it is shown.
    void configuration(const std::string& name, const char* address, bool open = false)
    {
        fs::create_directories(dir / "PROJECTS" / name);
        ParGenValues values = pargen_defaults();
        const auto octets = split_dotted(address);
        for (std::size_t i = 0; i < 4; ++i)
            values.octets[ip_offset + i] = (*octets)[i];
        const std::string pargen = (dir / "PROJECTS" / name / "ParGen.xml").string();
        ASSERT_TRUE(write_pargen_file(pargen, values).ok());
        // A later call with `open` replaces the earlier choice; without it the configuration
        // merely lies in the PROJECTS folder.
        if (open) {
            ctx.Proj_Name = name;
            ctx.Proj_Dir = (dir / "PROJECTS" / name).string();
            ctx.File_ParGen = pargen;
        }
    }

    // The list as plain texts, so a test can compare all rows and columns at once and a failure
    // prints both sides.
    std::vector<std::vector<std::string>> rows(QTreeWidget* list)
    {
        std::vector<std::vector<std::string>> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            std::vector<std::string> row;
            for (int c = 0; c < list->columnCount(); ++c)
                row.push_back(ss(list->topLevelItem(i)->text(c)));
            // The two holders of the conflicting address, in one order.
            if (row[1] == test::lab_mac(6) + " " + test::lab_mac(5))
                row[1] = test::lab_mac(5) + " " + test::lab_mac(6);
            out.push_back(row);
        }
        return out;
    }

    // Finds a row by the address in its first column. Without a match it records a failure and
    // gives null, and the test goes on.
    QTreeWidgetItem* row_of(QTreeWidget* list, const char* address)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (ss(list->topLevelItem(i)->text(0)) == address)
                return list->topLevelItem(i);
        ADD_FAILURE() << "no row for " << address;
        return nullptr;
    }

    // The order of these members matters: they are initialised from top to bottom, and `services`
    // takes its parts from `fake` and `adapters`, which must exist by then.
    test::TempDir dir;
    AppContext ctx;
    test::FakeServices fake;
    std::unique_ptr<NetworkAdapters> adapters = make_system_network_adapters();
    Services services{fake.boxes, fake.urls,      system_clock(), fake.echo,
                      fake.http,  *fake.launcher, *adapters};
};

TEST_F(FindDevicesTest, OpensSearchingTheConfigurationsNetworkAndListsItsDevicesLive)
{
    RUN_IN_LAB();
    configuration("Plant", "10.77.0.12", true);
    configuration("Spare", test::lab_conflict);
    FindDevicesDialog dialog(ctx, services);
    dialog.show();
    auto* list = test::find_child<QTreeWidget>(dialog, "LV_Devices");
    auto* adapter = test::find_child<QComboBox>(dialog, "CB_Adapter");
    auto* range = test::find_child<QLineEdit>(dialog, "E_Range");
    auto* stop = test::find_child<QPushButton>(dialog, "Btn_Stop");
    auto* use = test::find_child<QPushButton>(dialog, "Btn_Use");
    auto* status = test::find_child<QLabel>(dialog, "L_Find_Status");
    auto* progress = test::find_child<QProgressBar>(dialog, "PB_Find");
    for (const char* name : {"Btn_Rescan", "Btn_Close", "L_Adapter", "L_Range"})
        test::find_child<QWidget>(dialog, name);

    EXPECT_EQ(ss(dialog.windowTitle()), "Find devices");
    // The entry carries the bare name as its data; the text shown adds the address and the prefix
    // length, so the two are checked separately.
    EXPECT_EQ(ss(adapter->currentData().toString()), test::lab_bridge);
    EXPECT_EQ(ss(adapter->currentText()), "br0 (10.77.0.1/24)");
    EXPECT_EQ(adapter->count(), 1) << "loopback is not offered";
    EXPECT_EQ(ss(range->text()), "10.77.0.0/24");
    ASSERT_TRUE(dialog.searching());
    EXPECT_TRUE(stop->isEnabled());
    // Live: rows come while the search still runs (the retries of the
    // silent addresses take a further second).
    EXPECT_TRUE(wait_until([&] { return list->topLevelItemCount() >= 4; }));
    // Together with the wait above this proves that the rows came one by one; a list filled at the
    // end would show its rows only after the search was over.
    EXPECT_TRUE(dialog.searching());
    ASSERT_TRUE(wait_until([&] { return !dialog.searching(); }));

    const std::vector<std::vector<std::string>> expected = {
        {"10.77.0.1", "", "this computer", "", ""},
        {"10.77.0.11", test::lab_mac(1), "echo", "", ""},
        {"10.77.0.12", test::lab_mac(2), "echo", "Plant", ""},
        {"10.77.0.13", test::lab_mac(3), "echo", "", ""},
        {"10.77.0.14", test::lab_mac(4), "ARP only", "", ""},
        {"10.77.0.20", test::lab_mac(5) + " " + test::lab_mac(6), "echo", "Spare", "conflict"},
    };
    // Compared after the search has ended, when no further hardware address or name can change a
    // row.
    EXPECT_EQ(rows(list), expected);
    // Five for six rows, as this computer's own is not counted as an answer.
    EXPECT_EQ(ss(status->text()), "5 of 254 addresses answered.");
    // Measured against the bar's own maximum, so the test does not depend on the unit in which it
    // counts.
    EXPECT_EQ(progress->value(), progress->maximum());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(ss(adapter->accessibleName()), "Adapter");
    EXPECT_EQ(ss(range->accessibleName()), "Range");
    EXPECT_EQ(ss(list->accessibleName()), "Find devices");
    // A picture of the dialog for the documentation, when asked for.
    if (const QByteArray shots = qgetenv("TRELLAN_SCREENSHOTS"); !shots.isEmpty())
        dialog.grab().save(QString::fromUtf8(shots) + "/screenshot-find-devices.png");

    // This computer's own address is never used as a device's.
    list->setCurrentItem(row_of(list, test::lab_own));
    EXPECT_FALSE(use->isEnabled());
    // The key must not get round the disabled button: Enter on this row leaves the dialog open.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());

    // Enter on a device's row chooses it and closes the dialog.
    list->setFocus();
    list->setCurrentItem(row_of(list, "10.77.0.13"));
    EXPECT_TRUE(use->isEnabled());
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    // A hidden dialog alone could also have been cancelled; the result and the address show that
    // the device was taken.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosen_address(), Ipv4Address(10, 77, 0, 13));
}

TEST_F(FindDevicesTest, WithoutASharedAdapterNothingIsSearchedUntilOneIsChosen)
{
    RUN_IN_LAB();
    // An address in no subnet of the lab, so no adapter can be derived from it.
    configuration("Far", "192.0.2.5", true);
    FindDevicesDialog dialog(ctx, services);
    dialog.show();
    auto* list = test::find_child<QTreeWidget>(dialog, "LV_Devices");
    auto* adapter = test::find_child<QComboBox>(dialog, "CB_Adapter");
    auto* range = test::find_child<QLineEdit>(dialog, "E_Range");
    auto* status = test::find_child<QLabel>(dialog, "L_Find_Status");

    EXPECT_FALSE(dialog.searching());
    // -1 means that no entry is selected. The bridge is on offer but not picked in the user's
    // place.
    EXPECT_EQ(adapter->currentIndex(), -1);
    EXPECT_EQ(ss(range->text()), "");
    EXPECT_EQ(ss(status->text()), default_text(Str::FindChooseAdapter));
    // The focus waits where the next step is needed, so a keyboard user can choose at once.
    EXPECT_EQ(dialog.focusWidget(), adapter);

    // Choosing the adapter with the keyboard starts the search over its
    // subnet; Stop ends it at once.
    QTest::keyClick(adapter, Qt::Key_Down);
    EXPECT_EQ(ss(range->text()), "10.77.0.0/24");
    ASSERT_TRUE(dialog.searching());
    QTest::mouseClick(test::find_child<QPushButton>(dialog, "Btn_Stop"), Qt::LeftButton);
    // Allows 1 s instead of the usual 8, since a stop must not wait for the silent addresses to
    // run out.
    ASSERT_TRUE(wait_until([&] { return !dialog.searching(); }, 1000));
    // Compares the beginning alone, because how far the search came before the click differs from
    // run to run.
    EXPECT_EQ(ss(status->text()).rfind("Stopped after ", 0), 0u) << ss(status->text());

    // A range that does not read is said, and nothing is searched.
    range->setText("10.77.0");
    QTest::mouseClick(test::find_child<QPushButton>(dialog, "Btn_Rescan"), Qt::LeftButton);
    // The refused range starts nothing, and the message repeats the text as it was typed.
    EXPECT_FALSE(dialog.searching());
    EXPECT_EQ(ss(status->text()), str(ctx, Str::FindBadRange, {"10.77.0"}));

    // A range typed and Enter: that range only.
    range->setText("10.77.0.11-10.77.0.12");
    QTest::keyClick(range, Qt::Key_Return);
    ASSERT_TRUE(dialog.searching());
    ASSERT_TRUE(wait_until([&] { return !dialog.searching(); }));
    // Just two rows also show that those of the stopped search were cleared. The count is asserted
    // first because the rows are then read by position.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(ss(list->topLevelItem(0)->text(0)), "10.77.0.11");
    EXPECT_EQ(ss(list->topLevelItem(1)->text(0)), "10.77.0.12");
    EXPECT_EQ(ss(status->text()), "2 of 2 addresses answered.");
}

TEST_F(FindDevicesTest, ThePingHintLinksToIt_UseFillsTheFieldsAndANewPingIsNeeded)
{
    RUN_IN_LAB();
    configuration("Plant", "10.77.0.12", true);
    // The ping check's answers are scripted: nobody answers.
    test::FakeClock clock;
    test::ScriptedEcho echo(clock);
    echo.reply = EchoReply{EchoReply::Kind::timeout};
    // The fixture's services with clock and echo exchanged. Both are declared before `update`, so
    // they outlive the dialog that uses them.
    Services with_echo{fake.boxes, fake.urls, clock, echo, fake.http, *fake.launcher, *adapters};
    TFBootTCP update(ctx, with_echo);
    update.show();
    auto* link = test::find_child<LinkLabel>(update, "LL_Find_Devices");
    auto* hint = test::find_child<QLabel>(update, "L_Ping_Hint");
    const char* fields[] = {"E_IP1", "E_IP2", "E_IP3", "E_IP4"};
    const char* typed[] = {"10", "77", "0", "99"};
    for (int i = 0; i < 4; ++i)
        test::find_child<QLineEdit>(update, fields[i])->setText(typed[i]);
    // The link belongs to the hint: both stay hidden until a ping has failed.
    EXPECT_FALSE(link->isVisible());
    EXPECT_EQ(update.size(), QSize(350, 233)) << "page 1 keeps its size until the hint shows";

    QTest::mouseClick(test::find_child<QPushButton>(update, "Btn_Ping"), Qt::LeftButton);
    ASSERT_TRUE(hint->isVisible());
    ASSERT_TRUE(link->isVisible());
    EXPECT_EQ(ss(link->text()).find("Find devices") != std::string::npos, true);
    // Down the page come the hint, the link and the buttons, so the larger page has made room for
    // both.
    EXPECT_GE(link->y(), hint->geometry().bottom());
    EXPECT_GE(test::find_child<QWidget>(update, "P_Button")->y(), link->geometry().bottom());

    // The dialog opens modal; once its search has ended, 10.77.0.11 is used.
    bool used = false;
    // Queued before the link is activated, because that call does not return while the modal
    // dialog is open. The dialog's own event loop runs this step.
    QTimer::singleShot(0, [&] {
        auto* find = qobject_cast<FindDevicesDialog*>(QApplication::activeModalWidget());
        if (!find) {
            ADD_FAILURE() << "Find devices did not open";
            return;
        }
        EXPECT_TRUE(wait_until([&] { return !find->searching(); }));
        auto* list = test::find_child<QTreeWidget>(*find, "LV_Devices");
        list->setCurrentItem(row_of(list, "10.77.0.11"));
        // Closes the dialog, which lets the activation below return.
        QTest::mouseClick(test::find_child<QPushButton>(*find, "Btn_Use"), Qt::LeftButton);
        used = true;
    });
    // Sends the link's signal directly, which spares the test from finding the place of the link's
    // text. "find" is passed as the link's target.
    emit link->linkActivated("find");
    // Set at the end of the queued step, so it is still false when the dialog did not open or that
    // step broke off; the checks below would then mean nothing.
    ASSERT_TRUE(used);

    const char* chosen[] = {"10", "77", "0", "11"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ss(test::find_child<QLineEdit>(update, fields[i])->text()), chosen[i]);
    EXPECT_EQ(ss(test::find_child<QLabel>(update, "LPing")->text()), "");
    EXPECT_FALSE(hint->isVisible());
    EXPECT_FALSE(link->isVisible());
    // Choosing a device does not stand in for the ping check: the state is false until the new
    // address has been asked.
    EXPECT_FALSE(update.esegui_ping());
    // With hint and link gone, the page is back to the size it had before the ping.
    EXPECT_EQ(update.size(), QSize(350, 233));
    // The focus lands on the step that comes next, so the new address can be checked with one key.
    EXPECT_EQ(update.focusWidget(), test::find_child<QPushButton>(update, "Btn_Ping"));
}

} // namespace
} // namespace trellan
