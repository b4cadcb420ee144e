// The main window's creation, its buttons, closing, and the launch of other
// programs.
#include "app/main_window.h"
#include "context/configuration.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/window_set.h"
#include "common/product.h"
#include "context/program_folders.h"
#include "context/settings_file.h"
#include "i18n/language.h"
#include "i18n/str.h"
#include "options/version_check.h"
#include "platform/process.h"
#include "projects/project_folders.h"
#include "view/accessibility.h"
#include "view/form.h"
#include "view/icons.h"
#include "view/keys.h"
#include "view/services.h"
#include "view/toolkit_language.h"
#include "view/widgets.h"

namespace trellan {

namespace {

// The link to a newer version wraps within the space left of the icon
// buttons instead of running under them.
constexpr int update_link_left = 200;
constexpr int update_link_top = 20;
constexpr int update_link_right = 508;

// The active-configuration box and the width its lines may fill.
constexpr QRect box_frame(80, 70, 348, 34);
constexpr int box_text_left = 87;
constexpr int box_text_width = box_frame.x() + box_frame.width() - box_text_left - 6;

QFrame* make_shape(QWidget* parent, const char* name, QFrame::Shape shape)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(shape);
    f->setFrameShadow(QFrame::Plain);
    QPalette pal = f->palette();
    pal.setColor(QPalette::WindowText, QColor(192, 192, 192));
    f->setPalette(pal);
    return f;
}

} // namespace

TFTrellaneFirmWare::TFTrellaneFirmWare(AppContext& ctx, Services& services, Windows& windows)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      ctx_(ctx), services_(services), windows_(windows)
{
    setObjectName("FTrellaneFirmWare");
    expose_as_frame(this);
    FormCreate();
    use_desktop_keys(this);
}

void TFTrellaneFirmWare::FormCreate()
{
    // The program's state (folders, settings, language, the last
    // configuration) is loaded before this window is created.
    apply_form_style(this);
    L_SW_Code = make_label(this, "L_SW_Code", 16, 8, LabelStyle::code);
    L_SW_Desc = make_label(this, "L_SW_Desc", 16, 42, LabelStyle::heading);
    LL_Update = new LinkLabel(this);
    LL_Update->setObjectName("LL_Update");
    LL_Update->move(update_link_left, update_link_top);
    LL_Update->setWordWrap(true);
    LL_Update->hide();
    Btn_Info = make_icon_button(this, "Btn_Info", 516, 8, picture(Picture::info));
    Btn_Opz = make_icon_button(this, "Btn_Opz", 574, 8, picture(Picture::options));
    Btn_Close = make_icon_button(this, "Btn_Close", 632, 8, picture(Picture::close));
    timer_ = new QTimer(this);
    timer_->setObjectName("Timer_Update");
    timer_->setInterval(first_check_interval_ms);
    L_Begin = make_label(this, "L_Begin", 16, 84, LabelStyle::heading);
    Shape2 = make_shape(this, "Shape2", QFrame::Box);
    Shape2->setGeometry(box_frame);
    L_Name_Conf = make_label(this, "L_Name_Conf", box_text_left, 75);
    L_Name_Conf_L2 = make_label(this, "L_Name_Conf_L2", box_text_left, 88);
    L_Step_1 = make_label(this, "L_Step_1", 16, 128, LabelStyle::heading);
    L_Step_2 = make_label(this, "L_Step_2", 16, 172, LabelStyle::heading);
    L_Step_3 = make_label(this, "L_Step_3", 16, 216, LabelStyle::heading);
    Btn_New = make_step_button(this, "Btn_New", 80, 112, picture(Picture::new_config));
    Btn_Open = make_step_button(this, "Btn_Open", 258, 112, picture(Picture::open_config));
    Btn_Prm_Gen = make_step_button(this, "Btn_Prm_Gen", 80, 156, picture(Picture::communication));
    Btn_CreateBin =
        make_step_button(this, "Btn_CreateBin", 80, 200, picture(Picture::update_device));
    L_Tavrin = new ClickLabel(this);
    L_Tavrin->setObjectName("L_Tavrin");
    {
        QFont f = font();
        f.setBold(true);
        L_Tavrin->setFont(f);
        QPalette pal = L_Tavrin->palette();
        pal.setColor(QPalette::WindowText, QColor(128, 128, 128));
        L_Tavrin->setPalette(pal);
    }
    L_Tavrin->move(565, 216);
    Shape1 = make_shape(this, "Shape1", QFrame::HLine);
    Shape1->setGeometry(10, Btn_CreateBin->y() + 51, 674, 1);
    set_fixed_client_size(this, 694, Btn_CreateBin->y() + 152);

    for (QPushButton* b :
         {Btn_New, Btn_Open, Btn_Close, Btn_Info, Btn_Opz, Btn_Prm_Gen, Btn_CreateBin})
        connect_guarded(b, &QPushButton::clicked, this, services_.boxes,
                        [this, b] { Btn_Click(b); });
    connect_guarded(L_Tavrin, &ClickLabel::clicked, this, services_.boxes,
                    [this] { L_TavrinClick(); });
    connect_guarded(LL_Update, &QLabel::linkActivated, this, services_.boxes,
                    [this](const QString& link) { LL_UpdateLinkClick(link); });
    connect_guarded(timer_, &QTimer::timeout, this, services_.boxes,
                    [this] { Timer_UpdateTimer(); });

    update_timer_state();

    setWindowTitle(qs(SW_Title()));
    set_caption(L_SW_Code, std::string(SW_Code));
    set_caption(L_SW_Desc, std::string(SW_Desc));
    set_caption(L_Tavrin, std::string(maker_host));
    L_Tavrin->setAccessibleName(qs(std::string(maker_host)));

    use_toolkit_language(ctx_.Lang_Name);

    show_configuration_state();

    Set_Lang();

    center_on_screen(this);
}

void TFTrellaneFirmWare::Set_Lang()
{
    set_caption(L_Begin, str(ctx_, Str::Begin));
    set_caption(L_Step_1, str(ctx_, Str::Step1));
    set_caption(L_Step_2, str(ctx_, Str::Step2));
    set_caption(L_Step_3, str(ctx_, Str::Step3));
    set_hint(Btn_Info, str(ctx_, Str::InformationHint));
    set_hint(Btn_Opz, str(ctx_, Str::OptionsHint));
    set_hint(Btn_Close, str(ctx_, Str::CloseHint));
    set_caption(Btn_New, str(ctx_, Str::NewConfiguration));
    set_caption(Btn_Open, str(ctx_, Str::OpenConfiguration));
    set_caption(Btn_CreateBin, str(ctx_, Str::UpdateDevice));
    set_caption(Btn_Prm_Gen, str(ctx_, Str::SetCommunication));
    services_.boxes.set_unexpected_error_text(str(ctx_, Str::UnexpectedError));
}

void TFTrellaneFirmWare::show_no_configuration()
{
    set_elided_caption(L_Name_Conf, str(ctx_, Str::NoConfigurationOpened), box_text_width);
    set_elided_caption(L_Name_Conf_L2, str(ctx_, Str::UseStep1ToOpen), box_text_width);
}

void TFTrellaneFirmWare::show_configuration_open()
{
    // A long name is cut to the box, whole in its tool-tip.
    set_elided_caption(L_Name_Conf, str(ctx_, Str::OpenedConfiguration), box_text_width);
    set_elided_caption(L_Name_Conf_L2, ctx_.Proj_Name, box_text_width);
}

void TFTrellaneFirmWare::show_configuration_state()
{
    if (ctx_.project_open())
        show_configuration_open();
    else
        show_no_configuration();
}

void TFTrellaneFirmWare::Set_Files()
{
    trellan::Set_Files(ctx_);
}

void TFTrellaneFirmWare::update_timer_state()
{
    if (ctx_.En_Internet && ctx_.En_Update) {
        if (!timer_->isActive())
            timer_->start();
    } else {
        timer_->stop();
    }
}

void TFTrellaneFirmWare::Timer_UpdateTimer()
{
    timer_->stop();
    QPointer<TFTrellaneFirmWare> self(this);
    windows_.version_check->start([self](bool newer) {
        // The worker answers on its own thread; the controls are touched
        // only on the window thread.
        on_window_thread([self, newer] {
            if (self)
                self->show_update_link(newer);
        });
    });
    // Two hours from now on, also when this tick's request is still out.
    timer_->setInterval(repeat_check_interval_ms);
    timer_->start();
}

void TFTrellaneFirmWare::show_update_link(bool newer)
{
    if (newer) {
        LL_Update->set_link(str(ctx_, Str::NewVersionLink), download_page_url());
        constexpr int width = update_link_right - update_link_left;
        LL_Update->setGeometry(update_link_left, update_link_top, width,
                               LL_Update->heightForWidth(width));
        LL_Update->show();
    } else {
        LL_Update->hide();
    }
}

void TFTrellaneFirmWare::LL_UpdateLinkClick(const QString& link)
{
    services_.urls.open(ss(link));
}

void TFTrellaneFirmWare::L_TavrinClick()
{
    services_.urls.open(maker_home_url());
}

void TFTrellaneFirmWare::Btn_Click(QPushButton* sender)
{
    using Window = TFTrellaneFirmWare;
    struct Action {
        QPushButton* Window::*button;
        void (Window::*handler)();
        // Without an open configuration the button only says so.
        bool needs_configuration;
    };
    static constexpr Action actions[] = {
        {&Window::Btn_New, &Window::Create_New_Project, false},
        {&Window::Btn_Open, &Window::Open_Project, false},
        {&Window::Btn_Close, &Window::Btn_CloseClick, false},
        {&Window::Btn_Info, &Window::show_about, false},
        {&Window::Btn_Opz, &Window::Btn_OpzClick, false},
        {&Window::Btn_Prm_Gen, &Window::show_communication_settings, true},
        {&Window::Btn_CreateBin, &Window::Update_Device, true},
    };
    windows_.create_dialogs();
    for (const Action& action : actions) {
        if (this->*action.button != sender)
            continue;
        if (action.needs_configuration && !ctx_.project_open())
            services_.boxes.error(this, str(ctx_, Str::ProjectNotValid));
        else
            (this->*action.handler)();
        return;
    }
}

void TFTrellaneFirmWare::Btn_CloseClick()
{
    close();
}

void TFTrellaneFirmWare::Btn_OpzClick()
{
    if (show_options()) {
        Save_Setting();
        update_timer_state();
    }
}

void TFTrellaneFirmWare::Save_Setting()
{
    const Status st = trellan::Save_Setting(ctx_);
    if (!st.ok())
        report_close_failure(str(ctx_, Str::SettingsNotSaved, {settings_path(ctx_), st.message()}));
}

void TFTrellaneFirmWare::report_close_failure(const std::string& message)
{
    if (!closing_on_request_) {
        services_.boxes.error(this, message);
        return;
    }
    // No one is there to answer a box while the system ends the program
    // (a log-out, a shut-down, `kill`): the reason goes where a service's
    // log or the terminal keeps it, and the program ends.
    const std::string line = std::string(SW_Code) + ": " + message + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void TFTrellaneFirmWare::FormClose()
{
    Save_Setting();
}

void TFTrellaneFirmWare::closeEvent(QCloseEvent* event)
{
    try {
        FormClose();
    } catch (const std::exception& e) {
        report_close_failure(str(ctx_, Str::SettingsNotSaved, {settings_path(ctx_), e.what()}));
    } catch (...) {
        report_close_failure(str(ctx_, Str::SettingsNotSaved, {settings_path(ctx_), ""}));
    }
    // The program closes whatever the save did.
    event->accept();
}

void TFTrellaneFirmWare::close_on_request()
{
    // During the wait for the updater, the wait gives up first; the modal
    // loops could not end while it blocks the one they all run inside.
    if (waiting_for_program_) {
        end_requested_ = true;
        return;
    }
    // Each modal dialog runs its own event loop inside one of our handlers;
    // dismissed here, those loops unwind once this returns. Done with result
    // Rejected, a dialog stores nothing, and a question counts as not answered
    // Yes.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->hide();
    }
    closing_on_request_ = true;
    close();
    closing_on_request_ = false;
}

namespace {

// While a launched program is waited for, the windows keep repainting but
// take no input: clicks, keys and close requests are dropped, not queued,
// so nothing the user did during the wait acts after it.
class InputBlock final : public QObject {
public:
    InputBlock()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    }
    ~InputBlock() override
    {
        // What arrived during the last pause is dropped too.
        QCoreApplication::processEvents();
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            // Ignored, or the window would close as if the event had been
            // delivered.
            if (!event->spontaneous())
                return false;
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            event->ignore();
            return true;
        default:
            return false;
        }
    }
};

// The program's clock, with the windows' events handled at every pause of
// the wait, so they repaint and the timer still ticks.
class RepaintingClock final : public Clock {
public:
    explicit RepaintingClock(Clock& clock) : clock_(clock) {}
    std::uint32_t tick_ms() override { return clock_.tick_ms(); }
    void sleep_ms(std::uint32_t ms) override
    {
        clock_.sleep_ms(ms);
        QCoreApplication::processEvents();
    }

private:
    Clock& clock_;
};

} // namespace

LaunchOutcome TFTrellaneFirmWare::start_updater(const std::string& program,
                                                const std::string& parameter,
                                                const LaunchOptions& options)
{
    return Start_Program(program, parameter, 0, options);
}

LaunchOutcome TFTrellaneFirmWare::Start_Program(const std::string& NomeSW,
                                                const std::string& Parameter, std::uint8_t tipo,
                                                LaunchOptions options)
{
    // Whether another updater still runs is the update run's to know: it
    // holds the configuration's and the device's locks.
    waiting_for_program_ = true;
    end_requested_ = false;
    // `tipo` 0 shows the program's window normally, anything else starts it
    // hidden (Windows; a Linux program has no such start state).
    options.hidden = tipo != 0;
    if (options.output_log.empty() && ctx_.project_open())
        options.output_log = open_configuration(ctx_).updater_log();
    options.give_up = &end_requested_;
    {
        const InputBlock block;
        RepaintingClock clock(services_.clock);
        last_launch_ = services_.launcher.launch_and_wait(NomeSW, Parameter, clock, options);
    }
    waiting_for_program_ = false;
    // Asked to end meanwhile: now the dialogs can be dismissed and the
    // window closed, settings written.
    if (end_requested_)
        close_on_request();
    return *last_launch_;
}

} // namespace trellan
