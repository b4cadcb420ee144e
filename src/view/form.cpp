// Window styling helpers.
#include "view/form.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "view/icons.h"
#include "view/keys.h"
#include "view/widgets.h"

namespace trellan {

namespace {

// Gives windows their shared look and position, and builds the labels, panels and OK and Cancel
// pair placed on them by fixed coordinates. Each widget made here has a Qt parent that owns it, so
// the returned pointers are not for deleting. make_label() copies its parent's font when it is
// called, so a form is styled before it is filled. The centring functions read the window's
// current size, so that is set before them.
const QColor background(248, 247, 237);
const QColor title_grey(128, 128, 128);

} // namespace

void apply_form_style(QWidget* form)
{
    QFont font;
    // Verdana where installed; otherwise the closest wide sans-serif.
    font.setFamilies({"Verdana", "DejaVu Sans", "Liberation Sans", "sans-serif"});
    font.setPixelSize(11);
    form->setFont(font);
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, background);
    form->setPalette(pal);
    // A widget inside another does not fill its own background unless asked; this makes the
    // palette colour show there too.
    form->setAutoFillBackground(true);
}

void set_fixed_client_size(QWidget* form, int width, int height)
{
    form->setFixedSize(width, height);
}

bool is_opening(const QShowEvent& event)
{
    return !event.spontaneous();
}

void center_on_screen(QWidget* form)
{
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // On a free area of 1920 × 1040 at the origin the centre is (959, 519), so a 400 × 300 form
    // moves to (759, 369).
    form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
}

void center_on_owner(QWidget* form)
{
    QWidget* owner = form->parentWidget() ? form->parentWidget()->window() : nullptr;
    // A hidden or minimised-away owner gives no useful position, so one that is not visible counts
    // as none.
    if (!owner || !owner->isVisible()) {
        center_on_screen(form);
        return;
    }
    const QRect frame = form->frameGeometry();
    QRect placed(QPoint(0, 0), frame.size());
    placed.moveCenter(owner->frameGeometry().center());
    if (QScreen* screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        // right() is the last pixel inside the area, hence the + 1: with an area from 0 to 1919
        // and a width of 400, left may run from 0 to 1520. The max() keeps the upper limit from
        // falling below the lower one, which std::clamp does not allow; a dialog wider than the
        // area is set against its left edge.
        placed.moveLeft(std::clamp(placed.left(), area.left(),
                                   std::max(area.left(), area.right() + 1 - placed.width())));
        placed.moveTop(std::clamp(placed.top(), area.top(),
                                  std::max(area.top(), area.bottom() + 1 - placed.height())));
    }
    form->move(placed.topLeft());
}

// The label starts without text and is not sized here; set_caption() fits it to its text later.
QLabel* make_label(QWidget* parent, const char* name, int left, int top, LabelStyle style)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->move(left, top);
    QFont f = parent->font();
    if (style == LabelStyle::code)
        f.setPixelSize(32);
    else if (style == LabelStyle::title)
        f.setPixelSize(13);
    f.setBold(style == LabelStyle::bold || style == LabelStyle::heading ||
              style == LabelStyle::title);
    label->setFont(f);
    if (style == LabelStyle::heading || style == LabelStyle::code) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, title_grey);
        label->setPalette(pal);
    }
    return label;
}

QFrame* make_button_panel(QWidget* form, int width, int height, int panel_height)
{
    auto* panel = new QFrame(form);
    panel->setObjectName("P_Button");
    // Counted up from the bottom: a client height of 300 with a panel of 40 puts the top at 260.
    panel->setGeometry(0, height - panel_height, width, panel_height);
    return panel;
}

TitlePanel make_title_panel(QWidget* form, int width, int height)
{
    TitlePanel t{};
    t.P_Title = new QFrame(form);
    t.P_Title->setObjectName("P_Title");
    t.P_Title->setGeometry(0, 0, width, height);
    t.L_SW_Code = make_label(t.P_Title, "L_SW_Code", 16, 8, LabelStyle::code);
    t.L_SW_Desc = make_label(t.P_Title, "L_SW_Desc", 16, 42, LabelStyle::heading);
    return t;
}

OkCancel make_ok_cancel(QDialog* dialog, QWidget* parent, QPoint ok_at, QPoint cancel_at,
                        QSize size)
{
    OkCancel b{};
    b.Btn_OK =
        make_push_button(parent, "Btn_OK", ok_at.x(), ok_at.y(), size.width(), size.height());
    b.Btn_OK->setIcon(picture(Picture::ok));
    b.Btn_Cancel = make_push_button(parent, "Btn_Cancel", cancel_at.x(), cancel_at.y(),
                                    size.width(), size.height());
    b.Btn_Cancel->setIcon(picture(Picture::cancel));
    for (QPushButton* button : {b.Btn_OK, b.Btn_Cancel})
        button->setIconSize(QSize(16, 16));
    // Needs Btn_Cancel to exist already, since the key filter keeps a pointer to it for Escape.
    use_desktop_keys(dialog, b.Btn_Cancel);
    return b;
}

} // namespace trellan
