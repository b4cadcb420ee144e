// Control factories and the two label kinds.
#include "view/widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextDocument>
#include <algorithm>

#include "platform/announcer.h"
#include "view/accessibility.h"
#include "view/form.h"

namespace trellan {

// Makes the buttons and labels that windows are built from and sets their captions, tool-tips and
// accessible names. StepButton paints its whole face itself, while IconButton, ClickLabel and
// LinkLabel let Qt paint first and add draw_focus_frame() on top when focused. The factories place
// widgets at fixed coordinates under a parent that owns them. Label texts are kept from being read
// as markup, by the plain text format or, in LinkLabel, by escaping.
StepButton::StepButton(QWidget* parent) : QPushButton(parent) {}

// The style draws only the bevel; icon and text are placed by hand so that both stand at the left
// instead of centred together.
void StepButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    constexpr int padding = 4;
    const QSize icon_size = iconSize();
    // In a button 36 high with a 30 px icon, the icon covers x 4 to 33 and starts at y 3. The text
    // below then begins at 33 + 1 + 8 = 42, and in a width of 170 has 124 px left.
    const QRect icon_rect(padding, (height() - icon_size.height()) / 2, icon_size.width(),
                          icon_size.height());
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    icon().paint(&painter, icon_rect, Qt::AlignCenter, mode);

    const QRect text_rect = rect().adjusted(icon_rect.right() + 1 + 2 * padding, 0, -padding, 0);
    // With the mnemonic flag an "&" in the caption underlines the letter after it instead of being
    // printed.
    painter.drawItemText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                         palette(), isEnabled(), text(), QPalette::ButtonText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(2, 2, -2, -2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void draw_focus_frame(QWidget* widget, QPainter& painter)
{
    QStyleOptionFocusRect focus;
    focus.initFrom(widget);
    // Some styles draw the frame only after a key moved the focus; a click
    // on a picture or a link must show where the keyboard now is as well.
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    focus.rect = widget->rect().adjusted(1, 1, -1, -1);
    focus.backgroundColor = widget->palette().color(QPalette::Window);
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, widget);
}

IconButton::IconButton(QWidget* parent) : QPushButton(parent) {}

void IconButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (hasFocus()) {
        // Created only after the base class has finished, because a widget takes one active
        // painter at a time and the frame must lie on top.
        QPainter painter(this);
        draw_focus_frame(this, painter);
    }
}

QPushButton* make_step_button(QWidget* parent, const char* name, int left, int top,
                              const QIcon& icon)
{
    auto* b = new StepButton(parent);
    b->setObjectName(name);
    b->setGeometry(left, top, 170, 36);
    b->setIcon(icon);
    b->setIconSize(QSize(30, 30));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton* make_icon_button(QWidget* parent, const char* name, int left, int top,
                              const QIcon& icon)
{
    auto* b = new IconButton(parent);
    b->setObjectName(name);
    b->setGeometry(left, top, 50, 50);
    b->setIcon(icon);
    b->setIconSize(QSize(48, 48));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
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
    // Names, paths and translations are shown as typed: a "<b>" in them is
    // text, and an "<img>" must not make the label read a file.
    label->setTextFormat(Qt::PlainText);
    label->setText(qs(text));
    // The top left corner stays where it is; only the size follows the text, so a longer caption
    // grows to the right.
    label->adjustSize();
}

NoteLabel::NoteLabel(QWidget* parent) : QLabel(parent)
{
    install_accessible_factory();
}

QLabel* make_note_label(QWidget* parent, const char* name, int left, int top, int width)
{
    auto* note = new NoteLabel(parent);
    note->setObjectName(name);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note->setGeometry(left, top, width, 0);
    note->hide();
    return note;
}

namespace {

// What a note shows (`shown`, in `format`) and what a screen reader reads of
// it (`spoken`, always plain).
void apply_note(QLabel* note, const std::string& about, const QString& shown, Qt::TextFormat format,
                const QString& spoken, const QColor& colour, Announce announce)
{
    const bool was_shown = note->isVisibleTo(note->parentWidget());
    const bool same_text = note->textFormat() == format && note->text() == shown;
    if (same_text && note->palette().color(QPalette::WindowText) == colour &&
        note->accessibleDescription() == qs(about) && was_shown == !shown.isEmpty())
        return;

    QPalette pal = note->palette();
    pal.setColor(QPalette::WindowText, colour);
    note->setPalette(pal);
    if (!same_text) {
        note->setTextFormat(format);
        note->setText(shown);
        note->setAccessibleName(spoken);
    }
    note->setAccessibleDescription(qs(about));
    note->resize(note->width(), shown.isEmpty() ? 0 : note->heightForWidth(note->width()));
    if (shown.isEmpty()) {
        note->hide();
        return;
    }
    // Screen readers present a notification when it shows, not when its
    // name changes: a note that shows already is shown anew to be heard.
    const bool heard = !was_shown || (!same_text && announce == Announce::now);
    if (was_shown && heard)
        note->hide();
    note->show();
    // Where the accessibility bridge makes nothing of a showing (Qt's UI
    // Automation on Windows), the system is told of the text itself.
    if (heard && note->isVisible())
        announce_to_screen_reader(static_cast<std::uintptr_t>(note->window()->winId()), ss(spoken));
}

} // namespace

void set_note(QLabel* note, const std::string& about, const std::string& text, const QColor& colour,
              Announce announce)
{
    apply_note(note, about, qs(text), Qt::PlainText, qs(text), colour, announce);
}

void set_note_lines(QLabel* note, const std::string& about, const std::vector<NoteLine>& lines,
                    const QColor& colour, const QColor& attention_colour)
{
    // The lines are text, escaped into the few tags that mark them.
    QString shown;
    QString spoken;
    for (const NoteLine& line : lines) {
        if (!spoken.isEmpty()) {
            shown += "<br>";
            spoken += '\n';
        }
        const QString text = qs(line.text);
        spoken += text;
        QString escaped = text.toHtmlEscaped();
        escaped.replace('\n', "<br>");
        if (line.attention)
            shown += "<span style=\"color:" + attention_colour.name() +
                     "\"><img src=\":/icons/warning.png\" width=\"12\" height=\"12\">&nbsp;<b>" +
                     escaped + "</b></span>";
        else
            shown += escaped;
    }
    apply_note(note, about, shown, Qt::RichText, spoken, colour, Announce::now);
}

int note_height(const QLabel* note)
{
    // isVisibleTo() asks whether the note would show along with its parent. isVisible() would be
    // false until the window is open, and a layout worked out before that would leave no room for
    // the note.
    return note->isVisibleTo(note->parentWidget()) ? note->height() : 0;
}

void set_caption(QAbstractButton* button, const std::string& text)
{
    button->setText(qs(text));
    button->setAccessibleName(qs(text));
}

int fit_button_to_caption(QAbstractButton* button, int at_least)
{
    const int width = std::max(at_least, button->sizeHint().width());
    button->resize(width, button->height());
    return width;
}

void set_elided_caption(QLabel* label, const std::string& text, int max_width)
{
    const QString full = qs(text);
    // Measured in the label's present font, so the font has to be set before the caption.
    const QString shown = label->fontMetrics().elidedText(full, Qt::ElideRight, max_width);
    set_caption(label, ss(shown));
    const bool cut = shown != full;
    // When the text fits, both values are cleared, or a label reused for a shorter text would keep
    // the tool-tip and name of the earlier one. Without a name of its own the label is announced
    // by its visible text.
    label->setToolTip(cut ? plain_tool_tip(text) : QString());
    label->setAccessibleName(cut ? full : QString());
}

QString plain_tool_tip(const std::string& text)
{
    // A tool-tip is drawn as rich text whenever it looks like markup; such a
    // text is handed over escaped, so it is shown exactly as written.
    const QString tip = qs(text);
    return Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip, Qt::WhiteSpaceNoWrap) : tip;
}

void set_hint(QWidget* widget, const std::string& text)
{
    widget->setToolTip(plain_tool_tip(text));
    // The name gets the text unescaped, since escaping serves only the drawing of the tool-tip.
    widget->setAccessibleName(qs(text));
}

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    // The Tab key reaches the label, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    install_accessible_factory();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the label cancels the click, as with a button. Directly connected
    // handlers run inside the emit and the base class still uses the label afterwards, so they
    // must not delete it on the spot.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        emit clicked();
        // The key stops here: passed on, Enter could also reach the window's own key handling.
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        draw_focus_frame(this, painter);
    }
}

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    // An activated link is reported through linkActivated() and not opened by Qt, so whoever
    // connects to that signal decides what happens.
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

void LinkLabel::set_link(const std::string& caption, const std::string& url)
{
    // The caption is text (a translation may hold "<" or "&"), never markup.
    setTextFormat(Qt::RichText);
    // The address is escaped as well, because a quotation mark in it would end the href attribute
    // early.
    setText("<a href=\"" + qs(url).toHtmlEscaped() + "\">" + qs(caption).toHtmlEscaped() + "</a>");
    adjustSize();
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        draw_focus_frame(this, painter);
    }
}

} // namespace trellan
