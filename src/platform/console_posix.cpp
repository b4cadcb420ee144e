// The console program's arguments and output on POSIX: bytes as they are.
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"

namespace trellan {

std::vector<std::string> console_arguments(int argc, char* argv[])
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

void write_console(ConsoleStream stream, std::string_view utf8)
{
    const int fd = stream == ConsoleStream::output ? STDOUT_FILENO : STDERR_FILENO;
    while (!utf8.empty()) {
        const ssize_t n = ::write(fd, utf8.data(), utf8.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A closed pipe or a full disk: the rest has nowhere to go.
        if (n <= 0)
            return;
        utf8.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace trellan
