// The desktop's keys and focus in every window: Enter presses the focused
// button, Escape is the Cancel button, and the window that was active gets
// the focus back after a modal window.
#pragma once

#include <QPointer>
#include <QWidget>

#include <span>
#include <vector>

class QAbstractButton;
class QLineEdit;

namespace trellan {

// Enter presses the focused push button of `window`; Qt leaves that to Space
// outside dialogs and on buttons that are not default buttons. In a dialog,
// Escape presses `cancel` while it is shown and enabled, and otherwise acts
// as the close box.
void use_desktop_keys(QWidget* window, QAbstractButton* cancel = nullptr);

// Typing an address as "192.168.0.5" walks `fields`: a full stop in one of
// them moves to the next, selected so that typing replaces it, and does not
// land in the field. A next field that is hidden, disabled or takes no focus
// leaves the focus where it is. In the last field the full stop is typed as
// any other character when `last_takes_full_stop`, and dropped otherwise.
void walk_fields_on_full_stop(const std::vector<QLineEdit*>& fields, bool last_takes_full_stop);

// Pasting a whole dotted address ("10.20.30.40"; blanks, tabs and line ends
// around it and blanks around its parts allowed) into any of an address's
// four `fields` spreads it over them, as the desktop's address controls do,
// and leaves the cursor at the end of the last. A paste is one edit that
// inserts more than one character: a typed character, a full stop included,
// is entered as it is, even when it completes an address. A text that is not
// four octets stays where it was put.
void spread_dotted_address(std::span<QLineEdit* const, 4> fields);

// Gives the window that is active when this is made the focus back when it
// goes out of scope. A window manager picks some window of its own choice
// when a modal window closes; this keeps the user where the question or the
// dialog came from.
class ReturnFocus {
public:
    ReturnFocus();
    ~ReturnFocus();
    ReturnFocus(const ReturnFocus&) = delete;
    ReturnFocus& operator=(const ReturnFocus&) = delete;

private:
    QPointer<QWidget> window_;
};

} // namespace trellan
