// Enter, Escape and the focus after modal windows.
#include "view/keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace trellan {
namespace {

class DesktopKeys final : public QObject {
public:
    DesktopKeys(QWidget* window, QAbstractButton* cancel)
        : QObject(window), window_(window), cancel_(cancel)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Key events reach the window only when the focused control has
        // not used them itself.
        if (watched != window_ || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return press_focused_button(key->isAutoRepeat());
        if (key->key() == Qt::Key_Escape)
            return cancel();
        return false;
    }

private:
    bool press_focused_button(bool repeat)
    {
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (!button || button->window() != window_ || !button->isEnabled() || !button->isVisible())
            return false;
        // Held down, the key presses once, as Space does.
        if (!repeat)
            button->click();
        return true;
    }

    bool cancel()
    {
        auto* dialog = qobject_cast<QDialog*>(window_);
        if (!dialog)
            return false;
        if (cancel_ && cancel_->isVisible() && cancel_->isEnabled())
            cancel_->click();
        else
            dialog->close();
        return true;
    }

    QWidget* window_;
    QPointer<QAbstractButton> cancel_;
};

} // namespace

void use_desktop_keys(QWidget* window, QAbstractButton* cancel)
{
    window->installEventFilter(new DesktopKeys(window, cancel));
}

ReturnFocus::ReturnFocus() : window_(QApplication::activeWindow()) {}

ReturnFocus::~ReturnFocus()
{
    if (!window_ || !window_->isVisible())
        return;
    // Another modal window that opened meanwhile keeps the focus.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window_)
        return;
    window_->activateWindow();
}

} // namespace trellan
