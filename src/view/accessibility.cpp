// Accessible interfaces of the program's own controls.
#include "view/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>

#include "view/widgets.h"

namespace trellan {
namespace {

constexpr const char* frame_property = "trellan_frame";

// A label that acts on a click: a link to a web page, or a button such as a
// language choice. Enter, Space and the screen reader's press all click it.
class ClickLabelAccessible final : public QAccessibleWidget {
public:
    explicit ClickLabelAccessible(ClickLabel* label)
        : QAccessibleWidget(label, label->accessible_role())
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? static_cast<QLabel*>(widget())->text() : name;
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<ClickLabel*>(widget())->press();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* program_controls(const QString&, QObject* object)
{
    if (auto* label = qobject_cast<ClickLabel*>(object))
        return new ClickLabelAccessible(label);
    // Qt's bridge turns the role into the desktop's notification, which a
    // screen reader speaks when it shows without moving the focus.
    if (auto* note = qobject_cast<NoteLabel*>(object))
        return new QAccessibleWidget(note, QAccessible::Notification);
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->isWindow() && widget->property(frame_property).toBool())
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

void install_accessible_factory()
{
    static const bool installed = [] {
        QAccessible::installFactory(program_controls);
        return true;
    }();
    (void)installed;
}

void expose_as_frame(QWidget* window)
{
    install_accessible_factory();
    window->setProperty(frame_property, true);
}

void name_octet_fields(const QString& caption, std::span<QLineEdit* const> fields)
{
    const QString base = caption.simplified();
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i]->setAccessibleName(base + ' ' + QString::number(i + 1));
}

} // namespace trellan
