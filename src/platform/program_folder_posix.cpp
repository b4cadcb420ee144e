// The executable's folder from /proc/self/exe; see program_folder.h.
#include "platform/program_folder.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace trellan {

// Lets the kernel name the executable, in a buffer that grows until the answer fits, then takes
// off a deletion mark and cuts the path at its last slash.
Result<std::string> program_folder()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return Error{std::string("Cannot find the program's folder: /proc/self/exe: ") +
                         std::strerror(errno)};
        // readlink cuts a long target without an error, so a full buffer may hold only part of it:
        // 256 bytes of 256 means another try with 512.
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    // The kernel marks an executable that was replaced or removed meanwhile.
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted))
        path.resize(path.size() - deleted.size());
    const std::size_t slash = path.rfind('/');
    if (path.empty() || path.front() != '/' || slash == std::string::npos)
        return Error{"Cannot find the program's folder: /proc/self/exe is \"" + path + "\""};
    // "/opt/x/tool" gives "/opt/x"; "/tool" has its slash at 0 and would give an empty text, so
    // the root is named outright.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace trellan
