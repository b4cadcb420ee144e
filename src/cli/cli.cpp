// The console program's command line: the program folder, --help and
// --version, and the choice of the command; see cli.h.
#include "cli/cli.h"

#include <filesystem>
#include <ostream>

#include "cli/command.h"
#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/product.h"
#include "i18n/language.h"
#include "projects/program_state.h"

namespace trellan {
namespace {

void write_help(const AppContext& ctx, std::ostream& out)
{
    out << "trellan [--dir FOLDER] COMMAND ...\n" << str(ctx, Str::CliHelpIntro) << "\n\n";
    for (const auto& command : all_commands()) {
        out << "  trellan " << command->name();
        if (!command->synopsis().empty())
            out << ' ' << command->synopsis();
        out << "\n      " << str(ctx, command->description()) << '\n';
    }
    out << "  --dir FOLDER\n      " << str(ctx, Str::CliHelpDir) << '\n';
    out << "  --help, --version\n\n" << str(ctx, Str::CliHelpExit) << '\n';
}

// The folder without a trailing separator, made absolute: the updater is
// handed full paths.
std::string folder_from_option(const std::string& text)
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(path_from_utf8(text), ec);
    if (ec)
        folder = path_from_utf8(text);
    folder = folder.lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path())
        folder = folder.parent_path();
    return utf8_from_path(folder);
}

} // namespace

int run_cli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
            CliServices& services)
{
    AppContext ctx;
    // English until the program folder's language is known.
    Set_Default_Lang(ctx);
    const CommandRun early{ctx, {}, out, err, services};

    // The program's own options may stand anywhere before "--".
    std::vector<std::string> rest;
    std::optional<std::string> dir;
    bool help = false;
    bool version = false;
    bool options_ended = false;
    // A command that reads --dir itself (history) gets every --dir after its
    // name; before it, --dir is the program's.
    bool command_owns_dir = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool dir_option = arg == "--dir" || arg.starts_with("--dir=");
        if (options_ended || (command_owns_dir && dir_option)) {
            rest.push_back(arg);
            if (arg == "--dir" && !options_ended && i + 1 < args.size())
                rest.push_back(args[++i]);
        } else if (arg == "--") {
            options_ended = true;
            rest.push_back(arg);
        } else if (arg == "--dir") {
            if (i + 1 == args.size()) {
                early.complain(Str::CliMissingValue, {arg});
                return exit_usage;
            }
            dir = args[++i];
        } else if (arg.starts_with("--dir=")) {
            dir = arg.substr(6);
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else {
            if (rest.empty() && !arg.starts_with("-"))
                for (const auto& command : all_commands())
                    command_owns_dir =
                        command_owns_dir || (command->name() == arg && command->owns_dir_option());
            rest.push_back(arg);
        }
    }
    if (version) {
        out << "trellan " << sw_version << '\n';
        return exit_ok;
    }

    std::string dir_app;
    if (dir) {
        dir_app = folder_from_option(*dir);
    } else {
        const Result<std::string> own = services.program_folder();
        if (!own) {
            early.complain(own.message());
            return exit_failed;
        }
        dir_app = *own;
    }
    if (!is_folder(path_from_utf8(dir_app))) {
        early.complain(Str::CliNoFolder, {dir_app});
        return exit_failed;
    }
    // As the windows start: folders, settings, language, last configuration.
    // Nothing is written back; Trellan.xml and its lock stay the windows'.
    start_program_state(ctx, dir_app);

    if (help) {
        write_help(ctx, out);
        return exit_ok;
    }
    if (rest.empty()) {
        write_help(ctx, err);
        return exit_usage;
    }
    for (const auto& command : all_commands()) {
        if (command->name() != rest.front())
            continue;
        CommandRun run{ctx, std::vector<std::string>(rest.begin() + 1, rest.end()), out, err,
                       services};
        const int status = command->run(run);
        out.flush();
        return status;
    }
    early.complain(Str::CliUnknownCommand, {rest.front()});
    return exit_usage;
}

} // namespace trellan
