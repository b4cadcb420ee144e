// Real message boxes and the desktop's web browser.
#include "view/services.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "common/product.h"
#include "i18n/language.h"
#include "i18n/str.h"
#include "view/form.h"
#include "view/keys.h"

namespace trellan {

// Until the program's language is loaded, the table's own text.
MessageBoxes::MessageBoxes() : unexpected_error_(default_text(Str::UnexpectedError)) {}

namespace {

class QtMessageBoxes final : public MessageBoxes {
public:
    void error(QWidget* parent, const std::string& text) override
    {
        const ReturnFocus return_focus;
        QMessageBox box(QMessageBox::Critical, title(), qs(text), QMessageBox::Ok, parent);
        // Paths and error texts are shown as they are, never as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    bool confirm(QWidget* parent, const std::string& text, DefaultAnswer preselected) override
    {
        const ReturnFocus return_focus;
        QMessageBox box(QMessageBox::Question, title(), qs(text),
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(preselected == DefaultAnswer::no ? QMessageBox::No : QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    }

private:
    // Without a title of its own a box shows the name of the executable.
    static QString title() { return qs(std::string(SW_Code)); }
};

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& url) override { return QDesktopServices::openUrl(QUrl(qs(url))); }
};

} // namespace

MessageBoxes& qt_message_boxes()
{
    static QtMessageBoxes boxes;
    return boxes;
}

UrlOpener& desktop_url_opener()
{
    static DesktopUrlOpener opener;
    return opener;
}

void on_window_thread(std::function<void()> fn)
{
    QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

} // namespace trellan
