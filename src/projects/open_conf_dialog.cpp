// The TFOpenConf dialog window.
#include "projects/open_conf_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "common/product.h"
#include "i18n/str.h"
#include "projects/project_folders.h"
#include "view/form.h"
#include "view/icons.h"
#include "view/keys.h"
#include "view/services.h"
#include "view/widgets.h"

namespace trellan {

namespace {

constexpr int client_width = 377;
constexpr int client_height = 351;
constexpr int title_height = 69;
constexpr int button_panel_height = 40;

// The list's margins to the window's edges; the bottom one keeps it clear of
// the button panel.
constexpr int list_left = 16;
constexpr int list_top = 94;
constexpr int list_right_margin = client_width - list_left - 335;
constexpr int list_bottom_margin = button_panel_height + 8;

// Buttons measured from the right edge of the panel.
constexpr int button_width = 110;
constexpr int button_height = 28;
constexpr int button_top = 6;
constexpr int cancel_right_margin = 18;
constexpr int button_gap = 8;

} // namespace

TFOpenConf::TFOpenConf(AppContext& ctx, Services& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      ctx_(ctx), services_(services)
{
    setObjectName("FOpenConf");
    FormCreate();
}

void TFOpenConf::FormCreate()
{
    apply_form_style(this);

    const TitlePanel title = make_title_panel(this, client_width, title_height);
    P_Title = title.P_Title;
    L_SW_Code = title.L_SW_Code;
    L_SW_Desc = title.L_SW_Desc;
    set_caption(L_SW_Code, std::string(SW_Code));

    Label1 = make_label(this, "Label1", 16, 70);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);

    P_Button = new QFrame(this);
    P_Button->setObjectName("P_Button");
    // Placed by arrange(), below and at every resize.
    const OkCancel buttons = make_ok_cancel(this, P_Button, {0, button_top}, {0, button_top},
                                            {button_width, button_height});
    Btn_OK = buttons.Btn_OK;
    Btn_Cancel = buttons.Btn_Cancel;

    connect_guarded(ListBox1, &QListWidget::itemSelectionChanged, this, services_.boxes,
                    [this] { ListBox1Click(); });
    connect_guarded(Btn_OK, &QPushButton::clicked, this, services_.boxes, [this] {
        // With nothing listed there is nothing to open: a choice kept from an
        // earlier showing may name a folder that has gone since.
        if (SL.empty())
            Name_Conf.clear();
        accept();
    });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    Label1->setBuddy(ListBox1);

    // Small enough to shrink, large enough that both buttons and a row of
    // the list stay visible.
    setMinimumSize(cancel_right_margin + 2 * button_width + button_gap + 16,
                   list_top + list_bottom_margin + 40);
    resize(client_width, client_height);
    arrange();
    Set_Lang();
}

void TFOpenConf::Set_Lang()
{
    setWindowTitle(qs(str(ctx_, Str::OpenConfTitle)));
    set_caption(L_SW_Desc, str(ctx_, Str::OpenConfDesc));
    set_caption(Label1, str(ctx_, Str::OpenConfList));
    ListBox1->setAccessibleName(qs(str(ctx_, Str::OpenConfList)).simplified());
    set_caption(Btn_OK, str(ctx_, Str::OpenConfOk));
    set_caption(Btn_Cancel, str(ctx_, Str::OpenConfCancel));
}

void TFOpenConf::arrange()
{
    const int w = width();
    const int h = height();
    P_Title->setGeometry(0, 0, w, title_height);
    ListBox1->setGeometry(list_left, list_top, w - list_left - list_right_margin,
                          h - list_top - list_bottom_margin);
    P_Button->setGeometry(0, h - button_panel_height, w, button_panel_height);
    const int cancel_left = w - cancel_right_margin - button_width;
    Btn_Cancel->move(cancel_left, button_top);
    Btn_OK->move(cancel_left - button_gap - button_width, button_top);
}

void TFOpenConf::resizeEvent(QResizeEvent* event)
{
    arrange();
    QDialog::resizeEvent(event);
}

void TFOpenConf::FormShow()
{
    SL = Load_Existing_Configuration(ctx_.Dir_Projects);
    // Configurations live only in a real PROJECTS folder; a link there
    // (perhaps to the whole disk) is not listed, and the user learns why.
    if (projects_folder_replaced(ctx_.Dir_Projects))
        services_.boxes.error(this, str(ctx_, Str::ProjectsNotAFolder));

    // Filling the list is not the user's choice; the preselection below sets
    // Name_Conf itself.
    const QSignalBlocker quiet(ListBox1);
    ListBox1->clear();
    for (const std::string& name : SL)
        ListBox1->addItem(qs(name));

    const int i = preselect_index(SL, ctx_);
    if (i < 0)
        return;
    ListBox1->setCurrentRow(i);
    Name_Conf = SL[static_cast<std::size_t>(i)];
}

void TFOpenConf::showEvent(QShowEvent* event)
{
    if (is_opening(*event)) {
        guarded(services_.boxes, this, [this] { FormShow(); });
        center_on_owner(this);
    }
    QDialog::showEvent(event);
}

void TFOpenConf::ListBox1Click()
{
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (selected.size() != 1)
        return;
    const int row = ListBox1->row(selected.front());
    if (row >= 0 && static_cast<std::size_t>(row) < SL.size())
        Name_Conf = SL[static_cast<std::size_t>(row)];
}

} // namespace trellan
