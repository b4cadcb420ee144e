// The program's controls: flat picture buttons, labels that size to their
// text, clickable labels and link labels. All are standard Qt widgets, so
// screen readers and test tools see their role, name and state.
#pragma once

#include <QAccessible>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <string>
#include <vector>

class QColor;
class QPainter;

namespace trellan {

// A push button that draws its picture and caption from the left edge, as the
// step buttons of the main window do. Drawn with the platform style rather
// than a style sheet: style sheets cost a noticeable part of the start-up.
class StepButton : public QPushButton {
    Q_OBJECT
public:
    explicit StepButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A flat button that shows only its picture, with a focus frame when the
// keyboard is on it: the style draws none on flat buttons.
class IconButton : public QPushButton {
    Q_OBJECT
public:
    explicit IconButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A step button: 170 × 36, a 30 × 30 picture and a left-aligned caption.
QPushButton* make_step_button(QWidget* parent, const char* name, int left, int top,
                              const QIcon& icon);
// An icon button: 50 × 50 with a 48 × 48 picture and only a hint.
QPushButton* make_icon_button(QWidget* parent, const char* name, int left, int top,
                              const QIcon& icon);
// A plain push button of the given size.
QPushButton* make_push_button(QWidget* parent, const char* name, int left, int top, int width,
                              int height);

// Sets a label's text, as plain text, and sizes the label to it, as an
// auto-sized label does.
void set_caption(QLabel* label, const std::string& text);
// Sets a button's caption and its accessible name.
void set_caption(QAbstractButton* button, const std::string& text);
// Widens a button to what its caption, picture and the style's margins take
// (its size hint), never below `at_least` pixels; its left edge and height
// stay. Returns the width it now has. A translation is often longer than the
// English the layout was drawn for.
int fit_button_to_caption(QAbstractButton* button, int at_least);
// A note that a window shows only when it has something to say: wrapped
// plain text of a fixed width, hidden while empty. Screen readers meet it as
// a notification: its accessible name is its text, its description says what
// the note is about, and it is heard each time it shows.
class NoteLabel : public QLabel {
    Q_OBJECT
public:
    explicit NoteLabel(QWidget* parent = nullptr);
};
QLabel* make_note_label(QWidget* parent, const char* name, int left, int top, int width);
// Whether a changed text is told to screen readers at once. Progress that
// changes every second says `later`, and is heard when its caller decides.
enum class Announce { now, later };
// Sets the note's text, colour and accessible name and description; an empty
// text hides it. The label takes the height its text needs at its width. A
// note that already shows and gets another text is shown anew, which is the
// event that makes a screen reader speak it (unless `later`); the same text
// and colour again change nothing.
void set_note(QLabel* note, const std::string& about, const std::string& text, const QColor& colour,
              Announce announce = Announce::now);
// One line of a note; a line that needs the user's attention (something
// missing) is marked by a warning sign and its colour as well as its words.
struct NoteLine {
    std::string text;
    bool attention = false;
};
// set_note() for a note of several lines, some of them marked.
void set_note_lines(QLabel* note, const std::string& about, const std::vector<NoteLine>& lines,
                    const QColor& colour, const QColor& attention_colour);
// The room a note takes in its window: its height when it shows, else 0.
int note_height(const QLabel* note);

// Sets a label's text cut with an ellipsis to `max_width` pixels; a cut
// text has the whole of it as its tool-tip and accessible name.
void set_elided_caption(QLabel* label, const std::string& text, int max_width);
// A tool-tip that shows `text` literally, even when it looks like markup.
QString plain_tool_tip(const std::string& text);
// Sets the hint (tool-tip) of a control, shown as plain text; for
// picture-only buttons it is also the name that screen readers announce.
void set_hint(QWidget* widget, const std::string& text);

// A label that reacts to a click, with a hand cursor. The keyboard reaches
// it with Tab, shows it with a focus frame and presses it with Enter or
// Space. Screen readers see it as a link unless given another role.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr);

    QAccessible::Role accessible_role() const { return role_; }
    void set_accessible_role(QAccessible::Role role) { role_ = role; }
    // What a click does, also for the keyboard and screen readers.
    void press() { emit clicked(); }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QAccessible::Role role_ = QAccessible::Link;
};

// A label that shows a link; a click reports the link target instead of
// opening it, so the window decides.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);
    // Shows `caption`, as plain text, as a link to `url`.
    void set_link(const std::string& caption, const std::string& url);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws the style's focus frame inside `widget`, whatever moved the focus
// there.
void draw_focus_frame(QWidget* widget, QPainter& painter);

} // namespace trellan
