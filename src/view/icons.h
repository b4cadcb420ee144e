// Button pictures: from the desktop's icon theme where it has them, otherwise
// the pictures bundled with the program.
#pragma once

#include <QIcon>

namespace trellan {

enum class Picture {
    new_config,
    open_config,
    communication,
    update_device,
    info,
    options,
    close,
    ok,
    cancel,
    next,
    ping
};

QIcon picture(Picture which);

} // namespace trellan
