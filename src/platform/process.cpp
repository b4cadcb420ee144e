// Splitting a command-line text into arguments, and quoting one argument so
// that it splits back whole; see process.h.
#include "platform/process.h"

namespace trellan {

std::vector<std::string> split_command_line(std::string_view text)
{
    std::vector<std::string> args;
    std::string current;
    bool in_argument = false; // something, possibly just a quote, was seen
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            // Backslashes are literal unless a double quote follows them.
            std::size_t run = 1;
            while (i + run < text.size() && text[i + run] == '\\')
                ++run;
            const bool before_quote = i + run < text.size() && text[i + run] == '"';
            current.append(before_quote ? run / 2 : run, '\\');
            in_argument = true;
            i += run - 1;
            if (before_quote && run % 2 == 1) {
                current.push_back('"');
                ++i;
            }
        } else if (c == '"') {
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

std::string quote_command_argument(std::string_view arg)
{
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        if (c == '"')
            out.append(2 * backslashes + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    // Backslashes before the closing quote are doubled, or they would escape it.
    out.append(2 * backslashes, '\\');
    out.push_back('"');
    return out;
}

namespace {

class ProcessLauncher final : public ProgramLauncher {
public:
    explicit ProcessLauncher(std::uint32_t timeout_ms) : timeout_ms_(timeout_ms) {}

    LaunchOutcome launch_and_wait(const std::string& program, const std::string& parameter,
                                  Clock& clock, const LaunchOptions& options) override
    {
        return start_program_and_wait(program, parameter, clock, timeout_ms_, /*poll_ms=*/10,
                                      options);
    }

private:
    std::uint32_t timeout_ms_;
};

} // namespace

std::unique_ptr<ProgramLauncher> make_process_launcher(std::uint32_t timeout_ms)
{
    return std::make_unique<ProcessLauncher>(timeout_ms);
}

} // namespace trellan
