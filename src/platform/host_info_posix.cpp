// Local time and host name on POSIX systems.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/host_info.h"

namespace trellan {

std::string local_time_iso8601(std::time_t when)
{
    std::tm local{};
    ::localtime_r(&when, &local);
    // tm_gmtoff counts seconds east of UTC. The sign is printed apart from the absolute values:
    // -1800 gives -30 and then -00:30, where the hours alone would lose the minus.
    const long offset_minutes = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset_minutes < 0 ? '-' : '+',
                  std::labs(offset_minutes) / 60, std::labs(offset_minutes) % 60);
    return text;
}

std::string host_name()
{
    // One zeroed byte stays beyond the size passed, so a cut name still ends in NUL.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string process_id()
{
    return std::to_string(::getpid());
}

} // namespace trellan
