// The software options dialog inside the whole program, on Qt's offscreen
// platform: language pages and flags read from a temporary program folder,
// the language change across all windows, the internet switches, and the
// version checks against an HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdio>
#include <functional>
#include <mutex>

#include "app/about_window.h"
#include "app/main_window.h"
#include "app/program.h"
#include "common/product.h"
#include "i18n/language.h"
#include "options/soft_options_dialog.h"
#include "options/version_check.h"
#include "projects/new_project_dialog.h"
#include "support/fake_services.h"
#include "support/find_widget.h"
#include "support/http_test_server.h"
#include "support/settings_xml.h"
#include "support/temp_dir.h"
#include "view/form.h"

namespace trellan {
namespace {

// The link label's text for a newer version.
std::string download_link(const std::string& caption)
{
    return "<a href=\"" + download_page_url() + "\">" + caption + "</a>";
}

namespace fs = std::filesystem;
using test::HttpTestServer;
using test::ScriptedReply;

const fs::path shipped_languages = TRELLAN_LANGUAGES_DIR;

// The program asks the maker's host; every request goes to the loopback
// server instead, through the real libcurl client, and the address the
// program asked for is recorded.
class LoopbackHttp final : public HttpClient {
public:
    // The server is held by reference and must outlive this client. The time limits keep a stalled
    // request from holding up the test.
    explicit LoopbackHttp(const HttpTestServer& server)
        : server_(server),
          real_(make_curl_http_client({.connect_timeout_ms = 2000, .total_timeout_ms = 5000}))
    {
    }

    HttpResponse get(const std::string& url) override { return real_->get(redirect(url)); }
    // The cancel flag is passed on unchanged, so the program can break off a redirected request
    // just as it would a direct one.
    HttpResponse get_cancellable(const std::string& url, const std::atomic<bool>& cancel) override
    {
        return real_->get_cancellable(redirect(url), cancel);
    }

    // A copy is returned under the lock, so a request made on another thread cannot change the
    // list while the test compares it.
    std::vector<std::string> asked() const
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    std::string redirect(const std::string& url)
    {
        {
            // The lock covers only the recording and is released before the request goes out.
            std::lock_guard lock(mutex_);
            asked_.push_back(url);
        }
        const auto path = url.find('/', url.find("://") + 3);
        return server_.url(path == std::string::npos ? "/" : url.substr(path));
    }

    const HttpTestServer& server_;
    std::unique_ptr<HttpClient> real_;
    mutable std::mutex mutex_;
    std::vector<std::string> asked_;
};

// Runs a whole Program on a temporary folder with fake services. A test first writes the settings
// and language files it needs, then calls start(), and only after that uses the dialog or the main
// window, which do not exist before.
class SoftOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir / "LANGUAGE"); }

    // A test that leaves this out starts without a settings file: the language is then English and
    // both internet switches are off.
    void settings(const std::string& language, bool internet = false, bool update = false)
    {
        test::SettingsXml{.project = "",
                          .address = "10.0.0.9",
                          .language = language,
                          .internet = internet,
                          .update = update}
            .write_in(dir.path());
    }

    // The default content is enough where only the file's name matters. A second call for the same
    // name replaces the content, which lets a test give one of the numbered languages texts of its
    // own.
    void language_file(const std::string& name, const std::string& content = "STR0 = x\n")
    {
        test::write_file(dir / "LANGUAGE" / (name + ".lng"), content);
    }

    // "L01" ... in list order.
    static std::string numbered(int i)
    {
        char name[16]; // room for any int, which GCC checks in release builds
        // The number is padded to two digits so that sorting by name keeps the order of the
        // numbers; unpadded, "L10" would come before "L2".
        std::snprintf(name, sizeof name, "L%02d", i);
        return name;
    }
    // Files already there are written again, so a later call with a higher count simply extends
    // the list.
    void numbered_languages(int count)
    {
        for (int i = 1; i <= count; ++i)
            language_file(numbered(i));
    }

    void copy_shipped(const std::string& file)
    {
        // Without further options copy_file throws if the target exists, so each file can be
        // copied once per test.
        fs::copy_file(shipped_languages / file, dir / "LANGUAGE" / file);
    }

    Program& start()
    {
        // The new program is built before the old one is destroyed. A test that starts more than
        // once therefore resets the pointer in between, so that two programs never share the
        // folder.
        program = std::make_unique<Program>(services, dir.path().string());
        return *program;
    }

    TFSoftOptions& dialog() { return *program->windows().FSoftOptions; }
    TFTrellaneFirmWare& main_window() { return program->main_window(); }

    template <class W>
    W* find(const char* name)
    {
        return test::find_child<W>(dialog(), name);
    }
    template <class W>
    W* find_in_main(const char* name)
    {
        return test::find_child<W>(main_window(), name);
    }
    std::string text(const char* label) { return ss(find<QLabel>(label)->text()); }
    // isHidden() looks at the widget's own state and not at its parents', so a label on the tab
    // page behind, or in a window not yet shown, can still count as shown.
    bool shown(const char* name) { return !find<QWidget>(name)->isHidden(); }
    void click(const char* name)
    {
        QWidget* w = find<QWidget>(name);
        // Only what a user could really click is accepted. The assertion leaves this helper, not
        // the calling test, which goes on after the failure is recorded.
        ASSERT_TRUE(w->isVisible() && w->isEnabled()) << name << " cannot be clicked";
        // The point near the top left corner meets the mark of a check box; the centre of a wide
        // box could lie beside its caption, where a click does nothing.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    }

    // Shows the dialog on its connection page, ticks both internet switches as
    // the user would (nothing stored yet) and presses Check.
    void check_by_hand_with_internet_on()
    {
        // The order matters: the page must be in front before its boxes can be clicked, the
        // internet box enables the update box, and only both marks together enable the button.
        dialog().show();
        find<QTabWidget>("PC_Options")->setCurrentIndex(1);
        click("CB_En_Con");
        click("CB_Update");
        click("Btn_Check_Update");
    }

    // Opens the dialog the way the Options button does (modal) and runs
    // `inside` in it; the dialog is cancelled afterwards if `inside` left it
    // open, so a failed check cannot hang the test.
    void run_from_options_button(const std::function<void()>& inside)
    {
        // The call is queued before the click, because the click does not return until the modal
        // dialog closes. The dialog's own event loop then runs the lambda, and the references it
        // holds stay valid meanwhile.
        QTimer::singleShot(0, &dialog(), [&] {
            inside();
            if (dialog().isVisible())
                dialog().reject();
        });
        QTest::mouseClick(find_in_main<QPushButton>("Btn_Opz"), Qt::LeftButton);
    }

    // Plain messages are left out; the questions come in the order they were asked.
    std::vector<std::string> questions() const
    {
        std::vector<std::string> out;
        for (const auto& s : fake.boxes.shown)
            if (s.confirm)
                out.push_back(s.text);
        return out;
    }

    // Members are destroyed in reverse order: the program goes first, while the services, the
    // loopback client, the server, the fakes and the folder it uses still exist.
    test::TempDir dir;
    test::FakeServices fake;
    // The standing answer is the program's own version, so a check finds nothing new unless a test
    // sets another reply.
    HttpTestServer server{ScriptedReply::http(200, "VER. 1.002")};
    LoopbackHttp http{server};
    // The boxes, the link opener and the launcher are fakes and the requests go to the loopback
    // client, but the clock is the system's.
    Services services{fake.boxes, fake.urls,      system_clock(), fake.echo,
                      http,       *fake.launcher, fake.adapters};
    std::unique_ptr<Program> program;
};

TEST_F(SoftOptionsTest, OpensOnPageOneOfTheLanguageTabWithTheStoredChoices)
{
    // The two switches are stored with different values, so mixing them up would show in the check
    // boxes.
    settings("English", true, false);
    numbered_languages(3);
    start();
    EXPECT_EQ(dialog().size(), QSize(509, 373));
    EXPECT_EQ(text("L_SW_Code"), "SW48213");
    EXPECT_EQ(text("L_SW_Desc"), "Software Options");
    EXPECT_EQ(ss(dialog().windowTitle()), "Software Options");
    auto* tabs = find<QTabWidget>("PC_Options");
    EXPECT_EQ(ss(tabs->tabText(0)), "Language");
    EXPECT_EQ(ss(tabs->tabText(1)), "Connection Options");

    // Leave the dialog in another state than an opening gives...
    dialog().show();
    tabs->setCurrentIndex(1);
    find<QLabel>("LL_Check_Update")->show();
    // This change is never confirmed, so the next opening has to bring the mark back from the
    // context.
    find<QCheckBox>("CB_En_Con")->setChecked(false);
    dialog().reject();
    // Five files are added to the three already there. A list kept from the first opening would
    // still have three names and a single page; eight files need two.
    numbered_languages(8);

    // ...and open it again: all of it comes back from the context and the folder.
    dialog().show();
    EXPECT_EQ(tabs->currentWidget(), find<QWidget>("TS_Language"));
    EXPECT_FALSE(shown("LL_Check_Update"));
    EXPECT_TRUE(find<QCheckBox>("CB_En_Con")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("CB_Update")->isChecked());
    EXPECT_EQ(dialog().SL_Languages().size(), 8u) << "the list is rebuilt at each opening";
    EXPECT_EQ(text("L_Page_Lang"), "Page 1 / 2");
    EXPECT_EQ(text("L_Sel_Lang"), "Selected Language : English");
    dialog().reject();
}

// A case is a number of language files and a walk through the pages, checked after each click.
struct PagingCase {
    const char* name;
    int files;
    // One row per state: the button clicked to reach it (nullptr: the
    // opening), then what the page shows.
    struct Step {
        const char* click;
        const char* label;
        bool prev, next;
        int shown_slots;
        const char* first_name; // caption of slot 1, when shown
    };
    std::vector<Step> steps;
};

// GoogleTest finds this overload by the argument's type and prints the name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const PagingCase& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the common fixture with a test parameter, so the helpers for files, start and clicks serve
// the table tests too.
class LanguagePaging : public SoftOptionsTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(LanguagePaging, PageLabelButtonsAndSlotsFollowTheList)
{
    numbered_languages(GetParam().files);
    // The numbered languages have no flags of their own. Without the default one their pictures
    // would be hidden and the checks of the I_L labels below would fail.
    copy_shipped("DefaultFlag.bmp");
    start();
    dialog().show();
    for (const auto& step : GetParam().steps) {
        SCOPED_TRACE(step.click ? step.click : "opening");
        if (step.click) {
            // A hidden button is reached through click(): the page must stay.
            find<QPushButton>(step.click)->click();
        }
        EXPECT_EQ(text("L_Page_Lang"), step.label);
        EXPECT_EQ(shown("Btn_Prev"), step.prev);
        EXPECT_EQ(shown("Btn_Next"), step.next);
        // Slots are filled from 1 upwards, so on the last page of thirteen files only slot 1 is
        // shown and slots 2 to 6 must be hidden, names and pictures alike.
        for (int k = 1; k <= 6; ++k) {
            const std::string digit = std::to_string(k);
            EXPECT_EQ(shown(("L_L" + digit).c_str()), k <= step.shown_slots) << "slot " << k;
            EXPECT_EQ(shown(("I_L" + digit).c_str()), k <= step.shown_slots) << "slot " << k;
        }
        // With no files there is no first name: the expected value is null and must not be
        // compared.
        if (step.shown_slots > 0) {
            EXPECT_EQ(text("L_L1"), step.first_name);
        }
    }
    dialog().reject();
}

INSTANTIATE_TEST_SUITE_P(
    Files, LanguagePaging,
    ::testing::Values(PagingCase{"none",
                                 0,
                                 {{nullptr, "Page 1 / 0", false, true, 0, nullptr},
                                  {"Btn_Next", "Page 1 / 0", false, true, 0, nullptr}}},
                      PagingCase{"seven",
                                 7,
                                 {{nullptr, "Page 1 / 2", false, true, 6, "L01"},
                                  {"Btn_Next", "Page 2 / 2", true, false, 1, "L07"},
                                  {"Btn_Prev", "Page 1 / 2", false, true, 6, "L01"}}},
                      PagingCase{"thirteen",
                                 13,
                                 {{nullptr, "Page 1 / 3", false, true, 6, "L01"},
                                  {"Btn_Prev", "Page 1 / 3", false, true, 6, "L01"},
                                  {"Btn_Next", "Page 2 / 3", true, true, 6, "L07"},
                                  {"Btn_Next", "Page 3 / 3", true, false, 1, "L13"},
                                  {"Btn_Next", "Page 3 / 3", true, false, 1, "L13"}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SoftOptionsTest, SlotFiveOfPageTwoAsksForTheEleventhFile_pictureAndNameAlike)
{
    numbered_languages(13);
    copy_shipped("DefaultFlag.bmp");
    start();
    dialog().show();
    // Page 2 begins with the seventh file, so its fifth slot is number 6 + 5 = 11.
    click("Btn_Next");
    click("L_L5");
    click("I_L5");
    const std::string question = "Do you want to change the Language from English to L11?";
    // No answer is queued, which counts as No, so the first question changes nothing and the
    // second still names English as the current language.
    EXPECT_EQ(questions(), (std::vector<std::string>{question, question}));
    dialog().reject();
}

TEST_F(SoftOptionsTest, AnsweringNoChangesNothing)
{
    // Both texts differ from the English ones, so a language loaded in spite of the No would show
    // in the main window's button and in the dialog's label.
    language_file("Testish",
                  "STR15 = Neue Konfiguration\nSTR42 = \xC2\xB6Gew\xC3\xA4hlt: \xC2\xB6\n");
    start();
    dialog().show();
    click("L_L1");
    EXPECT_EQ(questions(), std::vector<std::string>{
                               "Do you want to change the Language from English to Testish?"});
    EXPECT_EQ(text("L_Sel_Lang"), "Selected Language : English");
    EXPECT_EQ(dialog().Language_In_Use(), "English");
    EXPECT_EQ(program->context().Lang_Name, "English");
    EXPECT_EQ(str(program->context(), Str::NewConfiguration), "New Configuration");
    EXPECT_EQ(ss(find_in_main<QPushButton>("Btn_New")->text()), "New Configuration");
    dialog().reject();
}

TEST_F(SoftOptionsTest, YesThenCancel_windowsStayInTheNewLanguage_storedLanguageDoesNot)
{
    settings("English");
    // The marks around some texts do not appear in the labels, but the spaces between them do:
    // "Seite ", 1, " von " and 1 join to "Seite 1 von 1".
    language_file("Testish",
                  "STR15 = Neue Konfiguration\nSTR25 = Konfiguration anlegen\n"
                  "STR38 = Optionen\nSTR40 = Sprache\n"
                  "STR42 = \xC2\xB6Gew\xC3\xA4hlt: \xC2\xB6\nSTR43 = \xC2\xB6Seite \xC2\xB6\n"
                  "STR44 = \xC2\xB6 von \xC2\xB6\nSTR51 = Abbrechen\n");
    start();
    // Read after the start, so anything the start itself may write is not taken for a change made
    // by Cancel.
    const std::string settings_before = test::read_file(dir / "Trellan.xml");
    // One Yes is queued for the one question that the click on the slot asks.
    fake.boxes.answers = {true};
    run_from_options_button([&] {
        click("L_L1");
        EXPECT_EQ(text("L_Sel_Lang"), "Gew\xC3\xA4hlt: Testish");
        EXPECT_EQ(text("L_Page_Lang"), "Seite 1 von 1");
        EXPECT_EQ(ss(dialog().windowTitle()), "Optionen");
        EXPECT_EQ(ss(find<QPushButton>("Btn_Cancel")->text()), "Abbrechen");
        EXPECT_EQ(text("L_L1"), "Testish") << "slot names come from the files";
        click("Btn_Cancel");
    });
    // Loading a language changes the texts of all windows at once, also of those not open. Cancel
    // does not undo that; it only leaves the stored name alone.
    EXPECT_EQ(ss(find_in_main<QPushButton>("Btn_New")->text()), "Neue Konfiguration");
    EXPECT_EQ(ss(program->windows().FNew_Project->windowTitle()), "Konfiguration anlegen");
    EXPECT_EQ(ss(find<QTabWidget>("PC_Options")->tabText(0)), "Sprache");
    EXPECT_EQ(program->context().Lang_Name, "English");
    EXPECT_EQ(test::read_file(dir / "Trellan.xml"), settings_before) << "Cancel writes no settings";

    // The next opening shows the stored language as selected, in the new texts.
    dialog().show();
    EXPECT_EQ(text("L_Sel_Lang"), "Gew\xC3\xA4hlt: English");
    dialog().reject();

    main_window().close();
    // The file is looked at again after the main window has closed, since the language that was
    // only tried out must not get into the settings at the end either.
    EXPECT_NE(test::read_file(dir / "Trellan.xml").find("<language>English</language>"),
              std::string::npos);
}

TEST_F(SoftOptionsTest, ConfirmingOnPageTwoOfThreeKeepsPageTwoInTheNewLanguage)
{
    numbered_languages(13);
    // Replaces the file of the eighth language, the one in slot 2 of page 2 (6 + 2 = 8), with
    // texts that make the change visible.
    language_file(numbered(8),
                  "STR42 = \xC2\xB6Gew\xC3\xA4hlt: \xC2\xB6\nSTR43 = \xC2\xB6Seite \xC2\xB6\n"
                  "STR44 = \xC2\xB6 von \xC2\xB6\n");
    start();
    dialog().show();
    click("Btn_Next");
    fake.boxes.answers = {true};
    click("L_L2");
    // Changing the language rewrites the texts but must not send the user back to page 1. The
    // slots still start at L07, and both buttons stay because page 2 is neither the first nor the
    // last.
    EXPECT_EQ(dialog().Show_Page(), 2);
    EXPECT_EQ(text("L_Page_Lang"), "Seite 2 von 3");
    EXPECT_EQ(text("L_Sel_Lang"), "Gew\xC3\xA4hlt: L08");
    EXPECT_EQ(text("L_L1"), "L07");
    EXPECT_TRUE(shown("Btn_Prev"));
    EXPECT_TRUE(shown("Btn_Next"));
    dialog().reject();
}

TEST_F(SoftOptionsTest, ShippedItalianThenOk_everyWindowItalian_aboutStaysEnglish_languageStored)
{
    // With two language files the sorted list puts Italiano in slot 2. It has a flag of its own,
    // so the picture is there to be clicked.
    for (const char* file :
         {"English.lng", "English.bmp", "Italiano.lng", "Italiano.bmp", "DefaultFlag.bmp"})
        copy_shipped(file);
    start();
    fake.boxes.answers = {true};
    run_from_options_button([&] {
        // A failed assertion leaves only this lambda; the helper around it then closes the dialog,
        // and the test does not hang.
        ASSERT_EQ(text("L_L2"), "Italiano");
        click("I_L2");
        EXPECT_EQ(text("L_Sel_Lang"), "Lingua selezionata: Italiano");
        EXPECT_EQ(text("L_Page_Lang"), "Pagina 1 / 1");
        click("Btn_OK");
    });
    EXPECT_EQ(questions(), std::vector<std::string>{
                               "Do you want to change the Language from English to Italiano?"});
    EXPECT_EQ(ss(find_in_main<QPushButton>("Btn_New")->text()), "Crea configurazione");
    EXPECT_EQ(ss(program->windows().FNew_Project->windowTitle()), "Crea nuova configurazione");
    EXPECT_EQ(ss(dialog().windowTitle()), "Opzioni software");
    EXPECT_EQ(ss(find<QPushButton>("Btn_Cancel")->text()), "Annulla");
    // Unlike Cancel, OK takes the chosen language into the context and into the settings file.
    EXPECT_EQ(program->context().Lang_Name, "Italiano");
    EXPECT_NE(test::read_file(dir / "Trellan.xml").find("<language>Italiano</language>"),
              std::string::npos);

    // The information window keeps its fixed English texts.
    TFAbout& about = *program->windows().FAbout;
    about.show();
    const auto about_text = [&](const char* name) {
        return ss(test::find_child<QLabel>(about, name)->text());
    };
    EXPECT_EQ(about_text("Label1"), "Software Trellan ");
    EXPECT_EQ(about_text("Label6"), "Software Code : ");
    EXPECT_EQ(about_text("Label9"), "SW48213");
    EXPECT_EQ(about_text("Label10"), "1.002");
    EXPECT_EQ(about_text("Label12"), "MN48213");
    about.reject();
}

TEST_F(SoftOptionsTest, InternetOffWithUpdateOn_disablesBoth_okStoresFalseTrue_timerOff)
{
    settings("English", true, true);
    start();
    // With both switches stored as on, the timer runs from the start; otherwise finding it stopped
    // at the end would prove nothing.
    ASSERT_TRUE(main_window().Timer_Update()->isActive());
    run_from_options_button([&] {
        find<QTabWidget>("PC_Options")->setCurrentIndex(1);
        EXPECT_TRUE(find<QPushButton>("Btn_Check_Update")->isEnabled());
        // Switching the internet off disables what depends on it without clearing the update mark,
        // so the user's choice is still there when the internet is switched on again.
        click("CB_En_Con");
        EXPECT_FALSE(find<QCheckBox>("CB_Update")->isEnabled());
        EXPECT_TRUE(find<QCheckBox>("CB_Update")->isChecked()) << "a disabled box keeps its mark";
        EXPECT_FALSE(find<QPushButton>("Btn_Check_Update")->isEnabled());
        click("Btn_OK");
    });
    // OK stores the marks as they stand, even that of a disabled box: internet off, update on. The
    // timer needs both and stops.
    EXPECT_FALSE(program->context().En_Internet);
    EXPECT_TRUE(program->context().En_Update);
    EXPECT_FALSE(main_window().Timer_Update()->isActive());
    const std::string saved = test::read_file(dir / "Trellan.xml");
    EXPECT_NE(saved.find("<enable_internet>0</enable_internet><enable_update>1</enable_update>"),
              std::string::npos)
        << saved;
}

TEST_F(SoftOptionsTest, BothBoxesCheckedEnableTheCheck_okStartsTheTimer)
{
    // There is no settings file, so both switches begin off and the update box is disabled until
    // the internet box is marked.
    start();
    run_from_options_button([&] {
        find<QTabWidget>("PC_Options")->setCurrentIndex(1);
        EXPECT_FALSE(find<QCheckBox>("CB_Update")->isEnabled());
        click("CB_En_Con");
        EXPECT_TRUE(find<QCheckBox>("CB_Update")->isEnabled());
        EXPECT_FALSE(find<QPushButton>("Btn_Check_Update")->isEnabled());
        click("CB_Update");
        EXPECT_TRUE(find<QPushButton>("Btn_Check_Update")->isEnabled());
        // The mark is taken off and set again to show that the button follows the box in both
        // directions; OK then finds both boxes marked.
        click("CB_Update");
        EXPECT_FALSE(find<QPushButton>("Btn_Check_Update")->isEnabled());
        click("CB_Update");
        click("Btn_OK");
    });
    EXPECT_TRUE(program->context().En_Internet);
    EXPECT_TRUE(program->context().En_Update);
    ASSERT_TRUE(main_window().Timer_Update()->isActive());
    // 60000 milliseconds: the first timed check comes one minute after OK.
    EXPECT_EQ(main_window().Timer_Update()->interval(), 60000);
}

// A case is the server's answer and whether the dialog must offer the download for it.
struct CheckCase {
    const char* name;
    const char* answer;
    bool link;
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class ManualCheck : public SoftOptionsTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ManualCheck, ShowsTheLinkOnlyForANewerVersion)
{
    // The stored switches are off: the check runs on the boxes as the user
    // set them, before any OK.
    server.set_reply(ScriptedReply::http(200, GetParam().answer));
    start();
    check_by_hand_with_internet_on();
    auto* link = find<QLabel>("LL_Check_Update");
    // The click only starts the check. This macro keeps the events running until the answer shows
    // the label, for at most ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!link->isHidden(), 10000);
    // Exactly one request, and for the program's real address: the client records it before
    // sending the request to the loopback server.
    EXPECT_EQ(http.asked(), std::vector<std::string>{version_check_url()});
    if (GetParam().link) {
        EXPECT_EQ(ss(link->text()),
                  download_link("New Version Available. Click Here for more Details"));
        EXPECT_EQ(link->textFormat(), Qt::RichText);
        // Cutting at the quotation marks, section 1 is the address inside the href. The signal is
        // sent with it as if the user had clicked the link, and the fake records the page instead
        // of opening it.
        emit link->linkActivated(link->text().section('"', 1, 1));
        EXPECT_EQ(fake.urls.opened, std::vector<std::string>{download_page_url()});
    } else {
        EXPECT_EQ(ss(link->text()), "No Update Available");
        // Only the download offer is rich text; the plain message must not be read as markup.
        EXPECT_EQ(link->textFormat(), Qt::PlainText);
    }
    EXPECT_FALSE(program->context().En_Internet) << "the check stores nothing";
    dialog().reject();
}

// A lower number such as 0.000 must be treated like the same version: the dialog says that there
// is no update.
INSTANTIATE_TEST_SUITE_P(Answers, ManualCheck,
                         ::testing::Values(CheckCase{"newer_1003", "VER. 1.003", true},
                                           CheckCase{"same_1002", "VER. 1.002", false},
                                           CheckCase{"unknown_0000", "VER. 0.000", false}),
                         [](const auto& row) { return std::string(row.param.name); });

// The real client sent to a loopback port where no server listens any more.
class RefusingHttp final : public HttpClient {
public:
    RefusingHttp()
    {
        // The server lives only until the end of the constructor. Its address is kept, but the
        // port is closed by then, so connecting is refused at once and no time limit has to run
        // out.
        const HttpTestServer gone{ScriptedReply::http(200, "VER. 1.003")};
        url_ = gone.url("/");
    }
    // The address asked for is ignored; every request goes to the closed port.
    HttpResponse get(const std::string&) override { return real_->get(url_); }

private:
    std::string url_;
    std::unique_ptr<HttpClient> real_ = make_curl_http_client({.connect_timeout_ms = 2000});
};

TEST_F(SoftOptionsTest, ManualCheckThatCannotReachTheServer_saysSo_theTimedCheckStaysSilent)
{
    RefusingHttp refusing;
    Services unreachable{fake.boxes, fake.urls,      system_clock(), fake.echo,
                         refusing,   *fake.launcher, fake.adapters};
    // The program is built here and not through start(), which would give it the fixture's
    // reachable server.
    program = std::make_unique<Program>(unreachable, dir.path().string());
    check_by_hand_with_internet_on();
    auto* link = find<QLabel>("LL_Check_Update");
    QTRY_VERIFY_WITH_TIMEOUT(!link->isHidden(), 10000);
    // A failed check must not look like "No Update Available": the user asked for it and is told
    // that the server could not be reached.
    EXPECT_EQ(ss(link->text()), default_text(Str::UpdateServerUnreachable));
    EXPECT_EQ(link->textFormat(), Qt::PlainText);
    dialog().reject();

    // The tick of the main window's timer asks the same server and says nothing.
    QTimer* timer = main_window().Timer_Update();
    // Setting a new interval makes the timer fire almost at once. Handling the tick sets the
    // interval to 7200000, so that value shows that the tick has been dealt with.
    timer->start(1);
    QTRY_COMPARE_WITH_TIMEOUT(timer->interval(), 7200000, 10000);
    // The label and the boxes must stay as they are, which cannot be waited for; the pause gives a
    // late message time to appear before they are checked.
    QTest::qWait(200);
    EXPECT_TRUE(find_in_main<QLabel>("LL_Update")->isHidden());
    EXPECT_TRUE(fake.boxes.shown.empty());
}

TEST_F(SoftOptionsTest, SecondClickWhileACheckIsOut_startsNoSecondRequest)
{
    settings("English", true, true);
    // The reply is sent bit by bit with pauses of 20 milliseconds, so the first request is still
    // out when the second click comes.
    server.set_reply(
        ScriptedReply::trickle("HTTP/1.0 200 OK\r\n\r\nVER. 1.003", std::chrono::milliseconds(20)));
    start();
    dialog().show();
    find<QTabWidget>("PC_Options")->setCurrentIndex(1);
    click("Btn_Check_Update");
    // The button stays enabled during a check, since click() insists on it. The second click must
    // therefore be absorbed by the check already running.
    click("Btn_Check_Update");
    auto* link = find<QLabel>("LL_Check_Update");
    QTRY_VERIFY_WITH_TIMEOUT(!link->isHidden(), 10000);
    EXPECT_EQ(server.requests().size(), 1u);
    dialog().reject();
}

// A tick and a click that come while the other's request is out: the one
// request answers both the dialog and the main window's link.
TEST_F(SoftOptionsTest, TickAndClickDuringTheOthersRequest_bothGetItsAnswer)
{
    // Both orders are tried, each with a new program, because either side may be the one that
    // starts the request.
    for (bool tick_first : {true, false}) {
        SCOPED_TRACE(tick_first ? "click during a timer check" : "tick during a manual check");
        settings("English", true, true);
        server.set_reply(ScriptedReply::trickle("HTTP/1.0 200 OK\r\n\r\nVER. 1.003",
                                                std::chrono::milliseconds(20)));
        // The server and its list of requests serve both rounds, so each round counts only what
        // was added since this point.
        const std::size_t before = server.requests().size();
        start();
        QTimer* timer = main_window().Timer_Update();
        auto* main_link = find_in_main<QLabel>("LL_Update");
        dialog().show();
        find<QTabWidget>("PC_Options")->setCurrentIndex(1);
        auto* link = find<QLabel>("LL_Check_Update");
        // Returns as soon as the tick has been handled, which the new interval shows, and not when
        // the answer is in. The click that may follow thus falls into the running request.
        auto tick = [&] {
            timer->start(1);
            QTRY_COMPARE_WITH_TIMEOUT(timer->interval(), 7200000, 5000);
        };
        if (tick_first) {
            tick();
            click("Btn_Check_Update");
        } else {
            click("Btn_Check_Update");
            tick();
        }
        // Both links have to appear. If the later side were merely turned away, its link would
        // stay hidden and the wait would run out.
        QTRY_VERIFY_WITH_TIMEOUT(!link->isHidden() && !main_link->isHidden(), 10000);
        EXPECT_EQ(ss(link->text()),
                  download_link("New Version Available. Click Here for more Details"));
        EXPECT_EQ(server.requests().size() - before, 1u);
        dialog().reject();
        // The program must be gone before the next round writes the settings and starts another
        // one in the same folder.
        program.reset();
    }
}

TEST_F(SoftOptionsTest, TimerTickWithANewerVersionShowsTheMainWindowLink)
{
    settings("English", true, true);
    server.set_reply(ScriptedReply::http(200, "VER. 1.003"));
    start();
    QTimer* timer = main_window().Timer_Update();
    ASSERT_TRUE(timer->isActive());
    auto* link = find_in_main<QLabel>("LL_Update");
    ASSERT_TRUE(link->isHidden());
    timer->start(1); // the tick, without waiting a minute
    // The link is in the main window and appears although the options dialog was never opened.
    QTRY_VERIFY_WITH_TIMEOUT(!link->isHidden(), 10000);
    EXPECT_EQ(ss(link->text()),
              download_link("New Version Available. Click Here for more Details"));
    EXPECT_EQ(http.asked(), std::vector<std::string>{version_check_url()});
    EXPECT_TRUE(timer->isActive());
    // 7200000 milliseconds are two hours: after the first tick the timer goes on, but with the
    // long interval.
    EXPECT_EQ(timer->interval(), 7200000);
}

TEST_F(SoftOptionsTest, FlagsFromTheFolder_brokenOnesHidden_defaultFlagStandsIn)
{
    // A: its own flag; B: cut off; C: no picture at all; D: a PNG under the
    // bitmap's name; E: no flag of its own.
    for (const char* name : {"A", "B", "C", "D", "E"})
        language_file(name);
    fs::copy_file(shipped_languages / "Italiano.bmp", dir / "LANGUAGE" / "A.bmp");
    const std::string bmp = test::read_file(shipped_languages / "Italiano.bmp");
    // Half of the file still begins like a proper bitmap, so only a check of its full length can
    // tell that pixels are missing.
    test::write_file(dir / "LANGUAGE" / "B.bmp", bmp.substr(0, bmp.size() / 2));
    test::write_file(dir / "LANGUAGE" / "C.bmp", "not a picture");
    QImage png(48, 48, QImage::Format_RGB32);
    png.fill(Qt::red);
    // The format is named because the file's extension would otherwise make Qt write a real
    // bitmap.
    ASSERT_TRUE(png.save(QString::fromStdString((dir / "LANGUAGE" / "D.bmp").string()), "PNG"));
    copy_shipped("DefaultFlag.bmp");
    start();
    dialog().show();

    auto* own = find<QLabel>("I_L1");
    ASSERT_TRUE(shown("I_L1"));
    const QImage drawn = own->pixmap().toImage();
    EXPECT_EQ(drawn.size(), QSize(48, 48));
    EXPECT_EQ(own->size(), QSize(48, 48));
    // The corner pixel and the centre are compared: the colour of the corner becomes transparent,
    // while the flag itself must stay opaque.
    EXPECT_EQ(drawn.pixelColor(0, 47).alpha(), 0) << "the bottom-left colour is transparent";
    EXPECT_EQ(drawn.pixelColor(24, 24).alpha(), 255);
    // A flag file that exists but cannot be used hides the picture. The default flag stands in
    // only where a language has no file of its own, as in slot 5.
    for (const char* broken : {"I_L2", "I_L3", "I_L4"})
        EXPECT_FALSE(shown(broken)) << broken;
    ASSERT_TRUE(shown("I_L5"));
    QImage default_flag(QString::fromStdString((shipped_languages / "DefaultFlag.bmp").string()));
    // One pixel from the middle is enough to tell the default flag, read here straight from the
    // shipped file.
    EXPECT_EQ(find<QLabel>("I_L5")->pixmap().toImage().pixelColor(24, 24),
              default_flag.pixelColor(24, 24));
    dialog().reject();

    // Without a default flag the name is still there to be clicked.
    fs::remove(dir / "LANGUAGE" / "DefaultFlag.bmp");
    // Opening the dialog again looks for the flags anew, so the removed default is noticed without
    // a restart.
    dialog().show();
    EXPECT_FALSE(shown("I_L5"));
    // The name still asks its question, so a language without a picture can be chosen.
    click("L_L5");
    EXPECT_EQ(questions().size(), 1u);
    dialog().reject();
}

} // namespace
} // namespace trellan
