// Splitting a command-line text into arguments; see process.h.
#include "platform/process.h"

namespace trellan {

std::vector<std::string> split_command_line(std::string_view text) {
    std::vector<std::string> args;
    std::string current;
    bool in_argument = false; // something, possibly just a quote, was seen
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            in_argument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (in_argument) {
                args.push_back(std::move(current));
                current.clear();
                in_argument = false;
            }
        } else {
            current.push_back(c);
            in_argument = true;
        }
    }
    if (in_argument)
        args.push_back(std::move(current));
    return args;
}

} // namespace trellan
