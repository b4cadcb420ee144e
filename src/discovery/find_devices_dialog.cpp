// The "Find devices" dialog; see find_devices_dialog.h.
#include "discovery/find_devices_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include "common/product.h"
#include "discovery/known_addresses.h"
#include "i18n/str.h"
#include "platform/network_adapters.h"
#include "view/form.h"
#include "view/icons.h"
#include "view/keys.h"
#include "view/services.h"
#include "view/widgets.h"

namespace trellan {
namespace {

// The dialog has a fixed client size, so the positions below are worked out from these numbers.
// The inner width between the margins is 640 - 2 * 16 = 608.
constexpr int client_width = 640;
constexpr int client_height = 380;
constexpr int button_panel_height = 40;
constexpr int margin = 16;

// The values are column indexes of LV_Devices, so the header labels set in Set_Lang must stay in
// this order.
enum Column { address_column, mac_column, answer_column, configurations_column, conflict_column };
// Must equal the number of Column values: show_device colours and sets tool-tips by counting up to
// it.
constexpr int column_count = 5;

const QColor conflict_colour(200, 0, 0);
const QColor own_colour(110, 110, 110);

// A caption without its colon, for an accessible name.
QString bare(const std::string& caption)
{
    // Trimming comes first, because a blank after the colon would hide it from endsWith. The
    // second trim removes a blank that stood before it: "Range : " becomes "Range :", then "Range
    // ", then "Range".
    QString text = qs(caption).trimmed();
    while (text.endsWith(':'))
        text.chop(1);
    return text.trimmed();
}

// The width a cell of `view` needs to show `text` whole, as its delegate
// draws it: the text and the style's margins.
int cell_width(const QTreeWidget* view, const std::string& text)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(view->font());
    // Without HasDisplay the style takes the cell as having no text and leaves the text out of the
    // size.
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = qs(text);
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width();
}

// Reports the search's progress to the window, from the searching thread.
class WindowObserver final : public SweepObserver {
public:
    // The observer lives on the worker's stack. It only refers to `stop`, which must outlive it;
    // the callbacks are its own copies.
    WindowObserver(std::function<void(std::function<void()>)> post, std::atomic<bool>& stop,
                   std::function<void(const FoundDevice&)> found,
                   std::function<void(std::size_t, std::size_t, std::size_t)> progress)
        : post_(std::move(post)), stop_(stop), found_(std::move(found)),
          progress_(std::move(progress))
    {
    }
    void found(const FoundDevice& device) override
    {
        // The callback and the device are copied into the closure, since it may run after this
        // call has returned and even after the observer is gone.
        post_([f = found_, device] { f(device); });
    }
    void progress(std::size_t asked, std::size_t total, std::size_t answered) override
    {
        post_([p = progress_, asked, total, answered] { p(asked, total, answered); });
    }
    // This is how the dialog's stop flag reaches the running search; the flag is atomic because
    // the window thread sets it while the worker reads it.
    bool stopped() const override { return stop_.load(); }

private:
    std::function<void(std::function<void()>)> post_;
    std::atomic<bool>& stop_;
    std::function<void(const FoundDevice&)> found_;
    std::function<void(std::size_t, std::size_t, std::size_t)> progress_;
};

} // namespace

// Builds the widgets with provisional places, connects them, and leaves words, widths and final
// positions to Set_Lang. No search starts here; that waits for the dialog to be shown.
FindDevicesDialog::FindDevicesDialog(AppContext& ctx, Services& services, QWidget* parent,
                                     SweepSystem system)
    : QDialog(parent, fixed_dialog_flags), ctx_(ctx), services_(services),
      system_(std::move(system))
{
    setObjectName("FFindDevices");
    apply_form_style(this);

    const TitlePanel title = make_title_panel(this, client_width);
    P_Title = title.P_Title;
    L_SW_Code = title.L_SW_Code;
    L_SW_Desc = title.L_SW_Desc;
    set_caption(L_SW_Code, std::string(SW_Code));

    L_Adapter = make_label(this, "L_Adapter", margin, 82);
    CB_Adapter = new QComboBox(this);
    CB_Adapter->setObjectName("CB_Adapter");
    L_Adapter->setBuddy(CB_Adapter);
    L_Range = make_label(this, "L_Range", margin, 82);
    E_Range = new QLineEdit(this);
    E_Range->setObjectName("E_Range");
    L_Range->setBuddy(E_Range);

    PB_Find = new QProgressBar(this);
    PB_Find->setObjectName("PB_Find");
    // The bar is 640 - 32 - 110 = 498 wide and ends at 514, which leaves 10 before Stop at 524.
    // Set_Lang keeps that gap when Stop grows.
    PB_Find->setGeometry(margin, 111, client_width - 2 * margin - 110, 21);
    PB_Find->setRange(0, 1);
    PB_Find->setValue(0);
    PB_Find->setTextVisible(false);
    Btn_Stop = make_push_button(this, "Btn_Stop", client_width - margin - 100, 109, 100, 25);
    Btn_Stop->setIcon(picture(Picture::cancel));

    L_Find_Status = make_label(this, "L_Find_Status", margin, 140);

    LV_Devices = new QTreeWidget(this);
    LV_Devices->setObjectName("LV_Devices");
    LV_Devices->setGeometry(margin, 160, client_width - 2 * margin,
                            client_height - button_panel_height - 160 - 10);
    LV_Devices->setColumnCount(column_count);
    LV_Devices->setRootIsDecorated(false);
    LV_Devices->setUniformRowHeights(true);
    LV_Devices->setSelectionMode(QAbstractItemView::SingleSelection);
    LV_Devices->setAllColumnsShowFocus(true);
    LV_Devices->header()->setStretchLastSection(false);
    LV_Devices->header()->setSectionResizeMode(configurations_column, QHeaderView::Stretch);
    // The columns' widths follow their captions and words (Set_Lang).

    P_Button = make_button_panel(this, client_width, client_height, button_panel_height);
    // Where each button goes and how wide it is depends on its caption
    // (Set_Lang).
    const int button_top = (button_panel_height - 25) / 2;
    Btn_Rescan = make_push_button(P_Button, "Btn_Rescan", margin, button_top, 120, 25);
    Btn_Rescan->setIcon(picture(Picture::ping));
    Btn_Use = make_push_button(P_Button, "Btn_Use", 0, button_top, 110, 25);
    Btn_Use->setIcon(picture(Picture::next));
    Btn_Close = make_push_button(P_Button, "Btn_Close", 0, button_top, 110, 25);
    Btn_Close->setIcon(picture(Picture::cancel));
    for (QPushButton* b : {Btn_Stop, Btn_Rescan, Btn_Use, Btn_Close}) {
        b->setIconSize(QSize(16, 16));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the range
        // field would then also press one of them besides starting the search.
        b->setAutoDefault(false);
    }
    // Use waits for a selected device row and Stop for a running search.
    Btn_Use->setEnabled(false);
    Btn_Stop->setEnabled(false);

    // `activated` fires only when the user picks an entry, so filling the box or setting its index
    // from code does not start a search.
    connect_guarded(CB_Adapter, &QComboBox::activated, this, services_.boxes,
                    [this] { adapter_chosen(); });
    connect_guarded(E_Range, &QLineEdit::returnPressed, this, services_.boxes,
                    [this] { start_search(); });
    connect_guarded(Btn_Rescan, &QPushButton::clicked, this, services_.boxes,
                    [this] { start_search(); });
    // Only raises the flag and does not join. The search then ends by itself and still delivers
    // its outcome, so search_ended can say how far it got; stop_search, by contrast, drops that
    // outcome.
    connect(Btn_Stop, &QPushButton::clicked, this, [this] { stop_.store(true); });
    connect_guarded(Btn_Use, &QPushButton::clicked, this, services_.boxes,
                    [this] { use_selected(); });
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter and a double click on a row.
    connect_guarded(LV_Devices, &QTreeWidget::itemActivated, this, services_.boxes,
                    [this] { use_selected(); });
    connect_guarded(LV_Devices, &QTreeWidget::itemSelectionChanged, this, services_.boxes,
                    [this] { selection_changed(); });

    use_desktop_keys(this, Btn_Close);
    set_fixed_client_size(this, client_width, client_height);
    // Comes last because it measures and moves nearly all of the widgets made above.
    Set_Lang();
}

FindDevicesDialog::~FindDevicesDialog()
{
    // The worker uses this object through a plain `this`, so it must be joined before the members
    // go. Destroying a std::thread that is still joinable would also end the program.
    stop_search();
}

// Puts the words of the current language on the widgets and then lays them out again. The captions
// have to be set first, since the widths below are measured from them. It can be called again at
// any later time, as each position is computed afresh from the constants and the fitted widths.
void FindDevicesDialog::Set_Lang()
{
    setWindowTitle(qs(str(ctx_, Str::FindDevices)));
    set_caption(L_SW_Desc, str(ctx_, Str::FindDevices));
    set_caption(L_Adapter, str(ctx_, Str::FindAdapter));
    set_caption(L_Range, str(ctx_, Str::FindRange));
    set_caption(Btn_Stop, str(ctx_, Str::FindStop));
    set_caption(Btn_Rescan, str(ctx_, Str::FindRescan));
    set_caption(Btn_Use, str(ctx_, Str::FindUse));
    set_caption(Btn_Close, str(ctx_, Str::FindClose));
    CB_Adapter->setAccessibleName(bare(str(ctx_, Str::FindAdapter)));
    E_Range->setAccessibleName(bare(str(ctx_, Str::FindRange)));
    PB_Find->setAccessibleName(qs(str(ctx_, Str::FindDevices)));
    LV_Devices->setAccessibleName(qs(str(ctx_, Str::FindDevices)));
    LV_Devices->setHeaderLabels(
        {qs(str(ctx_, Str::FindColumnAddress)), qs(str(ctx_, Str::FindColumnMac)),
         qs(str(ctx_, Str::FindColumnAnswer)), qs(str(ctx_, Str::FindColumnConfigurations)),
         qs(str(ctx_, Str::FindConflict))});

    // Each column holds its caption and what it shows whole: the widest
    // address, the two hardware addresses of a conflict, the words of the
    // answer and the conflict. The configurations take the rest.
    const auto fit_column = [this](int column, int at_least,
                                   std::initializer_list<std::string> texts) {
        // The width is the largest of the given minimum, the header caption's own need and each
        // sample text.
        int width = std::max(at_least, LV_Devices->header()->sectionSizeHint(column));
        for (const std::string& text : texts)
            width = std::max(width, cell_width(LV_Devices, text));
        LV_Devices->setColumnWidth(column, width);
    };
    // The zeros are only samples of full length; no such address is shown.
    fit_column(address_column, 90, {"000.000.000.000"});
    fit_column(mac_column, 0, {"00:00:00:00:00:00 00:00:00:00:00:00"});
    fit_column(
        answer_column, 95,
        {str(ctx_, Str::FindByEcho), str(ctx_, Str::FindByArp), str(ctx_, Str::FindThisComputer)});
    fit_column(conflict_column, 70, {str(ctx_, Str::FindConflict)});

    // The buttons are as wide as their captions need, at least as drawn;
    // Stop and the progress bar share their row.
    const int stop_width = fit_button_to_caption(Btn_Stop, 100);
    // Stop keeps its right edge at the margin and grows to the left. With a width of 130 it starts
    // at 640 - 16 - 130 = 494, and the bar becomes 494 - 10 - 16 = 468 wide.
    Btn_Stop->move(client_width - margin - stop_width, Btn_Stop->y());
    PB_Find->resize(Btn_Stop->x() - 10 - margin, PB_Find->height());
    fit_button_to_caption(Btn_Rescan, 120);
    const int close_width = fit_button_to_caption(Btn_Close, 110);
    // Close has to be placed before Use, whose position is taken from it. With both 110 wide,
    // Close starts at 514 and Use at 514 - 8 - 110 = 396.
    Btn_Close->move(client_width - margin - close_width, Btn_Close->y());
    const int use_width = fit_button_to_caption(Btn_Use, 110);
    Btn_Use->move(Btn_Close->x() - 8 - use_width, Btn_Use->y());

    // The fields follow their captions, whose width the language sets.
    const int gap = 6;
    // The row is chained from left to right: each item starts where the one before it ends, so the
    // order of these steps matters. With captions 50 and 40 wide, the box starts at 72, the range
    // caption at 325 and the range field at 371.
    const int adapter_left = L_Adapter->x() + L_Adapter->width() + gap;
    CB_Adapter->setGeometry(adapter_left, 78, 240, 22);
    L_Range->move(CB_Adapter->geometry().right() + 14, 82);
    const int range_left = L_Range->x() + L_Range->width() + gap;
    // The field takes what is left up to the margin, but stays at least 100 wide when long
    // captions use up the row.
    E_Range->setGeometry(range_left, 78, std::max(client_width - margin - range_left, 100), 22);
}

void FindDevicesDialog::showEvent(QShowEvent* event)
{
    // The lists are filled and the first search is started before the base class handles the
    // event. An exception in FormShow is left to `guarded`, so the centring and the base call
    // still follow.
    if (is_opening(*event)) {
        guarded(services_.boxes, this, [this] { FormShow(); });
        center_on_owner(this);
    }
    QDialog::showEvent(event);
}

// Both accept and reject hide the dialog, so each way of closing it passes here. If the search has
// already been stopped, stop_search does nothing.
void FindDevicesDialog::hideEvent(QHideEvent* event)
{
    // Closed (not minimised): the search ends with the dialog.
    if (!event->spontaneous())
        stop_search();
    QDialog::hideEvent(event);
}

void FindDevicesDialog::FormShow()
{
    // A dialog object can be shown again; an address chosen the last time must not be taken for a
    // new choice.
    chosen_.reset();
    LV_Devices->clear();
    fill_adapters();
    // The adapter that shares the configuration's subnet; with none, nothing
    // is searched until the technician chooses one.
    const Result<std::vector<AdapterAddress>> adapters = services_.adapters.addresses();
    const std::optional<Ipv4Address> own = configuration_address(ctx_.File_ParGen);
    // Stays empty when the adapters cannot be read, when the configuration gives no address, or
    // when no adapter fits it.
    const std::optional<AdapterAddress> shared =
        adapters && own ? adapter_for(*adapters, *own) : std::nullopt;
    // An index of -1 leaves the box without a choice, and start_search then passes an empty
    // adapter name to the plan.
    CB_Adapter->setCurrentIndex(shared ? CB_Adapter->findData(qs(shared->adapter)) : -1);
    if (!shared) {
        E_Range->clear();
        PB_Find->setValue(0);
        // Two cases end here: the adapters were read but none fits, or they could not be read, and
        // then the reason is shown.
        show_status(adapters ? str(ctx_, Str::FindChooseAdapter)
                             : str(ctx_, Str::FindSweepFailed, {adapters.message()}));
        CB_Adapter->setFocus();
        return;
    }
    // The range must be in the field before the search starts, because start_search reads it from
    // there.
    E_Range->setText(qs(default_range(shared->subnet).text()));
    start_search();
    LV_Devices->setFocus();
}

void FindDevicesDialog::fill_adapters()
{
    CB_Adapter->clear();
    const Result<std::vector<AdapterAddress>> adapters = services_.adapters.addresses();
    // The box simply stays empty; the callers read the adapters themselves and report the failure.
    if (!adapters)
        return;
    for (const AdapterAddress& a : *adapters) {
        // An adapter with several addresses gets one entry, labelled with the first subnet listed
        // for it. The item's data holds the bare name, which the lookups use instead of the label.
        if (a.loopback || CB_Adapter->findData(qs(a.adapter)) >= 0)
            continue;
        // Text from the system: the combo box shows it as plain text.
        CB_Adapter->addItem(qs(a.adapter + " (" + a.subnet.text() + ")"), qs(a.adapter));
    }
}

// Replaces whatever range was typed with the default of the chosen adapter, then searches. If the
// adapter is no longer listed, the range stays as it is and start_search decides what to do with
// it.
void FindDevicesDialog::adapter_chosen()
{
    const std::string name = ss(CB_Adapter->currentData().toString());
    const Result<std::vector<AdapterAddress>> adapters = services_.adapters.addresses();
    if (adapters)
        for (const AdapterAddress& a : *adapters)
            if (a.adapter == name && !a.loopback) {
                // The first address that is not loopback decides, the same one whose subnet
                // fill_adapters put in the label.
                E_Range->setText(qs(default_range(a.subnet).text()));
                break;
            }
    start_search();
}

void FindDevicesDialog::start_search()
{
    // Has to come first: assigning a new thread to worker_ while the old one is joinable would end
    // the program, and both searches would share system_ and stop_.
    stop_search();
    LV_Devices->clear();
    chosen_.reset();
    Btn_Use->setEnabled(false);

    const Result<std::vector<AdapterAddress>> adapters = services_.adapters.addresses();
    if (!adapters) {
        show_status(str(ctx_, Str::FindSweepFailed, {adapters.message()}));
        return;
    }
    const std::string adapter =
        CB_Adapter->currentIndex() >= 0 ? ss(CB_Adapter->currentData().toString()) : std::string();
    // Held by shared pointers, as is the plan, so that the worker's closure keeps them alive after
    // this method has returned.
    auto known = std::make_shared<KnownAddresses>(
        known_addresses(ctx_.Dir_Projects, ctx_.Proj_Name, ctx_.Last_IP));
    auto planned = make_sweep_plan(*adapters, adapter, ss(E_Range->text()), *known);
    // A plan that is refused comes back as a sentence. Nothing is running at this point, so
    // returning leaves the dialog idle with the reason in the status line.
    if (const Sentence* refusal = std::get_if<Sentence>(&planned)) {
        PB_Find->setValue(0);
        show_status(sentences_text(ctx_, std::vector{*refusal}));
        return;
    }
    auto plan = std::make_shared<SweepPlan>(std::move(std::get<SweepPlan>(planned)));

    // Each search gets its own number, which its reports carry. If search 1 is stopped, the count
    // goes to 2 and the next search gets 3, so late reports marked 1 no longer match.
    const unsigned generation = ++generation_;
    running_ = true;
    // Cleared only now that no worker is left to see it; a flag still set from the last stop would
    // end the new search at once.
    stop_.store(false);
    PB_Find->setRange(0, static_cast<int>(plan->targets.size()));
    PB_Find->setValue(0);
    Btn_Stop->setEnabled(true);
    show_progress(0, plan->targets.size(), 0);

    // Every report goes to the window thread, and only while this dialog
    // and this search are still there.
    QPointer<FindDevicesDialog> self(this);
    const auto post = [self, generation](std::function<void()> fn) {
        // The check is made when the report runs, not when it is posted, since the dialog may have
        // been closed or a new search started in between. `self` turns null once the dialog is
        // destroyed.
        on_window_thread([self, generation, fn = std::move(fn)] {
            if (self && self->generation_ == generation)
                fn();
        });
    };
    // Capturing `this` is sound because the destructor joins the thread. The worker leaves the
    // widgets alone: each change to them goes through `post` to the window thread.
    worker_ = std::thread([this, post, plan, known] {
        WindowObserver observer(
            post, stop_, [this](const FoundDevice& d) { show_device(d); },
            [this](std::size_t a, std::size_t t, std::size_t n) { show_progress(a, t, n); });
        SweepOutcome outcome;
        // An exception that left the thread function would end the program, so it is turned into
        // an outcome with an error, which search_ended shows like any other failure.
        try {
            outcome = run_sweep(*plan, *known, system_, observer);
        } catch (const std::exception& e) {
            outcome.error = e.what();
        }
        // The last thing the worker does, so the join in search_ended hardly has to wait.
        post([this, outcome] { search_ended(outcome); });
    });
}

// Ends a running search and waits for it; does nothing when there is none. The window thread
// blocks until the worker has seen the flag, which the search asks for at least every 10 ms. The
// wait cannot lock up on a report, because reports are queued and the worker does not wait for
// them.
void FindDevicesDialog::stop_search()
{
    if (!worker_.joinable())
        return;
    stop_.store(true);
    worker_.join();
    // What the stopped search still posts is dropped.
    ++generation_;
    // Done here because the search's own search_ended carries the old number and will not run.
    running_ = false;
    Btn_Stop->setEnabled(false);
}

// Adds a row for a new address or refreshes the one it has, as the same address is reported again
// when more is known of it. The rows are kept in ascending order of the address bits.
void FindDevicesDialog::show_device(const FoundDevice& device)
{
    const QString address = qs(device.address.text());
    QTreeWidgetItem* item = nullptr;
    int insert_at = LV_Devices->topLevelItemCount();
    for (int i = 0; i < LV_Devices->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = LV_Devices->topLevelItem(i);
        // The address is kept as a number beside its text, so rows are compared by value and
        // use_selected need not parse the text.
        const std::uint32_t bits = row->data(address_column, Qt::UserRole).toUInt();
        if (bits == device.address.bits()) {
            item = row;
            break;
        }
        // The first larger row shows that the address is not listed yet and where it belongs. With
        // rows 10 and 20, a new 15 stops at index 1 and is inserted there.
        if (bits > device.address.bits()) {
            insert_at = i;
            break;
        }
    }
    if (!item) {
        item = new QTreeWidgetItem();
        item->setData(address_column, Qt::UserRole, device.address.bits());
        LV_Devices->insertTopLevelItem(insert_at, item);
        // The first row that is not this computer's own becomes the current one. Later reports
        // leave it alone, so a choice made during the search is kept.
        if (!LV_Devices->currentItem() && !device.this_computer)
            LV_Devices->setCurrentItem(item);
    }
    // A space between the addresses, as in the sample that sets this column's width in Set_Lang.
    std::string macs;
    for (const std::string& mac : device.hardware_addresses)
        macs += (macs.empty() ? "" : " ") + mac;
    std::string holders;
    for (const std::string& name : device.configurations)
        holders += (holders.empty() ? "" : ", ") + name;
    item->setText(address_column, address);
    item->setText(mac_column, qs(macs));
    // Being this computer's own address takes precedence over how it answered.
    item->setText(answer_column, qs(str(ctx_, device.this_computer ? Str::FindThisComputer
                                              : device.by == AnsweredBy::echo ? Str::FindByEcho
                                                                              : Str::FindByArp)));
    item->setText(configurations_column, qs(holders));
    item->setText(conflict_column,
                  device.conflict() ? qs(str(ctx_, Str::FindConflict)) : QString());
    // Kept as a flag so that selection_changed and use_selected do not depend on the translated
    // words in the cell.
    item->setData(answer_column, Qt::UserRole, device.this_computer);
    for (int c = 0; c < column_count; ++c) {
        // A conflict outranks the computer's own colour: an own address that is also in conflict
        // is shown in red.
        if (device.conflict())
            item->setForeground(c, conflict_colour);
        else if (device.this_computer)
            item->setForeground(c, own_colour);
        // Names and addresses from files and the network: plain text, and
        // the whole of a long one as its tool-tip.
        item->setToolTip(c, plain_tool_tip(ss(item->text(c))));
    }
    // Called even though the selection may not have changed: a new row is selected before its
    // own-address flag is set, and a refresh can change the flag of the current row.
    selection_changed();
}

void FindDevicesDialog::show_progress(std::size_t asked, std::size_t total, std::size_t answered)
{
    // The upper end is at least 1, because a QProgressBar with the range 0 to 0 shows a busy
    // animation instead of an empty bar.
    PB_Find->setRange(0, static_cast<int>(std::max<std::size_t>(total, 1)));
    PB_Find->setValue(static_cast<int>(asked));
    show_status(str(ctx_, Str::FindProgress,
                    {std::to_string(asked), std::to_string(total), std::to_string(answered)}));
}

// Runs on the window thread when a search finished, failed or was ended with the Stop button.
// After stop_search it is not reached, since the number has moved on.
void FindDevicesDialog::search_ended(const SweepOutcome& outcome)
{
    // A finished thread stays joinable until it is joined. Doing it here lets a later stop_search
    // return at once and start_search assign a new thread.
    if (worker_.joinable())
        worker_.join();
    running_ = false;
    Btn_Stop->setEnabled(false);
    const bool had_focus = Btn_Stop->hasFocus();
    // This computer's own addresses are not counted as devices: five entries with one own address
    // give 4.
    std::size_t devices = 0;
    for (const FoundDevice& d : outcome.devices)
        devices += d.this_computer ? 0 : 1;
    // An error is looked at first, so its reason is shown even if the search was stopped as well.
    if (outcome.error) {
        show_status(str(ctx_, Str::FindSweepFailed, {*outcome.error}));
    } else if (outcome.stopped) {
        show_status(str(ctx_, Str::FindStopped,
                        {std::to_string(outcome.asked), std::to_string(outcome.total)}));
    } else {
        // A completed search shows a full bar whatever the last progress report was; a stopped one
        // leaves the bar where it got to.
        PB_Find->setValue(PB_Find->maximum());
        show_status(
            str(ctx_, Str::FindDone, {std::to_string(devices), std::to_string(outcome.total)}));
    }
    if (had_focus)
        (LV_Devices->topLevelItemCount() ? static_cast<QWidget*>(LV_Devices) : Btn_Rescan)
            ->setFocus(Qt::OtherFocusReason);
}

void FindDevicesDialog::show_status(const std::string& text)
{
    // Shortened to the 608 between the margins, since an error text from the system can be of any
    // length.
    set_elided_caption(L_Find_Status, text, client_width - 2 * margin);
}

void FindDevicesDialog::selection_changed()
{
    const QTreeWidgetItem* item = LV_Devices->currentItem();
    // The current row need not be a selected one, so both are checked. Rows of this computer's own
    // addresses can be selected but not used.
    Btn_Use->setEnabled(item && item->isSelected() &&
                        !item->data(answer_column, Qt::UserRole).toBool());
}

// Reached from the button and also from Enter or a double click on a row, which work even while
// Use is disabled; that is why the row is checked again here.
void FindDevicesDialog::use_selected()
{
    const QTreeWidgetItem* item = LV_Devices->currentItem();
    // This computer's own addresses are never a device's.
    if (!item || item->data(answer_column, Qt::UserRole).toBool())
        return;
    // Stored before accept, so that the caller finds the address as soon as the dialog has closed.
    chosen_ = Ipv4Address(item->data(address_column, Qt::UserRole).toUInt());
    stop_search();
    accept();
}

} // namespace trellan
