// The common look of every window: fixed size, centred, Verdana 11 px (with a
// fallback where Verdana is missing) on the program's background colour.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <Qt>
#include <string>

class QWidget;
class QDialog;
class QLabel;
class QPushButton;
class QFrame;
class QShowEvent;

namespace trellan {

// Text of the program (UTF-8) as a Qt string, and back.
inline QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}
inline std::string ss(const QString& text)
{
    return text.toStdString();
}

// Window flags of a fixed-size dialog: title, system menu and close box only.
// Without CustomizeWindowHint X11 window managers get the default buttons,
// a maximise button included.
inline constexpr Qt::WindowFlags fixed_dialog_flags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// The button panel `P_Button` along the bottom of a dialog whose client area
// is `width` × `height`.
QFrame* make_button_panel(QWidget* form, int width, int height, int panel_height = 40);

// Background colour, font and palette shared by all windows.
void apply_form_style(QWidget* form);

// Gives the window a client area of exactly `width` × `height` that the user
// cannot resize.
void set_fixed_client_size(QWidget* form, int width, int height);

// Whether a show event is an opening of the window by the program, the only
// kind that runs a window's opening step. The desktop also sends show events
// of its own (spontaneous ones): when a minimised window is restored, or its
// virtual desktop comes back into view; those must leave the window as the
// user left it.
bool is_opening(const QShowEvent& event);

// Centres the window on the screen it will appear on.
void center_on_screen(QWidget* form);

// Centres a dialog on the window it belongs to while that one is on screen,
// kept inside that screen; otherwise on the screen.
void center_on_owner(QWidget* form);

// The looks of the program's labels, each named for where it is used.
enum class LabelStyle {
    plain, // the form's font
    bold, // a result or a section caption inside a dialog
    heading, // grey and bold: a window's description and the main window's steps
    code, // grey, 32 px: the software code at the top of a window
    title, // bold, 13 px: the product name in the information window
};

// A label showing plain text in `style`.
QLabel* make_label(QWidget* parent, const char* name, int left, int top,
                   LabelStyle style = LabelStyle::plain);

// The title panel at the top of the dialogs: the software code in large grey
// text with the dialog's description under it.
struct TitlePanel {
    QFrame* P_Title;
    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
};
TitlePanel make_title_panel(QWidget* form, int width, int height = 69);

// A dialog's OK and Cancel: push buttons of `size` with their pictures, at
// `ok_at` and `cancel_at` in `parent` (the button panel or the dialog), and
// the desktop's keys for the dialog with Escape on Cancel. The dialog
// connects both.
struct OkCancel {
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;
};
OkCancel make_ok_cancel(QDialog* dialog, QWidget* parent, QPoint ok_at, QPoint cancel_at,
                        QSize size);

} // namespace trellan
