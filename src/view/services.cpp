// Real message boxes and the desktop's web browser.
#include "view/services.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "view/form.h"

namespace trellan {
namespace {

class QtMessageBoxes final : public MessageBoxes {
public:
    void error(QWidget* parent, const std::string& text) override
    {
        QMessageBox box(QMessageBox::Critical, QString(), qs(text), QMessageBox::Ok, parent);
        // Paths and error texts are shown as they are, never as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    bool confirm(QWidget* parent, const std::string& text) override
    {
        QMessageBox box(QMessageBox::Question, QString(), qs(text),
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setTextFormat(Qt::PlainText);
        return box.exec() == QMessageBox::Yes;
    }
};

class DesktopUrlOpener final : public UrlOpener {
public:
    void open(const std::string& url) override
    {
        QDesktopServices::openUrl(QUrl(qs(url)));
    }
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

} // namespace trellan
