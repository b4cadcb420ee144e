// Screen-reader announcements on POSIX desktops: AT-SPI already hears a note
// through its accessible role (notification), and there is no call of the
// system's own for it.
#include "platform/announcer.h"

namespace trellan {

bool announce_to_screen_reader(std::uintptr_t, const std::string&)
{
    return false;
}

} // namespace trellan
