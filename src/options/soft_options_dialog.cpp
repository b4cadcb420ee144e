// The software options dialog: its controls, the language pages and the
// language change, the internet switches, and the manual version check.
#include "options/soft_options_dialog.h"

#include <QBitmap>
#include <QCheckBox>
#include <QCollator>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/product.h"
#include "i18n/language.h"
#include "i18n/str.h"
#include "options/options_logic.h"
#include "options/version_check.h"
#include "view/form.h"
#include "view/icons.h"
#include "view/keys.h"
#include "view/services.h"
#include "view/toolkit_language.h"
#include "view/widgets.h"

namespace trellan {
namespace {

constexpr int client_width = 509;
constexpr int client_height = 373;
constexpr int title_height = 69;
constexpr int button_panel_height = 40;
constexpr int flag_size = 48;

// Slot k (from 0) of a page: three rows in the left column, then three in
// the right one.
QPoint slot_position(int k)
{
    constexpr int column_left[] = {24, 264};
    constexpr int row_top[] = {32, 86, 140};
    return {column_left[k / 3], row_top[k % 3]};
}

// A flag file is a few kilobytes; anything far larger is not one.
constexpr std::size_t max_flag_file_size = 4 * 1024 * 1024;

} // namespace

TFSoftOptions::TFSoftOptions(AppContext& ctx, Services& services, VersionCheckWorker& version_check,
                             QWidget* parent)
    : QDialog(parent, fixed_dialog_flags), ctx_(ctx), services_(services),
      version_check_(version_check)
{
    setObjectName("FSoftOptions");
    FormCreate();
}

void TFSoftOptions::FormCreate()
{
    apply_form_style(this);

    const TitlePanel title = make_title_panel(this, client_width, title_height);
    P_Title = title.P_Title;
    L_SW_Code = title.L_SW_Code;
    L_SW_Desc = title.L_SW_Desc;

    PC_Options = new QTabWidget(this);
    PC_Options->setObjectName("PC_Options");
    PC_Options->setGeometry(0, title_height, client_width,
                            client_height - title_height - button_panel_height);

    TS_Language = new QWidget;
    TS_Language->setObjectName("TS_Language");
    PC_Options->addTab(TS_Language, QString());
    L_Sel_Lang = make_label(TS_Language, "L_Sel_Lang", 16, 10);
    for (int k = 0; k < slot_count; ++k) {
        const QPoint at = slot_position(k);
        const std::string digit = std::to_string(k + 1);
        I_L[k] = new ClickLabel(TS_Language);
        I_L[k]->setObjectName(qs("I_L" + digit));
        I_L[k]->setGeometry(at.x(), at.y(), flag_size, flag_size);
        // Unscaled from the top-left corner; a larger picture is cut off.
        I_L[k]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        L_L[k] = new ClickLabel(TS_Language);
        L_L[k]->setObjectName(qs("L_L" + digit));
        L_L[k]->move(at.x() + flag_size + 10, at.y() + 17);
        connect_guarded(I_L[k], &ClickLabel::clicked, this, services_.boxes,
                        [this, k] { LangClick(k + 1); });
        connect_guarded(L_L[k], &ClickLabel::clicked, this, services_.boxes,
                        [this, k] { LangClick(k + 1); });
        for (ClickLabel* choice : {I_L[k], L_L[k]}) {
            choice->set_accessible_role(QAccessible::Button);
            choice->installEventFilter(this);
        }
    }
    Btn_Prev = make_push_button(TS_Language, "Btn_Prev", 16, 200, 90, 24);
    L_Page_Lang = make_label(TS_Language, "L_Page_Lang", 112, 204);
    // A fixed width keeps the page text centred between the two buttons.
    L_Page_Lang->resize(279, 16);
    L_Page_Lang->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Btn_Next = make_push_button(TS_Language, "Btn_Next", 397, 200, 90, 24);
    Btn_Next->setIcon(picture(Picture::next));
    Btn_Next->setLayoutDirection(Qt::RightToLeft); // the arrow after the text
    for (QPushButton* b : {Btn_Prev, Btn_Next})
        connect_guarded(b, &QPushButton::clicked, this, services_.boxes,
                        [this, b] { Btn_NextClick(b); });

    TS_Con_Options = new QWidget;
    TS_Con_Options->setObjectName("TS_Con_Options");
    PC_Options->addTab(TS_Con_Options, QString());
    CB_En_Con = new QCheckBox(TS_Con_Options);
    CB_En_Con->setObjectName("CB_En_Con");
    CB_En_Con->move(16, 16);
    CB_Update = new QCheckBox(TS_Con_Options);
    CB_Update->setObjectName("CB_Update");
    CB_Update->move(40, 44);
    Btn_Check_Update = make_push_button(TS_Con_Options, "Btn_Check_Update", 64, 74, 200, 28);
    LL_Check_Update = new LinkLabel(TS_Con_Options);
    LL_Check_Update->setObjectName("LL_Check_Update");
    LL_Check_Update->move(64, 116);
    LL_Check_Update->hide();
    // Only clicks, not the states FormShow sets, run the handler.
    for (QCheckBox* box : {CB_En_Con, CB_Update})
        connect_guarded(box, &QCheckBox::clicked, this, services_.boxes,
                        [this] { CB_En_ConClick(); });
    connect_guarded(Btn_Check_Update, &QPushButton::clicked, this, services_.boxes,
                    [this] { Btn_Check_UpdateClick(); });
    connect_guarded(LL_Check_Update, &QLabel::linkActivated, this, services_.boxes,
                    [this](const QString& link) { LL_Check_UpdateLinkClick(link); });

    P_Button = make_button_panel(this, client_width, client_height, button_panel_height);
    const OkCancel buttons = make_ok_cancel(this, P_Button, {140, 6}, {259, 6}, {110, 28});
    Btn_OK = buttons.Btn_OK;
    Btn_Cancel = buttons.Btn_Cancel;
    Btn_OK->setDefault(true);
    connect_guarded(Btn_OK, &QPushButton::clicked, this, services_.boxes,
                    [this] { Btn_OKClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    set_fixed_client_size(this, client_width, client_height);

    set_caption(L_SW_Code, std::string(SW_Code));
    Set_Lang();
}

void TFSoftOptions::Set_Lang()
{
    setWindowTitle(qs(str(ctx_, Str::OptionsTitle)));
    set_caption(L_SW_Desc, str(ctx_, Str::OptionsDesc));
    PC_Options->setTabText(PC_Options->indexOf(TS_Language), qs(str(ctx_, Str::LanguageTab)));
    PC_Options->setTabText(PC_Options->indexOf(TS_Con_Options), qs(str(ctx_, Str::ConnectionTab)));
    // Placeholders: the page drawing and a language change put the real texts.
    set_caption(L_Sel_Lang, str(ctx_, Str::SelectedLanguage));
    show_page_label(1, 1);
    set_caption(Btn_Prev, str(ctx_, Str::Previous));
    set_caption(Btn_Next, str(ctx_, Str::Next));
    set_caption(CB_En_Con, str(ctx_, Str::EnableInternet));
    CB_En_Con->adjustSize();
    set_caption(CB_Update, str(ctx_, Str::CheckUpdateAtStart));
    CB_Update->adjustSize();
    set_caption(Btn_Check_Update, str(ctx_, Str::CheckUpdateNow));
    set_caption(Btn_OK, str(ctx_, Str::OptionsOk));
    set_caption(Btn_Cancel, str(ctx_, Str::OptionsCancel));
}

void TFSoftOptions::showEvent(QShowEvent* event)
{
    if (is_opening(*event)) {
        guarded(services_.boxes, this, [&] { FormShow(); });
        center_on_owner(this);
    }
    QDialog::showEvent(event);
}

void TFSoftOptions::FormShow()
{
    ++opening_;
    Language_In_Use_ = ctx_.Lang_Name;
    Create_Lang_List();
    LL_Check_Update->hide();
    PC_Options->setCurrentWidget(TS_Language);
    CB_En_Con->setChecked(ctx_.En_Internet);
    CB_Update->setChecked(ctx_.En_Update);
    Update_CheckBox();
}

void TFSoftOptions::Create_Lang_List()
{
    // By the user's collation: "Čeština" with the C, not after "Zulu".
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    SL_Languages_ = trellan::Create_Lang_List(
        ctx_.Dir_Language, [&collator](const std::string& a, const std::string& b) {
            return collator.compare(qs(a), qs(b)) < 0;
        });
    Show_Page_ = 1;
    Update_Lang_Page(1);
}

void TFSoftOptions::Update_Lang_Page(int Num_Page)
{
    const int count = static_cast<int>(SL_Languages_.size());
    show_selected_language();
    show_page_label(Num_Page, page_count(count));
    const LangPage page = lang_page(count, Num_Page);
    Btn_Prev->setVisible(page.prev_visible);
    Btn_Next->setVisible(page.next_visible);
    for (int k = 0; k < slot_count; ++k) {
        const bool shown = k < page.shown;
        L_L[k]->setVisible(shown);
        I_L[k]->setVisible(shown);
        if (!shown)
            continue;
        const std::string name =
            language_name(SL_Languages_[static_cast<std::size_t>(page.first + k)]);
        set_caption(L_L[k], name);
        show_flag(I_L[k], name);
    }
}

void TFSoftOptions::show_flag(ClickLabel* picture, const std::string& language)
{
    picture->clear();
    picture->setAccessibleName(qs(language));
    const auto path = flag_path(ctx_.Dir_Language, language);
    if (!path) {
        picture->hide();
        return;
    }
    const Result<std::string> bytes = read_file(path_from_utf8(*path), max_flag_file_size);
    QImage image;
    if (bytes.ok() && bmp_complete(*bytes))
        image = QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()),
                                 static_cast<int>(bytes->size()), "BMP");
    if (image.isNull()) {
        picture->hide();
        return;
    }
    // The bitmap's transparent colour is the one of its bottom-left pixel.
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(
        pixmap.createMaskFromColor(image.pixelColor(0, image.height() - 1), Qt::MaskInColor));
    picture->setPixmap(pixmap);
}

void TFSoftOptions::show_selected_language()
{
    set_caption(L_Sel_Lang, str(ctx_, Str::SelectedLanguage) + Language_In_Use_);
}

void TFSoftOptions::show_page_label(int page, int pages)
{
    // Not set_caption: the label keeps its width so the text stays centred.
    L_Page_Lang->setTextFormat(Qt::PlainText);
    L_Page_Lang->setText(qs(page_label(ctx_, page, pages)));
}

void TFSoftOptions::Btn_NextClick(QPushButton* sender)
{
    const int pages = page_count(static_cast<int>(SL_Languages_.size()));
    Show_Page_ = next_page(Show_Page_, pages, sender == Btn_Next);
    Update_Lang_Page(Show_Page_);
}

void TFSoftOptions::LangClick(int slot)
{
    const int index = slot_entry(Show_Page_, slot);
    // Only the shown slots can be clicked; the check guards a list
    // rebuilt under a slot that is still on screen.
    if (index < 0 || index >= static_cast<int>(SL_Languages_.size()))
        return;
    const std::string name = language_name(SL_Languages_[static_cast<std::size_t>(index)]);
    if (!services_.boxes.confirm(this, change_language_question(ctx_, Language_In_Use_, name),
                                 DefaultAnswer::yes))
        return;
    Language_In_Use_ = name;
    // Every window speaks the new language at once; the stored language
    // (Lang_Name) changes only with OK.
    LoadedLanguage preview = load_language(ctx_.Dir_Language, name);
    ctx_.Lang_Strings = std::move(preview.strings);
    // Qt's own texts as well, the Yes and No of the next question.
    use_toolkit_language(preview.name);
    emit language_changed();
    show_selected_language();
    show_page_label(Show_Page_, page_count(static_cast<int>(SL_Languages_.size())));
}

bool TFSoftOptions::eventFilter(QObject* watched, QEvent* event)
{
    // The arrow keys walk the shown language choices, as in a group of
    // radio buttons; Tab goes on to the page buttons.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
    if (!forward && key != Qt::Key_Up && key != Qt::Key_Left)
        return QDialog::eventFilter(watched, event);
    std::vector<ClickLabel*> shown;
    for (int k = 0; k < slot_count; ++k)
        for (ClickLabel* choice : {I_L[k], L_L[k]})
            if (choice->isVisible())
                shown.push_back(choice);
    const auto at = std::find(shown.begin(), shown.end(), watched);
    if (at == shown.end())
        return QDialog::eventFilter(watched, event);
    if (forward && at + 1 != shown.end())
        (*(at + 1))->setFocus(Qt::TabFocusReason);
    else if (!forward && at != shown.begin())
        (*(at - 1))->setFocus(Qt::BacktabFocusReason);
    return true;
}

void TFSoftOptions::Update_CheckBox()
{
    const CheckBoxEnables e =
        trellan::Update_CheckBox(CB_En_Con->isChecked(), CB_Update->isChecked());
    CB_Update->setEnabled(e.update_enabled);
    Btn_Check_Update->setEnabled(e.check_enabled);
}

void TFSoftOptions::CB_En_ConClick()
{
    Update_CheckBox();
}

void TFSoftOptions::Btn_OKClick()
{
    ctx_.Lang_Name = Language_In_Use_;
    ctx_.En_Internet = CB_En_Con->isChecked();
    // Also while the box is disabled: it keeps the user's choice for
    // when the internet is allowed again.
    ctx_.En_Update = CB_Update->isChecked();
    emit options_accepted();
    accept();
}

void TFSoftOptions::Btn_Check_UpdateClick()
{
    // The answer comes later, from the worker's thread; by the time it is
    // shown the dialog may have been closed, or closed and opened again.
    QPointer<TFSoftOptions> self(this);
    const unsigned opening = opening_;
    version_check_.start([self, opening](VersionOutcome answer) {
        // The worker answers on its own thread; the controls are touched
        // only on the window thread.
        on_window_thread([self, opening, answer] {
            if (self && self->opening_ == opening)
                self->show_check_result(answer);
        });
    });
}

void TFSoftOptions::show_check_result(VersionOutcome answer)
{
    switch (answer) {
    case VersionOutcome::newer:
        LL_Check_Update->set_link(str(ctx_, Str::OptionsNewVersionLink), download_page_url());
        break;
    case VersionOutcome::not_newer:
        set_caption(LL_Check_Update, str(ctx_, Str::NoUpdate));
        break;
    case VersionOutcome::unreachable:
        // The user asked; "no update" would not be the truth.
        set_caption(LL_Check_Update, str(ctx_, Str::UpdateServerUnreachable));
        break;
    }
    LL_Check_Update->show();
}

void TFSoftOptions::LL_Check_UpdateLinkClick(const QString& link)
{
    services_.urls.open(ss(link));
}

} // namespace trellan
