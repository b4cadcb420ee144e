// Enter, Escape and the focus after modal windows.
#include "view/keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <memory>

#include "common/ipv4.h"
#include "common/text.h"
#include "view/form.h"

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

class FullStopWalk final : public QObject {
public:
    FullStopWalk(QObject* parent, std::vector<QLineEdit*> fields, bool last_takes_full_stop)
        : QObject(parent), fields_(std::move(fields)), last_takes_full_stop_(last_takes_full_stop)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->text() != QLatin1String("."))
            return false;
        const auto at = std::find(fields_.begin(), fields_.end(), watched);
        if (at == fields_.end())
            return false;
        if (at + 1 == fields_.end())
            return !last_takes_full_stop_;
        {
            QLineEdit* next = *(at + 1);
            if (next->isVisible() && next->isEnabled() && next->focusPolicy() != Qt::NoFocus) {
                next->setFocus(Qt::TabFocusReason);
                // Entering a field selects its text as a tab would; done
                // here as well since focus events only arrive while the
                // window is active.
                next->selectAll();
            }
        }
        return true;
    }

private:
    std::vector<QLineEdit*> fields_;
    bool last_takes_full_stop_;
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

namespace {

// How many characters an edit from `before` to `after` inserted: what is left
// of `after` once the text both share at the start and at the end is set
// aside.
qsizetype inserted_length(const QString& before, const QString& after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return after.size() - head - tail;
}

} // namespace

void spread_dotted_address(std::span<QLineEdit* const, 4> fields)
{
    const std::array<QLineEdit*, 4> group = {fields[0], fields[1], fields[2], fields[3]};
    for (QLineEdit* field : group) {
        // The text before each edit, to tell a paste from a typed character.
        auto before = std::make_shared<QString>(field->text());
        QObject::connect(field, &QLineEdit::textChanged, field,
                         [before](const QString& text) { *before = text; });
        // Only the user's edits: setting the texts below raises textChanged,
        // never textEdited, so the spreading does not feed itself. textEdited
        // comes before textChanged, so `before` still holds the old text.
        QObject::connect(field, &QLineEdit::textEdited, field,
                         [group, before](const QString& text) {
                             // A typed character is entered as it is, a full stop included;
                             // only a paste (one edit inserting more than one character)
                             // spreads.
                             if (inserted_length(*before, text) < 2)
                                 return;
                             const auto parts = split_dotted(trim_controls(ss(text)));
                             if (!parts)
                                 return;
                             for (std::size_t i = 0; i < group.size(); ++i)
                                 group[i]->setText(qs((*parts)[i]));
                             group.back()->setFocus(Qt::OtherFocusReason);
                             group.back()->end(false);
                         });
    }
}

void walk_fields_on_full_stop(const std::vector<QLineEdit*>& fields, bool last_takes_full_stop)
{
    if (fields.empty())
        return;
    auto* walk = new FullStopWalk(fields.front(), fields, last_takes_full_stop);
    for (QLineEdit* field : fields)
        field->installEventFilter(walk);
}

} // namespace trellan
