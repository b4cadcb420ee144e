// Theme names and bundled fallbacks for the button pictures.
#include "view/icons.h"

// Resources of a static library must be registered by hand.
static void init_bundled_pictures()
{
    Q_INIT_RESOURCE(icons);
}

namespace trellan {

QIcon picture(Picture which)
{
    struct Entry {
        const char* theme;
        const char* bundled;
    };
    static const Entry entries[] = {
        {"document-new", ":/icons/new.png"},
        {"document-open", ":/icons/open.png"},
        {"network-wired", ":/icons/communication.png"},
        {"system-software-update", ":/icons/update.png"},
        {"help-about", ":/icons/info.png"},
        {"preferences-system", ":/icons/options.png"},
        {"application-exit", ":/icons/close.png"},
        {"dialog-ok", ":/icons/ok.png"},
        {"dialog-cancel", ":/icons/cancel.png"},
        {"go-next", ":/icons/next.png"},
        {"network-transmit-receive", ":/icons/ping.png"},
    };
    static const bool registered = (init_bundled_pictures(), true);
    (void)registered;
    const Entry& e = entries[static_cast<int>(which)];
    QIcon bundled(QString::fromLatin1(e.bundled));
    // Without a desktop theme Qt would still search the fallback theme's
    // folders for every name before taking our picture; that search is a
    // noticeable part of the start-up.
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        return bundled;
    return QIcon::fromTheme(QString::fromLatin1(e.theme), bundled);
}

} // namespace trellan
