// The device update dialog: address entry and ping check, then the transfer
// options and the start of the external updater.
#include "update/boot_tcp_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <span>

#include "common/product.h"
#include "discovery/find_devices_dialog.h"
#include "i18n/str.h"
#include "platform/process.h"
#include "update/commission.h"
#include "update/device_address.h"
#include "update/ping_check.h"
#include "update/reachability.h"
#include "update/report.h"
#include "update/update_summary.h"
#include "update/updater_command.h"
#include "view/accessibility.h"
#include "view/form.h"
#include "view/icons.h"
#include "view/keys.h"
#include "view/services.h"
#include "view/widgets.h"

namespace trellan {
namespace {

constexpr int client_width = 350;
constexpr int client_height = 233;
constexpr int button_panel_height = 40;

const QColor found_colour(0, 128, 0);
const QColor failed_colour(255, 0, 0);
const QColor note_colour(60, 60, 60);
const QColor unknown_colour(160, 96, 0);

// The notes under a page's controls: the ping hint under LPing on page 1,
// the summary under the options on page 2. Each page grows by its note and
// the button panel moves down; without a note the page is as it always was.
constexpr int note_left = 16;
constexpr int note_width = client_width - 2 * note_left;
constexpr int ping_hint_top = 186;
constexpr int summary_top = 190;
constexpr int note_gap = 6;

// Stop stands right of Execute, 110 px wide, while its caption fits there.
constexpr int stop_verify_left = 224;
constexpr int stop_verify_width = 110;
constexpr int button_height = 25;
constexpr int button_gap = 8;

// Lets the window repaint and its buttons react while the check waits, and
// tells the check when the dialog has been closed, or the check stopped,
// meanwhile.
class QtEventPump final : public EventPump {
public:
    explicit QtEventPump(const bool& closed, const bool& stopped = never_)
        : closed_(closed), stopped_(stopped)
    {
    }
    void process_events() override { QCoreApplication::processEvents(); }
    bool abandoned() const override { return closed_ || stopped_; }

private:
    static constexpr bool never_ = false;
    const bool& closed_;
    const bool& stopped_;
};

QColor verdict_colour(Verdict verdict)
{
    switch (verdict) {
    case Verdict::commissioned:
        return found_colour;
    case Verdict::failed:
        return failed_colour;
    case Verdict::unknown:
        break;
    }
    return unknown_colour;
}

QLineEdit* make_octet_field(QWidget* parent, const char* name, int left, int top)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(left, top, 45, 21);
    e->setText("0");
    return e;
}

QCheckBox* make_check_box(QWidget* parent, const char* name, int left, int top)
{
    auto* cb = new QCheckBox(parent);
    cb->setObjectName(name);
    cb->move(left, top);
    cb->setChecked(true);
    return cb;
}

void set_box_caption(QCheckBox* cb, const std::string& text)
{
    set_caption(cb, text);
    cb->adjustSize();
}

} // namespace

TFBootTCP::TFBootTCP(AppContext& ctx, Services& services, QWidget* parent)
    : QDialog(parent, fixed_dialog_flags), ctx_(ctx), services_(services)
{
    FormCreate();
}

void TFBootTCP::FormCreate()
{
    setObjectName("FBootTCP");
    apply_form_style(this);

    const TitlePanel title = make_title_panel(this, client_width);
    P_Title = title.P_Title;
    L_SW_Code = title.L_SW_Code;
    L_SW_Desc = title.L_SW_Desc;
    set_caption(L_SW_Code, std::string(SW_Code));

    // Page 1. Created before the button panel so that the address fields come
    // first in the tab order and take the focus when the dialog opens.
    L_IP_Address = make_label(this, "L_IP_Address", 16, 75);
    E_IP[0] = make_octet_field(this, "E_IP1", 35, 97);
    Label2 = make_label(this, "Label2", 83, 105);
    E_IP[1] = make_octet_field(this, "E_IP2", 91, 97);
    Label3 = make_label(this, "Label3", 139, 105);
    E_IP[2] = make_octet_field(this, "E_IP3", 147, 97);
    Label4 = make_label(this, "Label4", 195, 105);
    E_IP[3] = make_octet_field(this, "E_IP4", 203, 97);
    for (QLabel* dot : {Label2, Label3, Label4})
        set_caption(dot, ".");
    // In E_IP4 the full stop is typed as usual.
    walk_fields_on_full_stop({E_IP.begin(), E_IP.end()}, /*last_takes_full_stop=*/true);
    spread_dotted_address(E_IP);

    L_Ping = make_label(this, "L_Ping", 16, 136);
    Btn_Ping = make_push_button(this, "Btn_Ping", 35, 155, 100, 25);
    Btn_Ping->setIcon(picture(Picture::ping));
    Btn_Ping->setIconSize(QSize(16, 16));
    LPing = make_label(this, "LPing", 151, 163, LabelStyle::bold);
    L_Ping_Hint = make_note_label(this, "L_Ping_Hint", note_left, ping_hint_top, note_width);
    LL_Find_Devices = new LinkLabel(this);
    LL_Find_Devices->setObjectName("LL_Find_Devices");
    LL_Find_Devices->hide();

    // Page 2.
    L_Options = make_label(this, "L_Options", 16, 75, LabelStyle::bold);
    CB_Firmware = make_check_box(this, "CB_Firmware", 36, 96);
    CB_Read_Firm = make_check_box(this, "CB_Read_Firm", 56, 119);
    CB_Conf = make_check_box(this, "CB_Conf", 36, 142);
    CB_Read_Conf = make_check_box(this, "CB_Read_Conf", 56, 165);
    L_Update_Summary =
        make_note_label(this, "L_Update_Summary", note_left, summary_top, note_width);
    L_Update_Result = make_note_label(this, "L_Update_Result", note_left, summary_top, note_width);
    QFont bold = L_Update_Result->font();
    bold.setBold(true);
    L_Update_Result->setFont(bold);
    LL_Report = new LinkLabel(this);
    LL_Report->setObjectName("LL_Report");
    LL_Report->hide();

    P_Button = make_button_panel(this, client_width, client_height, button_panel_height);
    const int button_top = (button_panel_height - 25) / 2;
    Btn_Cancel = make_push_button(P_Button, "Btn_Cancel", 16, button_top, 110, 25);
    Btn_Cancel->setIcon(picture(Picture::cancel));
    Btn_Next = make_push_button(P_Button, "Btn_Next", 134, button_top, 110, 25);
    Btn_Next->setIcon(picture(Picture::next));
    Btn_Update = make_push_button(P_Button, "Btn_Update", 16, button_top, 200, 25);
    Btn_Update->setIcon(picture(Picture::update_device));
    // Shown in place of nothing while the device is checked after an update.
    Btn_Stop_Verify = make_push_button(P_Button, "Btn_Stop_Verify", stop_verify_left, button_top,
                                       stop_verify_width, button_height);
    Btn_Stop_Verify->setIcon(picture(Picture::cancel));
    Btn_Stop_Verify->hide();
    for (QPushButton* b : {Btn_Cancel, Btn_Next, Btn_Update, Btn_Stop_Verify}) {
        b->setIconSize(QSize(16, 16));
        // Enter in an address field must not press a button by surprise.
        b->setAutoDefault(false);
    }
    Btn_Ping->setAutoDefault(false);

    connect_guarded(Btn_Ping, &QPushButton::clicked, this, services_.boxes,
                    [this] { LbButton1Click(); });
    connect_guarded(Btn_Next, &QPushButton::clicked, this, services_.boxes,
                    [this] { LbButton2Click(); });
    connect_guarded(Btn_Update, &QPushButton::clicked, this, services_.boxes,
                    [this] { LbButton4Click(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_Stop_Verify, &QPushButton::clicked, this, [this] { verify_stopped_ = true; });
    connect_guarded(LL_Report, &QLabel::linkActivated, this, services_.boxes,
                    [this] { LL_ReportClick(); });
    connect_guarded(LL_Find_Devices, &QLabel::linkActivated, this, services_.boxes,
                    [this] { LL_Find_DevicesClick(); });
    // The firmware file is missing only for an update that writes it.
    connect_guarded(CB_Firmware, &QCheckBox::toggled, this, services_.boxes,
                    [this] { show_summary(); });
    // A check speaks only for the address it checked.
    for (QLineEdit* e : E_IP)
        connect_guarded(e, &QLineEdit::textChanged, this, services_.boxes,
                        [this] { address_edited(); });

    L_IP_Address->setBuddy(E_IP[0]);
    use_desktop_keys(this, Btn_Cancel);

    page_1_ = {L_IP_Address, E_IP[0], E_IP[1],  E_IP[2], E_IP[3],    Label2,  Label3,
               Label4,       L_Ping,  Btn_Ping, LPing,   Btn_Cancel, Btn_Next};
    page_2_ = {L_Options, CB_Firmware, CB_Read_Firm, CB_Conf, CB_Read_Conf, Btn_Update};
    // The notes are not in the pages' lists: each shows only with a text.

    set_fixed_client_size(this, client_width, client_height);
    show_page_1();
    Set_Lang();
}

void TFBootTCP::Set_Lang()
{
    setWindowTitle(qs(str(ctx_, Str::UpdateTitle)));
    set_caption(L_SW_Desc, str(ctx_, Str::UpdateTitle));
    set_caption(L_Ping, str(ctx_, Str::CheckConnection));
    set_caption(Btn_Ping, str(ctx_, Str::Ping));
    set_caption(Btn_Cancel, str(ctx_, Str::UpdateCancel));
    set_caption(Btn_Next, str(ctx_, Str::UpdateNext));
    set_caption(L_Options, str(ctx_, Str::UpdateOptions));
    set_box_caption(CB_Firmware, str(ctx_, Str::Firmware));
    set_box_caption(CB_Read_Firm, str(ctx_, Str::ReadFirmware));
    set_box_caption(CB_Conf, str(ctx_, Str::Configuration));
    set_box_caption(CB_Read_Conf, str(ctx_, Str::ReadConfiguration));
    set_caption(Btn_Update, str(ctx_, Str::ExecuteUpdate));
    set_caption(Btn_Stop_Verify, str(ctx_, Str::StopVerify));
    if (Btn_Stop_Verify->isVisibleTo(this))
        show_stop_verify(true);
    if (L_Update_Summary->isVisibleTo(this))
        show_summary();
    if (LL_Report->isVisibleTo(this))
        show_report_link(true);
    // The verdict keeps the language it was given in until the next Execute.
}

void TFBootTCP::showEvent(QShowEvent* event)
{
    if (is_opening(*event)) {
        guarded(services_.boxes, this, [this] { FormShow(); });
        center_on_owner(this);
    }
    QDialog::showEvent(event);
}

void TFBootTCP::FormShow()
{
    show_page_1();
    std::string ip1, ip2, ip3, ip4;
    // A stored address that does not read back is ignored: the fields keep
    // what they had.
    if (!ctx_.Last_IP.empty() && Valid_IP(ctx_.Last_IP, ip1, ip2, ip3, ip4)) {
        E_IP[0]->setText(qs(ip1));
        E_IP[1]->setText(qs(ip2));
        E_IP[2]->setText(qs(ip3));
        E_IP[3]->setText(qs(ip4));
    }
    set_caption(L_IP_Address, str(ctx_, Str::InsertIpOf) + " " + std::string(hd_code));
    name_octet_fields(L_IP_Address->text(), E_IP);
    Esegui_Ping = false;
    checked_address_.clear();
    E_IP[0]->setFocus();
    E_IP[0]->selectAll();
}

void TFBootTCP::show_page_1()
{
    for (QWidget* w : page_2_)
        w->hide();
    set_note(L_Update_Summary, {}, {}, note_colour);
    set_note(L_Update_Result, {}, {}, note_colour);
    show_report_link(false);
    LPing->clear();
    show_ping_hint({});
    for (QWidget* w : page_1_)
        w->show();
}

void TFBootTCP::show_page_2()
{
    for (QWidget* w : page_1_)
        w->hide();
    show_ping_hint({});
    for (QWidget* w : page_2_)
        w->show();
    show_summary();
    CB_Firmware->setFocus();
}

void TFBootTCP::fit_to_notes()
{
    // Page 2 stacks the summary, the verdict and the report's link.
    int page_2 = 0;
    for (QWidget* note :
         {static_cast<QWidget*>(L_Update_Summary), static_cast<QWidget*>(L_Update_Result),
          static_cast<QWidget*>(LL_Report)}) {
        if (!note->isVisibleTo(this))
            continue;
        if (page_2)
            page_2 += note_gap;
        note->move(note_left, summary_top + page_2);
        page_2 += note->height();
    }
    // Page 1 stacks the ping hint and the link to Find devices.
    int page_1 = note_height(L_Ping_Hint);
    if (LL_Find_Devices->isVisibleTo(this)) {
        LL_Find_Devices->move(note_left, ping_hint_top + page_1 + note_gap);
        page_1 += note_gap + LL_Find_Devices->height();
    }
    const int extra = std::max(page_1, page_2);
    const int grown = extra ? extra + note_gap : 0;
    P_Button->move(0, client_height - button_panel_height + grown);
    set_fixed_client_size(this, client_width, P_Button->geometry().bottom() + 1);
}

void TFBootTCP::show_stop_verify(bool shown)
{
    // A caption longer than 110 px gets the width it needs: right-aligned
    // beside Execute where that leaves room, else on a row of its own under
    // Execute, which the button panel grows by. Execute and Cancel never move.
    const int button_top = (button_panel_height - button_height) / 2;
    const int width = std::min(fit_button_to_caption(Btn_Stop_Verify, stop_verify_width),
                               client_width - 2 * note_left);
    const int right_aligned = client_width - note_left - width;
    const bool beside = width <= stop_verify_width ||
                        right_aligned >= Btn_Update->geometry().right() + 1 + button_gap;
    const int left = width <= stop_verify_width ? stop_verify_left : right_aligned;
    const int top = beside ? button_top : button_top + button_height + button_gap;
    Btn_Stop_Verify->setGeometry(left, top, width, button_height);
    Btn_Stop_Verify->setVisible(shown);
    P_Button->resize(client_width,
                     shown && !beside ? top + button_height + button_top : button_panel_height);
    fit_to_notes();
}

void TFBootTCP::show_ping_hint(const std::string& text)
{
    set_note(L_Ping_Hint, str(ctx_, Str::PingHint), text, note_colour);
    if (!text.empty()) {
        LL_Find_Devices->set_link(str(ctx_, Str::FindDevices), "find");
        LL_Find_Devices->adjustSize();
    }
    LL_Find_Devices->setVisible(!text.empty());
    fit_to_notes();
}

void TFBootTCP::show_result(const std::string& text, const QColor& colour, Announce announce)
{
    set_note(L_Update_Result, str(ctx_, Str::UpdateResult), text, colour, announce);
    fit_to_notes();
}

Announce TFBootTCP::progress_announcement(UpdateStage stage, std::uint32_t elapsed_ms)
{
    // A screen reader hears a stage's first line, then one every ten
    // seconds: a line a second would leave no room for anything else.
    constexpr std::uint32_t announce_every_ms = 10'000;
    if (announced_stage_ == stage && elapsed_ms - announced_at_ms_ < announce_every_ms)
        return Announce::later;
    announced_stage_ = stage;
    announced_at_ms_ = elapsed_ms;
    return Announce::now;
}

void TFBootTCP::show_report_link(bool shown)
{
    if (shown) {
        LL_Report->set_link(str(ctx_, Str::OpenReport), "report");
        // Where the report is, for a technician who has to find it by hand.
        LL_Report->setToolTip(qs(open_configuration(ctx_).report()));
        LL_Report->adjustSize();
    }
    LL_Report->setVisible(shown);
    fit_to_notes();
}

void TFBootTCP::LL_ReportClick()
{
    const std::string path = report_path(ctx_.Proj_Dir);
    // Without a browser the technician still learns where the report is.
    if (!services_.urls.open(ss(QUrl::fromLocalFile(qs(path)).toString(QUrl::FullyEncoded))))
        services_.boxes.error(this, str(ctx_, Str::ReportNotOpened, {path}));
}

void TFBootTCP::show_summary()
{
    // Only on page 2, where Execute stands; a language change meanwhile
    // finds it hidden on page 1.
    std::vector<NoteLine> lines;
    if (CB_Firmware->isVisibleTo(this)) {
        std::vector<Sentence> summary =
            update_summary(ctx_, checked_address_, CB_Firmware->isChecked());
        // What the check after the updater could not tell apart, said before
        // Execute rather than after it.
        for (Sentence& warning : update_warnings(open_configuration(ctx_), services_.adapters))
            summary.push_back(std::move(warning));
        for (const Sentence& line : summary)
            lines.push_back(
                {sentences_text(ctx_, std::span(&line, 1)), summary_line_needs_attention(line)});
    }
    set_note_lines(L_Update_Summary, str(ctx_, Str::UpdateSummary), lines, note_colour,
                   failed_colour);
    fit_to_notes();
}

void TFBootTCP::LL_Find_DevicesClick()
{
    FindDevicesDialog find(ctx_, services_, this);
    if (find.exec() != QDialog::Accepted || !find.chosen_address())
        return;
    const std::array<std::uint8_t, 4> octets = find.chosen_address()->octets();
    for (std::size_t i = 0; i < 4; ++i)
        E_IP[i]->setText(QString::number(octets[i]));
    // The same address as before changes no field: the check is undone anyway.
    address_edited();
    Btn_Ping->setFocus(Qt::OtherFocusReason);
}

std::string TFBootTCP::ping_hint(const std::string& address) const
{
    const std::optional<Sentence> hint =
        device_reachability_hint(ctx_.File_ParGen, address, services_.adapters);
    return hint ? sentences_text(ctx_, std::vector{*hint}) : std::string();
}

std::string TFBootTCP::shown_address() const
{
    return device_address(
        {ss(E_IP[0]->text()), ss(E_IP[1]->text()), ss(E_IP[2]->text()), ss(E_IP[3]->text())});
}

void TFBootTCP::address_edited()
{
    ++address_edits_;
    Esegui_Ping = false;
    checked_address_.clear();
    LPing->clear();
    show_ping_hint({});
}

void TFBootTCP::reject()
{
    if (Btn_Stop_Verify->isVisible()) {
        verify_stopped_ = true;
        return;
    }
    QDialog::reject();
}

void TFBootTCP::changeEvent(QEvent* event)
{
    // Back from the file manager, where the updater or the firmware may
    // have been put in place or removed: page 2 says what holds now.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        L_Update_Summary->isVisibleTo(this) && Btn_Update->isEnabled())
        guarded(services_.boxes, this, [this] { show_summary(); });
    QDialog::changeEvent(event);
}

void TFBootTCP::hideEvent(QHideEvent* event)
{
    // Cancel, the close box or the program hid the dialog; a minimised one
    // (a spontaneous hide) is still open and its check goes on.
    if (!event->spontaneous())
        closed_ = true;
    QDialog::hideEvent(event);
}

void TFBootTCP::show_ping_result(const std::string& text, const QColor& colour)
{
    QPalette pal = LPing->palette();
    pal.setColor(QPalette::WindowText, colour);
    LPing->setPalette(pal);
    // The label tells screen readers of its new text itself (a name change)
    // as long as it has no accessible name of its own: it must get none.
    set_caption(LPing, text);
}

void TFBootTCP::LbButton1Click()
{
    Esegui_Ping = false;
    checked_address_.clear();
    // The check processes window events while it waits, so a second click
    // could otherwise start a check inside the running one.
    if (ping_running_)
        return;

    // The fields as numbers; one that is not a number fails here, before
    // anything is sent.
    const std::string address = shown_address();
    if (address.empty()) {
        show_ping_result(str(ctx_, Str::CheckIpAddress), failed_colour);
        return;
    }

    // Ping stays enabled and keeps the focus while the check runs: a
    // disabled button would hand the focus to Cancel, where an impatient
    // Enter would close the dialog. A press meanwhile does nothing.
    ping_running_ = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{ping_running_};

    // What the last check said no longer holds while this one runs.
    LPing->clear();
    show_ping_hint({});

    closed_ = false;
    const unsigned edits_before = address_edits_;
    PingOutcome outcome = PingOutcome::error;
    try {
        QtEventPump pump(closed_);
        outcome = ping_check(services_.echo, services_.clock, pump, address);
    } catch (const std::exception&) {
        // Whatever went wrong, the user is told to check the address.
        outcome = PingOutcome::error;
    }
    // Closed meanwhile: nobody is waiting for the answer. Edited meanwhile:
    // the answer is about an address the fields no longer show.
    if (outcome == PingOutcome::abandoned || closed_ || address_edits_ != edits_before)
        return;

    switch (outcome) {
    case PingOutcome::found:
        Esegui_Ping = true;
        checked_address_ = address;
        show_ping_result(str(ctx_, Str::DeviceFound), found_colour);
        show_ping_hint({});
        // The next step is Next: Enter goes on, unless the user has moved
        // the focus meanwhile.
        if (focusWidget() == Btn_Ping)
            Btn_Next->setFocus(Qt::OtherFocusReason);
        break;
    case PingOutcome::not_found:
        show_ping_result(str(ctx_, Str::DeviceNotFound), failed_colour);
        show_ping_hint(ping_hint(address));
        break;
    case PingOutcome::error:
    case PingOutcome::abandoned:
        show_ping_result(str(ctx_, Str::CheckIpAddress), failed_colour);
        show_ping_hint(ping_hint(address));
        break;
    }
}

void TFBootTCP::LbButton2Click()
{
    if (!Esegui_Ping || checked_address_ != shown_address()) {
        services_.boxes.error(this, str(ctx_, Str::DeviceNotInNetwork));
        return;
    }
    show_page_2();
    // The address the check reached, in the form the updater is given.
    ctx_.Last_IP = checked_address_;
}

void TFBootTCP::LbButton4Click()
{
    // Execute does nothing inside its own run: the check after an update
    // lets window events through.
    if (!Btn_Update->isEnabled())
        return;
    UpdateRequest request;
    request.configuration = open_configuration(ctx_);
    request.device = checked_address_;
    request.options = {CB_Firmware->isChecked(), CB_Read_Firm->isChecked(), CB_Conf->isChecked(),
                       CB_Read_Conf->isChecked()};
    request.dir_app = ctx_.Dir_App;
    request.dir_master = ctx_.Dir_Master;

    Btn_Update->setEnabled(false);
    show_report_link(false);
    show_result({}, note_colour);
    announced_stage_.reset();
    closed_ = false;
    verify_stopped_ = false;
    // Execute comes back after the run; the focus returns to it from Stop.
    struct Restore {
        TFBootTCP* dialog;
        ~Restore()
        {
            const bool had_focus = dialog->Btn_Stop_Verify->hasFocus();
            dialog->Btn_Update->setEnabled(true);
            if (had_focus)
                dialog->Btn_Update->setFocus(Qt::OtherFocusReason);
            dialog->show_stop_verify(false);
        }
    } restore{this};

    // Without the main window's Start_Program (a dialog on its own) no
    // updater is started: the run reports it as not started.
    class NoStarter final : public UpdaterStarter {
    public:
        LaunchOutcome start_updater(const std::string&, const std::string&,
                                    const LaunchOptions&) override
        {
            return LaunchOutcome{};
        }
    } no_starter;
    QtEventPump pump(closed_, verify_stopped_);
    const UpdateServices services{starter_ ? *starter_ : no_starter, services_.echo,
                                  services_.clock, pump, services_.adapters};
    const CommissionResult result =
        run_update(ctx_, request, services, ctx_.Verify_Seconds * 1000,
                   [this](const UpdateEvent& event) { show_update_event(event); });
    // Refused before anything ran: said as every refusal of Execute is.
    if (!result.refusal.empty()) {
        show_result({}, note_colour);
        show_summary();
        services_.boxes.error(this, refusal_text(ctx_, result));
        return;
    }
    // Closed meanwhile: the record is written; nobody reads the verdict.
    if (closed_)
        return;
    // The run may have put the updater or the image in place, or found
    // them gone: the summary tells what holds now.
    show_summary();
    show_result(sentences_text(ctx_, commission_sentences(result)),
                verdict_colour(commission_verdict(result)));
    show_report_link(result.report.ok());
}

void TFBootTCP::show_update_event(const UpdateEvent& event)
{
    if (closed_)
        return;
    using Kind = UpdateEvent::Kind;
    switch (event.stage) {
    case UpdateStage::updater:
        if (event.kind == Kind::progress)
            show_result(str(ctx_, Str::UpdaterRunning,
                            {std::to_string(event.elapsed_ms / 1000),
                             std::to_string(event.bound_ms / 1000)}),
                        note_colour, progress_announcement(event.stage, event.elapsed_ms));
        else if (event.kind == Kind::finished)
            show_result(sentences_text(ctx_, event.sentences),
                        event.ok ? found_colour
                        : !event.sentences.empty() &&
                                event.sentences.front().id == Str::UpdaterStillRunning
                            ? unknown_colour
                            : failed_colour);
        break;
    case UpdateStage::verification:
        if (event.kind != Kind::progress)
            break;
        if (!Btn_Stop_Verify->isVisible()) {
            show_stop_verify(true);
            Btn_Stop_Verify->setFocus(Qt::OtherFocusReason);
        }
        show_result(str(ctx_, Str::VerifyWaiting,
                        {event.subject, std::to_string(event.elapsed_ms / 1000),
                         std::to_string(event.bound_ms / 1000)}),
                    note_colour, progress_announcement(event.stage, event.elapsed_ms));
        break;
    default:
        break;
    }
}

} // namespace trellan
