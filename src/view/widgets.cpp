// Control factories and the two label kinds.
#include "view/widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "view/form.h"

namespace trellan {

QPushButton* make_step_button(QWidget* parent, const char* name, int left, int top,
                              const QIcon& icon)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setGeometry(left, top, 170, 36);
    b->setIcon(icon);
    b->setIconSize(QSize(30, 30));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet("QPushButton { text-align: left; padding-left: 4px; border: 1px solid "
                     "#c8c6b8; background: #fbfaf4; border-radius: 2px; }"
                     "QPushButton:hover { background: #eeeadb; }"
                     "QPushButton:focus { border: 1px solid #6b8fb8; }");
    return b;
}

QPushButton* make_icon_button(QWidget* parent, const char* name, int left, int top,
                              const QIcon& icon)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setGeometry(left, top, 50, 50);
    b->setIcon(icon);
    b->setIconSize(QSize(48, 48));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet("QPushButton { border: none; background: transparent; }"
                     "QPushButton:hover { background: #eeeadb; border-radius: 4px; }"
                     "QPushButton:focus { border: 1px dotted #6b8fb8; }");
    return b;
}

QPushButton* make_push_button(QWidget* parent, const char* name, int left, int top, int width,
                              int height)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setGeometry(left, top, width, height);
    return b;
}

void set_caption(QLabel* label, const std::string& text)
{
    label->setText(qs(text));
    label->adjustSize();
}

void set_caption(QAbstractButton* button, const std::string& text)
{
    button->setText(qs(text));
    button->setAccessibleName(qs(text));
}

void set_hint(QWidget* widget, const std::string& text)
{
    widget->setToolTip(qs(text));
    widget->setAccessibleName(qs(text));
}

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

void LinkLabel::set_html(const std::string& html)
{
    setText(qs(html));
    adjustSize();
}

} // namespace trellan
