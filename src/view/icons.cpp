// Theme names and bundled fallbacks for the button pictures.
#include "view/icons.h"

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
    const Entry& e = entries[static_cast<int>(which)];
    return QIcon::fromTheme(QString::fromLatin1(e.theme), QIcon(QString::fromLatin1(e.bundled)));
}

} // namespace trellan
