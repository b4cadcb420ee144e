// The TFNew_Project dialog window.
#include "projects/new_project_dialog.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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

constexpr int client_width = 331;
constexpr int client_height = 162;
constexpr int button_panel_height = 40;

} // namespace

TFNew_Project::TFNew_Project(AppContext& ctx, Services& services, QWidget* parent)
    : QDialog(parent, fixed_dialog_flags), ctx_(ctx), services_(services)
{
    setObjectName("FNew_Project");
    FormCreate();
}

void TFNew_Project::FormCreate()
{
    apply_form_style(this);

    const TitlePanel title = make_title_panel(this, client_width);
    P_Title = title.P_Title;
    L_SW_Code = title.L_SW_Code;
    L_SW_Desc = title.L_SW_Desc;
    set_caption(L_SW_Code, std::string(SW_Code));

    Label1 = make_label(this, "Label1", 16, 70);

    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setObjectName("E_New_Proj");
    E_New_Proj->setGeometry(16, 94, 297, 21);
    // Enter is taken here, before QLineEdit and the dialog see it: otherwise
    // the dialog would also press its default button and run OK twice.
    E_New_Proj->installEventFilter(this);

    P_Button = make_button_panel(this, client_width, client_height, button_panel_height);
    const OkCancel buttons = make_ok_cancel(this, P_Button, {85, 6}, {203, 6}, {110, 28});
    Btn_OK = buttons.Btn_OK;
    Btn_Cancel = buttons.Btn_Cancel;

    connect_guarded(Btn_OK, &QPushButton::clicked, this, services_.boxes,
                    [this] { Btn_OKClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    Label1->setBuddy(E_New_Proj);

    set_fixed_client_size(this, client_width, client_height);
    Set_Lang();
}

void TFNew_Project::Set_Lang()
{
    setWindowTitle(qs(str(ctx_, Str::NewProjectTitle)));
    set_caption(L_SW_Desc, str(ctx_, Str::NewProjectDesc));
    set_caption(Label1, str(ctx_, Str::NewProjectName));
    E_New_Proj->setAccessibleName(qs(str(ctx_, Str::NewProjectName)).simplified());
    set_caption(Btn_OK, str(ctx_, Str::NewProjectOk));
    set_caption(Btn_Cancel, str(ctx_, Str::NewProjectCancel));
}

void TFNew_Project::FormShow()
{
    E_New_Proj->clear();
    if (E_New_Proj->isEnabled())
        E_New_Proj->setFocus();
}

void TFNew_Project::showEvent(QShowEvent* event)
{
    if (is_opening(*event)) {
        FormShow();
        center_on_owner(this);
    }
    QDialog::showEvent(event);
}

bool TFNew_Project::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == E_New_Proj && event->type() == QEvent::KeyPress)
        return E_New_ProjKeyPress(*static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool TFNew_Project::E_New_ProjKeyPress(const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    // Enter acts as OK once; the key goes no further, so the default button
    // does not press OK a second time.
    guarded(services_.boxes, this, [this] { Btn_OKClick(); });
    return true;
}

void TFNew_Project::Btn_OKClick()
{
    // Taken exactly as typed: a name with blanks at either end is the
    // user's choice.
    const std::string name = ss(E_New_Proj->text());
    if (const std::optional<ProjectRefusal> refused = create_new_project(ctx_, name)) {
        // The system's reason, when there is one, on a line of its own below
        // the message.
        std::string text = str(ctx_, refused->message);
        if (!refused->reason.empty())
            text += "\n" + refused->reason;
        services_.boxes.error(this, text);
    } else {
        accept();
    }
}

} // namespace trellan
