// The communication settings dialog.
#include "comm/par_gen_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <span>

#include "comm/network_findings.h"
#include "comm/pargen_check.h"
#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/product.h"
#include "common/xml_doc.h"
#include "context/configuration.h"
#include "context/configuration_lock.h"
#include "i18n/lock_messages.h"
#include "i18n/str.h"
#include "view/accessibility.h"
#include "view/form.h"
#include "view/icons.h"
#include "view/keys.h"
#include "view/services.h"
#include "view/widgets.h"

namespace trellan {
namespace {

constexpr int client_width = 312;
constexpr int group_left = 8;
constexpr int group_width = 296;
constexpr int first_group_top = 70;
constexpr int group_gap = 15;
// A collapsed group shows only its caption strip.
constexpr int collapsed_height = 26;
// Between the Ethernet group and the findings under it.
constexpr int findings_gap = 6;
// Dark amber: a warning, not a refusal.
const QColor findings_colour(150, 75, 0);

constexpr std::array<int, octets_per_address> octet_lefts = {16, 82, 148, 214};
constexpr int octet_width = 60;
constexpr int octet_height = 21;
constexpr int ip_top = 43;
constexpr int sm_top = 98;
constexpr int gat_top = 154;

// The values the controls hold before the first opening has loaded anything;
// a first opening whose file cannot be parsed shows these.
ParGenValues initial_values()
{
    ParGenValues v = pargen_defaults();
    v.octets[ip_offset + 3] = "10";
    return v;
}

// The small square with a minus (collapse) or a plus (expand).
QIcon fold_icon(bool plus)
{
    QPixmap pm(11, 11);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(120, 120, 110));
    p.setBrush(QColor(251, 250, 244));
    p.drawRect(0, 0, 10, 10);
    p.setPen(QColor(40, 40, 40));
    p.drawLine(3, 5, 7, 5);
    if (plus)
        p.drawLine(5, 3, 5, 7);
    return QIcon(pm);
}

QPushButton* make_fold_button(QGroupBox* group, const char* name, bool plus)
{
    // An icon button, so the keyboard's focus shows on the small square too.
    auto* b = new IconButton(group);
    b->setObjectName(name);
    b->setGeometry(280, 10, 11, 11);
    b->setIcon(fold_icon(plus));
    b->setIconSize(QSize(11, 11));
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet("QPushButton { border: none; padding: 0; background: transparent; }");
    return b;
}

// The caption sits on the frame's top line, as on the classic group box:
// the style's own caption strip above the frame would leave a folded group
// (26 px) as a bare sliver under its caption.
void style_group(QGroupBox* group)
{
    group->setStyleSheet(
        "QGroupBox { border: 1px solid rgb(192, 192, 184); border-radius: 2px;"
        " margin-top: 7px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 8px; padding: 0 2px; }");
}

QGroupBox* make_group(QWidget* parent, const char* name, int top, int height)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName(name);
    style_group(group);
    group->setGeometry(group_left, top, group_width, height);
    return group;
}

} // namespace

TFParGen::TFParGen(AppContext& ctx, Services& services, QWidget* parent)
    : QDialog(parent, fixed_dialog_flags), ctx_(ctx), services_(services)
{
    setObjectName("FParGen");
    apply_form_style(this);

    const TitlePanel title = make_title_panel(this, client_width);
    L_SW_Code = title.L_SW_Code;
    L_SW_Desc = title.L_SW_Desc;

    QGroupBox* const GB_wMBus = make_group(this, "GB_wMBus", first_group_top, 58);
    wmbus_fold_.group = GB_wMBus;
    L_wMBus_Mode = make_label(GB_wMBus, "L_wMBus_Mode", 16, 24);
    CB_wMBus_Mode = new QComboBox(GB_wMBus);
    CB_wMBus_Mode->setObjectName("CB_wMBus_Mode");
    CB_wMBus_Mode->setEditable(false);
    CB_wMBus_Mode->setGeometry(84, 21, 191, 22);
    wmbus_fold_.lowest = CB_wMBus_Mode;
    wmbus_fold_.collapse = make_fold_button(GB_wMBus, "Btn_wMBus_Collapse", false);
    wmbus_fold_.expand = make_fold_button(GB_wMBus, "Btn_wMBus_Expande", true);

    QGroupBox* const GB_Ethernet = make_group(this, "GB_Ethernet", 143, 190);
    ethernet_fold_.group = GB_Ethernet;
    L_Eth_IP = make_label(GB_Ethernet, "L_Eth_IP", 16, 24);
    L_Eth_SM = make_label(GB_Ethernet, "L_Eth_SM", 16, 79);
    CB_Eth_EN_GAT = new QCheckBox(GB_Ethernet);
    CB_Eth_EN_GAT->setObjectName("CB_Eth_EN_GAT");
    CB_Eth_EN_GAT->move(16, 134);

    static constexpr std::array<const char*, pargen_octet_count> octet_names = {
        "E_Eth_IP1", "E_Eth_IP2", "E_Eth_IP3",  "E_Eth_IP4",  "E_Eth_SM1",  "E_Eth_SM2",
        "E_Eth_SM3", "E_Eth_SM4", "E_Eth_GAT1", "E_Eth_GAT2", "E_Eth_GAT3", "E_Eth_GAT4"};
    constexpr std::size_t address_count = pargen_octet_count / octets_per_address;
    static constexpr std::array<const char*, address_count*(octets_per_address - 1)> dot_names = {
        "L_Dot_IP1", "L_Dot_IP2",  "L_Dot_IP3",  "L_Dot_SM1", "L_Dot_SM2",
        "L_Dot_SM3", "L_Dot_GAT1", "L_Dot_GAT2", "L_Dot_GAT3"};
    // One row per address, a dot between two octets.
    constexpr std::array<int, address_count> row_tops = {ip_top, sm_top, gat_top};
    for (std::size_t field = 0; field < pargen_octet_count; ++field) {
        const std::size_t row = field / octets_per_address;
        const std::size_t col = field % octets_per_address;
        auto* edit = new QLineEdit(GB_Ethernet);
        edit->setObjectName(octet_names[field]);
        edit->setGeometry(octet_lefts[col], row_tops[row], octet_width, octet_height);
        // Any text a file may hold fits, so a hand-edited file that is opened
        // and saved again keeps its texts (Qt's default would cut at 32767).
        edit->setMaxLength(static_cast<int>(max_xml_file_size));
        octet_fields_[field] = edit;
        if (col + 1 < octets_per_address) {
            QLabel* dot =
                make_label(GB_Ethernet, dot_names[row * (octets_per_address - 1) + col],
                           octet_lefts[col] + octet_width + 1, row_tops[row] + 4, LabelStyle::bold);
            set_caption(dot, ".");
        }
    }
    ethernet_fold_.lowest = octet_fields_.back();
    // Under the groups, shown only while the values say something worth
    // knowing; Move_GroupBoxs makes room for it.
    L_Net_Findings = make_note_label(this, "L_Net_Findings", group_left, 0, group_width);
    ethernet_fold_.collapse = make_fold_button(GB_Ethernet, "Btn_Ethernet_Collapse", false);
    ethernet_fold_.expand = make_fold_button(GB_Ethernet, "Btn_Ethernet_Expande", true);

    const OkCancel buttons = make_ok_cancel(this, this, {71, 346}, {192, 346}, {112, 28});
    Btn_OK = buttons.Btn_OK;
    Btn_Cancel = buttons.Btn_Cancel;
    Btn_OK->setDefault(true);

    // The group boxes' style sheet keeps the form's font from reaching the
    // controls inside them, which would then take the desktop's font and
    // grow over their neighbours; they are given it outright.
    for (QGroupBox* group : {GB_wMBus, GB_Ethernet})
        for (QWidget* w : group->findChildren<QWidget*>())
            if (!w->testAttribute(Qt::WA_SetFont))
                w->setFont(font());

    // Creation order as the dialog has always had it. The initial values are
    // set before the change handlers are connected, so a fresh dialog counts
    // as unchanged.
    CB_wMBus_Mode->clear();
    CB_wMBus_Mode->addItems({"S", "T"});
    show_values(initial_values());
    set_caption(L_SW_Code, std::string(SW_Code));
    GB_wMBus->hide();
    GB_Ethernet->hide();
    Collapse_Expand_Creation();
    Move_GroupBoxs();
    Set_Lang();

    MessageBoxes& boxes = services_.boxes;
    for (QLineEdit* edit : octet_fields_)
        connect_guarded(edit, &QLineEdit::textChanged, this, boxes, [this] { On_Change(); });
    connect_guarded(CB_wMBus_Mode, &QComboBox::currentIndexChanged, this, boxes,
                    [this] { On_Change(); });
    connect_guarded(CB_Eth_EN_GAT, &QCheckBox::clicked, this, boxes, [this] { On_Click(); });
    connect_guarded(Btn_OK, &QPushButton::clicked, this, boxes, [this] { Btn_OKClick(); });
    connect_guarded(Btn_Cancel, &QPushButton::clicked, this, boxes, [this] { Btn_CancelClick(); });
    for (FoldGroup* fold : {&wmbus_fold_, &ethernet_fold_}) {
        connect_guarded(fold->collapse, &QPushButton::clicked, this, boxes,
                        [this, fold] { Btn_GB_Collapse(*fold); });
        connect_guarded(fold->expand, &QPushButton::clicked, this, boxes,
                        [this, fold] { Btn_GB_Expande(*fold); });
    }
    // The gateway's octets are kept, read and written as they stand; they
    // are only out of reach while the gateway is off.
    connect_guarded(CB_Eth_EN_GAT, &QCheckBox::toggled, this, boxes,
                    [this] { enable_gateway_fields(); });
    // Typing an address as "192.168.0.5" walks the twelve fields; the full
    // stop itself never belongs in an octet.
    walk_fields_on_full_stop({octet_fields_.begin(), octet_fields_.end()},
                             /*last_takes_full_stop=*/false);
    // A whole address pasted into one field of a row fills the row.
    for (std::size_t row = 0; row < pargen_octet_count; row += octets_per_address)
        spread_dotted_address(std::span<QLineEdit* const, octets_per_address>(
            octet_fields_.data() + row, octets_per_address));
    enable_gateway_fields();
    // The findings follow every edit, and a language change.
    for (QLineEdit* edit : octet_fields_)
        connect_guarded(edit, &QLineEdit::textChanged, this, boxes, [this] { show_findings(); });
    connect_guarded(CB_Eth_EN_GAT, &QCheckBox::toggled, this, boxes, [this] { show_findings(); });
    show_findings();

    L_wMBus_Mode->setBuddy(CB_wMBus_Mode);
    L_Eth_IP->setBuddy(octet_fields_[ip_offset]);
    L_Eth_SM->setBuddy(octet_fields_[mask_offset]);
    set_tab_order();
}

void TFParGen::set_tab_order()
{
    // Top to bottom as the window shows them; the creation order puts the
    // gateway switch before the address. The fold buttons come last, so
    // that they do not stand between the values.
    std::vector<QWidget*> order = {CB_wMBus_Mode};
    for (std::size_t i = 0; i < gateway_offset; ++i)
        order.push_back(octet_fields_[i]);
    order.push_back(CB_Eth_EN_GAT);
    for (std::size_t i = gateway_offset; i < octet_fields_.size(); ++i)
        order.push_back(octet_fields_[i]);
    order.insert(order.end(), {Btn_OK, Btn_Cancel});
    for (const FoldGroup* fold : {&wmbus_fold_, &ethernet_fold_})
        order.insert(order.end(), {fold->collapse, fold->expand});
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TFParGen::enable_gateway_fields()
{
    for (std::size_t i = gateway_offset; i < octet_fields_.size(); ++i)
        octet_fields_[i]->setEnabled(CB_Eth_EN_GAT->isChecked());
}

void TFParGen::Set_Lang()
{
    setWindowTitle(qs(str(ctx_, Str::ParGenTitle)));
    set_caption(L_SW_Desc, str(ctx_, Str::ParGenDesc));
    set_caption(Btn_OK, str(ctx_, Str::ParGenOk));
    set_caption(Btn_Cancel, str(ctx_, Str::ParGenCancel));
    wmbus_fold_.group->setTitle(qs(str(ctx_, Str::WmbusGroup)));
    set_caption(L_wMBus_Mode, str(ctx_, Str::Mode));
    ethernet_fold_.group->setTitle(qs(str(ctx_, Str::EthernetGroup)));
    set_caption(L_Eth_IP, str(ctx_, Str::IpAddress));
    set_caption(L_Eth_SM, str(ctx_, Str::SubnetMask));
    set_caption(CB_Eth_EN_GAT, str(ctx_, Str::Gateway));
    CB_Eth_EN_GAT->adjustSize();
    if (L_Net_Findings)
        show_findings();
    for (const FoldGroup* fold : {&wmbus_fold_, &ethernet_fold_}) {
        set_hint(fold->collapse, str(ctx_, Str::Collapse));
        set_hint(fold->expand, str(ctx_, Str::Expand));
    }
    // Names for screen readers, from the captions the window shows.
    CB_wMBus_Mode->setAccessibleName(qs(str(ctx_, Str::Mode)).simplified());
    const std::span<QLineEdit* const> fields(octet_fields_);
    name_octet_fields(qs(str(ctx_, Str::IpAddress)), fields.subspan(ip_offset, octets_per_address));
    name_octet_fields(qs(str(ctx_, Str::SubnetMask)),
                      fields.subspan(mask_offset, octets_per_address));
    name_octet_fields(qs(str(ctx_, Str::Gateway)),
                      fields.subspan(gateway_offset, octets_per_address));
}

void TFParGen::showEvent(QShowEvent* event)
{
    if (is_opening(*event)) {
        guarded(services_.boxes, this, [this] { FormShow(); });
        center_on_owner(this);
    }
    QDialog::showEvent(event);
}

void TFParGen::FormShow()
{
    // Each opening starts at the first octet, not where the last one ended.
    octet_fields_[ip_offset]->setFocus();
    load_file();
    // Typing replaces it, as after Tab.
    octet_fields_[ip_offset]->selectAll();
    if (unreadable_file_) {
        const auto read = read_pargen_file(ctx_.File_ParGen);
        const std::string name =
            utf8_from_path(path_from_utf8(unreadable_pargen_name(ctx_.File_ParGen)).filename());
        services_.boxes.error(this,
                              read.message() + "\n\n" + str(ctx_, Str::UnreadableKeptOnOk, {name}));
    }
}

namespace {

// The file's bytes; nothing when there is no regular file to read.
std::optional<std::string> pargen_bytes(const std::string& path)
{
    const std::filesystem::path file = path_from_utf8(path);
    if (!trellan::is_regular_file(file))
        return std::nullopt;
    const auto bytes = read_file(file, max_xml_file_size);
    // One that cannot be read now stands for no bytes at all: unlike any
    // the dialog read, so OK asks before it replaces it.
    return bytes.ok() ? *bytes : std::string("\0unreadable", 11);
}

} // namespace

void TFParGen::load_file()
{
    file_bytes_ = pargen_bytes(ctx_.File_ParGen);
    const auto read = read_pargen_file(ctx_.File_ParGen);
    // A file that cannot be read shows the defaults, never what the fields
    // held from another configuration; OK keeps that file beside the new one.
    unreadable_file_ = !read.ok();
    show_values(read.ok() && *read ? pargen_values_from(**read) : pargen_defaults());
    Is_Change = false;
}

bool TFParGen::file_unchanged() const
{
    return pargen_bytes(ctx_.File_ParGen) == file_bytes_;
}

void TFParGen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QDialog::changeEvent(event);
}

void TFParGen::FormActivate()
{
    if (pos().y() < 0)
        move(pos().x(), 0);
}

ParGenValues TFParGen::values_from_controls() const
{
    ParGenValues v;
    v.mode_index = CB_wMBus_Mode->currentIndex();
    for (std::size_t i = 0; i < pargen_octet_count; ++i)
        v.octets[i] = ss(octet_fields_[i]->text());
    v.gateway_enabled = CB_Eth_EN_GAT->isChecked();
    return v;
}

void TFParGen::show_values(const ParGenValues& values)
{
    const bool known_mode = values.mode_index == 0 || values.mode_index == 1;
    CB_wMBus_Mode->setCurrentIndex(known_mode ? values.mode_index : -1);
    for (std::size_t i = 0; i < pargen_octet_count; ++i)
        octet_fields_[i]->setText(qs(values.octets[i]));
    CB_Eth_EN_GAT->setChecked(values.gateway_enabled);
}

bool TFParGen::Controllo_Dati()
{
    const std::optional<Str> refused = trellan::Controllo_Dati(values_from_controls());
    if (refused)
        services_.boxes.error(this, str(ctx_, *refused));
    return !refused;
}

void TFParGen::Btn_OKClick()
{
    if (!Controllo_Dati())
        return;
    // From the comparison to the write no other writer (the console's
    // import, an update) touches the configuration.
    const Configuration configuration = configuration_at(
        utf8_from_path(path_from_utf8(ctx_.File_ParGen).parent_path()), ctx_.Proj_Name);
    const HoldAttempt hold = hold_configuration(configuration);
    // A folder that refuses the lock file (gone, read-only) refuses the save
    // too, which then says why in its own words.
    const bool folder_refuses =
        hold.kind == LockAttempt::Kind::refused && hold.found == LockPathKind::regular;
    if (hold.kind != LockAttempt::Kind::taken && !folder_refuses) {
        const Sentence refusal = hold_refusal(ctx_, hold, configuration);
        services_.boxes.error(this, sentences_text(ctx_, std::span(&refusal, 1)));
        return;
    }
    // Another program changed the file since it was read: replace it only
    // when asked to; otherwise show what it holds now and stay open.
    if (!file_unchanged() &&
        !services_.boxes.confirm(this, str(ctx_, Str::ParGenChangedOutside), DefaultAnswer::no)) {
        load_file();
        return;
    }
    // The file that could not be read is the user's: it goes aside before
    // the new one takes its name, or nothing is written.
    if (unreadable_file_) {
        const auto kept = keep_unreadable_pargen(ctx_.File_ParGen);
        if (!kept.ok()) {
            services_.boxes.error(this, kept.message());
            return;
        }
        unreadable_file_ = false;
    }
    const Status written = write_pargen_file(ctx_.File_ParGen, values_from_controls());
    if (!written.ok()) {
        services_.boxes.error(this, written.message());
        return;
    }
    file_bytes_ = pargen_bytes(ctx_.File_ParGen);
    accept();
}

void TFParGen::Btn_CancelClick()
{
    if (Is_Change &&
        !services_.boxes.confirm(this, str(ctx_, Str::DiscardChanges), DefaultAnswer::no))
        return;
    reject();
}

void TFParGen::On_Change()
{
    Is_Change = true;
}

void TFParGen::On_Click()
{
    Is_Change = true;
}

void TFParGen::Collapse_Expand_Creation()
{
    for (FoldGroup* fold : {&wmbus_fold_, &ethernet_fold_}) {
        fold->expanded = true;
        fold->collapse->move(280, 10);
        fold->expand->move(280, 10);
        fold->collapse->show();
        fold->expand->hide();
    }
}

void TFParGen::set_group_contents_visible(const FoldGroup& fold, bool visible)
{
    // Everything but the fold buttons. Controls below the caption strip are
    // hidden too, not just clipped, so that the keyboard cannot reach them.
    for (QWidget* child : fold.group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == fold.collapse || child == fold.expand)
            continue;
        child->setVisible(visible);
    }
}

void TFParGen::Btn_GB_Collapse(FoldGroup& fold)
{
    set_expanded(fold, false);
}

void TFParGen::Btn_GB_Expande(FoldGroup& fold)
{
    set_expanded(fold, true);
}

void TFParGen::set_expanded(FoldGroup& fold, bool expanded)
{
    // Folding shrinks the group here; unfolding leaves its height to
    // Move_GroupBoxs, which knows it.
    if (!expanded)
        fold.group->resize(fold.group->width(), collapsed_height);
    set_group_contents_visible(fold, expanded);
    fold.collapse->setVisible(expanded);
    fold.expand->setVisible(!expanded);
    fold.expanded = expanded;
    Move_GroupBoxs();
}

void TFParGen::Move_GroupBoxs()
{
    // The groups stand one under the other; an unfolded group reaches just
    // below its lowest control.
    int top = first_group_top;
    for (const FoldGroup* fold : {&wmbus_fold_, &ethernet_fold_}) {
        fold->group->move(group_left, top);
        fold->group->show();
        if (fold->expanded)
            fold->group->resize(group_width, fold->lowest->geometry().bottom() + 1 + group_gap);
        top = fold->group->geometry().bottom() + 1 + group_gap;
    }

    // The findings, when there are any, stand between the groups and the
    // buttons; without them the window is as it always was.
    int below_groups = ethernet_fold_.group->geometry().bottom() + 1;
    if (const int findings = note_height(L_Net_Findings)) {
        L_Net_Findings->move(group_left, below_groups + findings_gap);
        below_groups += findings_gap + findings;
    }
    const int buttons_top = below_groups + 13;
    Btn_OK->move(Btn_OK->x(), buttons_top);
    Btn_Cancel->move(Btn_Cancel->x(), buttons_top);

    set_fixed_client_size(this, client_width, below_groups + 54);
}

void TFParGen::show_findings()
{
    const Result<std::vector<AdapterAddress>> adapters = services_.adapters.addresses();
    set_note(L_Net_Findings, str(ctx_, Str::NetFindings),
             sentences_text(ctx_,
                            network_findings(values_from_controls(),
                                             adapters ? *adapters : std::vector<AdapterAddress>{})),
             findings_colour);
    Move_GroupBoxs();
}

} // namespace trellan
