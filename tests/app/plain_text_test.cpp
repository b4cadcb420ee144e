// Texts that look like markup (configuration names, paths, translations) are
// shown as written in every window: never drawn as HTML, and never a reason
// to open a file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/about_window.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/window_set.h"
#include "comm/par_gen_dialog.h"
#include "i18n/str.h"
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

// Ends the whole test program when a step hangs (a label that opened a FIFO
// waits for a writer for ever), so the hang is reported as a failure.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit, const char* what)
        : thread_([this, limit, what] {
              std::unique_lock lock(mutex_);
              if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "FAILED: %s did not finish within %lld s\n", what,
                               static_cast<long long>(limit.count()));
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

#if defined(__SANITIZE_ADDRESS__)
#define TRELLAN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRELLAN_ADDRESS_SANITIZER 1
#endif
#endif

// A ceiling on the address space, so a label that reads /dev/zero fails
// quickly instead of filling the machine's memory. AddressSanitizer reserves
// terabytes of address space for its shadow memory and could not run under
// any such ceiling; there the watchdog alone bounds the test.
class MemoryCeiling {
public:
    explicit MemoryCeiling(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_AS, &saved_);
#ifndef TRELLAN_ADDRESS_SANITIZER
        rlimit limited = saved_;
        limited.rlim_cur = std::min<rlim_t>(bytes, saved_.rlim_max);
        ::setrlimit(RLIMIT_AS, &limited);
#else
        (void)bytes;
#endif
    }
    ~MemoryCeiling()
    {
        ::setrlimit(RLIMIT_AS, &saved_);
    }

private:
    rlimit saved_{};
};

// What the user reads in a tool-tip: Qt draws it as rich text when it looks
// like markup, and as it stands otherwise.
std::string shown_tool_tip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return ss(tip);
    QTextDocument doc;
    doc.setHtml(tip);
    return ss(doc.toPlainText());
}

// Every label of `window`, checked to show its text as plain text.
void expect_plain_labels(QWidget& window)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || label->objectName().startsWith("LL_"))
            continue;
        const bool plain =
            label->textFormat() == Qt::PlainText ||
            (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
        EXPECT_TRUE(plain) << ss(window.objectName()) << "." << ss(label->objectName()) << ": "
                           << ss(label->text());
    }
}

TEST(PlainText, TranslationsThatLookLikeImagesAreShownLiterallyAndLoadNothing)
{
    test::TempDir dir;
    fs::create_directories(dir / "LANGUAGE");
    fs::create_directories(dir / "PROJECTS" / "Plant A" / "bin");
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = "<img src=\"/dev/zero\">";
    const std::string pipe = "<img src=\"" + fifo.string() + "\">";
    // Every entry: even ones on the main window's labels and hints, odd ones
    // on the other half, so both kinds reach labels, buttons and tool-tips.
    std::string lng;
    for (int i = 0; i < 147; ++i)
        lng += "STR" + std::to_string(i) + " = " + (i % 2 == 0 ? zero : pipe) + "\n";
    test::write_file(dir / "LANGUAGE" / "Markup.lng", lng);
    test::SettingsXml{.project = "Plant A", .language = "Markup"}.write_in(dir.path());

    test::FakeServices fake;
    const Watchdog watchdog(std::chrono::seconds(30), "starting with markup in the string table");
    const MemoryCeiling ceiling(rlim_t{8} << 30);

    Program program(fake.services, dir.path().string());
    AppContext& ctx = program.context();
    ASSERT_EQ(ctx.Lang_Name, "Markup");
    ASSERT_EQ(str(ctx, Str::Begin), zero);
    ASSERT_EQ(str(ctx, Str::Step1), pipe);

    TFTrellaneFirmWare& main = program.main_window();
    main.show();
    QApplication::processEvents();
    EXPECT_EQ(ss(find_child<QLabel>(main, "L_Begin")->text()), zero);
    EXPECT_EQ(ss(find_child<QLabel>(main, "L_Step_1")->text()), pipe);
    EXPECT_EQ(shown_tool_tip(find_child<QWidget>(main, "Btn_Info")->toolTip()), zero);
    EXPECT_EQ(shown_tool_tip(find_child<QWidget>(main, "Btn_Close")->toolTip()), zero);
    EXPECT_EQ(shown_tool_tip(find_child<QWidget>(main, "Btn_Opz")->toolTip()), pipe);
    expect_plain_labels(main);

    Windows& w = program.windows();
    const std::vector<QDialog*> dialogs = {w.FAbout.get(),    w.FNew_Project.get(),
                                           w.FOpenConf.get(), w.FSoftOptions.get(),
                                           w.FParGen.get(),   w.FBootTCP.get()};
    for (QDialog* d : dialogs) {
        d->show();
        QApplication::processEvents();
        expect_plain_labels(*d);
        for (QWidget* c : d->findChildren<QWidget*>()) {
            if (c->toolTip().isEmpty())
                continue;
            const std::string tip = shown_tool_tip(c->toolTip());
            EXPECT_TRUE(tip == zero || tip == pipe) << ss(c->objectName()) << ": " << tip;
        }
        d->hide();
    }
    EXPECT_EQ(ss(find_child<QLabel>(*w.FOpenConf, "Label1")->text()), pipe); // string 35
    EXPECT_EQ(ss(find_child<QLabel>(*w.FParGen, "L_Eth_IP")->text()), zero); // string 84
    EXPECT_EQ(ss(find_child<QLabel>(*w.FBootTCP, "L_Ping")->text()), pipe); // string 59
    EXPECT_EQ(ss(find_child<QLabel>(*w.FNew_Project, "Label1")->text()), pipe); // string 27
    EXPECT_EQ(ss(find_child<QLabel>(*w.FSoftOptions, "L_SW_Desc")->text()), pipe); // string 39

    // Nobody holds the FIFO open for reading: a writer that will not wait
    // finds no reader.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_EQ(fd, -1) << "something opened the FIFO named in a text";
    if (fd >= 0)
        ::close(fd);
}

TEST(PlainText, ConfigurationNameWithTagsIsShownAsTyped)
{
    test::TempDir dir;
    // No "<" in a folder name, which Windows refuses; entities show the fault
    // as well: as rich text, the label would read "Plant <b>A & B".
    const std::string name = "Plant &lt;b&gt;A &amp; B";
    fs::create_directories(dir / "PROJECTS" / name / "bin");
    // The file holds the name escaped ("Plant &amp;lt;b...").
    test::SettingsXml{.project = name}.write_in(dir.path());
    test::FakeServices fake;
    Program program(fake.services, dir.path().string());
    ASSERT_EQ(program.context().Proj_Name, name);
    auto* label = find_child<QLabel>(program.main_window(), "L_Name_Conf_L2");
    EXPECT_EQ(ss(label->text()), name);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// The real message boxes, with a path holding a tag as an error text.
TEST(PlainText, MessageBoxesShowTheirTextAsPlainText)
{
    const std::string text = "Cannot write /tmp/<b>Plant</b>/bank.bin";
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmation" : "error");
        Qt::TextFormat format = Qt::RichText;
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            format = box->textFormat();
            shown = box->text();
            box->done(QMessageBox::No);
        });
        if (confirm)
            qt_message_boxes().confirm(nullptr, text, DefaultAnswer::yes);
        else
            qt_message_boxes().error(nullptr, text);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(ss(shown), text);
    }
}

} // namespace
} // namespace trellan
