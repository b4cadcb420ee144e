// The console program's command line: the program folder, --json, --help
// and --version, and the choice of the command; see cli.h.
#include "cli/cli.h"

#include <filesystem>
#include <ostream>
#include <sstream>

#include "cli/command.h"
#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/product.h"
#include "i18n/language.h"
#include "projects/program_state.h"

namespace trellan {
namespace {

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

// The program's own options, which may stand anywhere before "--".
struct ProgramLine {
    std::optional<std::string> dir;
    bool json = false;
    bool help = false;
    bool version = false;
    // The command's word and its arguments.
    std::vector<std::string> rest;
    // An option of the program's that is missing its value.
    std::optional<std::string> missing_value;
};

const Command* find_command(const std::vector<std::unique_ptr<Command>>& commands,
                            std::string_view word)
{
    for (const auto& command : commands)
        if (command->name() == word)
            return command.get();
    return nullptr;
}

// The option of `command` that `arg` ("--opt" or "--opt=value") names.
const OptionDeclaration* declared_option(const Command* command, std::string_view arg)
{
    if (!command || !arg.starts_with("--"))
        return nullptr;
    const std::string_view name = arg.substr(0, arg.find('='));
    for (const OptionDeclaration& option : command->declaration().options)
        if (option.name == name)
            return &option;
    return nullptr;
}

ProgramLine read_program_line(std::span<const std::string> args,
                              const std::vector<std::unique_ptr<Command>>& commands)
{
    ProgramLine line;
    // Once its word is given, the command's own options are its own, even
    // where the program has one of the same name.
    const Command* command = nullptr;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const OptionDeclaration* own =
                options_ended ? nullptr : declared_option(command, arg)) {
            line.rest.push_back(arg);
            if (!own->value.empty() && arg.find('=') == std::string::npos && i + 1 < args.size())
                line.rest.push_back(args[++i]);
        } else if (options_ended) {
            line.rest.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
            line.rest.push_back(arg);
        } else if (arg == "--dir") {
            if (i + 1 == args.size()) {
                line.missing_value = arg;
                return line;
            }
            line.dir = args[++i];
        } else if (arg.starts_with("--dir=")) {
            line.dir = arg.substr(6);
        } else if (arg == "--json") {
            line.json = true;
        } else if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else {
            if (line.rest.empty())
                command = find_command(commands, arg);
            line.rest.push_back(arg);
        }
    }
    return line;
}

// One command line, its output for people on `out`; see run_cli.
int run_line(const ProgramLine& line, const std::vector<std::unique_ptr<Command>>& commands,
             CommandRun& run, std::optional<std::string>& command_word)
{
    AppContext& ctx = run.ctx;
    if (line.missing_value) {
        run.complain(Str::CliMissingValue, {*line.missing_value});
        return exit_usage;
    }
    if (line.version) {
        command_word = "version";
        run.out << "trellan " << sw_version << '\n';
        run.result(Json{{"version", sw_version}});
        return exit_ok;
    }

    std::string dir_app;
    if (line.dir) {
        dir_app = folder_from_option(*line.dir);
    } else {
        const Result<std::string> own = run.services.program_folder();
        if (!own) {
            run.complain(own.message());
            return exit_failed;
        }
        dir_app = *own;
    }
    if (!is_folder(path_from_utf8(dir_app))) {
        run.complain(Str::CliNoFolder, {dir_app});
        return exit_failed;
    }
    // As the windows start: folders, settings, language, last configuration.
    // Nothing is written: Trellan.xml and its lock stay the windows', and
    // the folders beside the program are made only by a command that writes.
    start_program_state(ctx, dir_app, MissingFolders::leave);

    // "trellan --help" and "trellan CMD --help" are "trellan help [CMD]".
    std::vector<std::string> rest = line.rest;
    if (line.help) {
        rest.resize(std::min<std::size_t>(rest.size(), 1));
        rest.insert(rest.begin(), "help");
    }
    if (rest.empty()) {
        run.complain(Str::CliWrongArguments, {"trellan"});
        if (!run.json_output())
            run.err << help_text(ctx, nullptr);
        return exit_usage;
    }
    command_word = rest.front();
    const Command* command = find_command(commands, rest.front());
    if (!command) {
        run.complain(Str::CliUnknownCommand, {rest.front()});
        return exit_usage;
    }
    run.args.assign(rest.begin() + 1, rest.end());
    const Command::Parsed parsed = command->parse(run.args);
    if (!parsed.args) {
        run.complain(sentences_text(ctx, std::span(&parsed.refusal, 1)));
        if (!run.json_output())
            run.err << usage_text(ctx, &command->declaration()) << '\n';
        return exit_usage;
    }
    return command->run(run, *parsed.args);
}

} // namespace

int run_cli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
            CliServices& services)
{
    AppContext ctx;
    // English until the program folder's language is known.
    Set_Default_Lang(ctx);
    const std::vector<std::unique_ptr<Command>> commands = all_commands();
    const ProgramLine line = read_program_line(args, commands);

    // Under --json the text for people goes nowhere: standard output holds
    // the document alone.
    std::ostringstream unused;
    JsonReport report;
    CommandRun run{ctx, {}, line.json ? unused : out, err, services, line.json ? &report : nullptr};
    std::optional<std::string> command_word;
    const int status = run_line(line, commands, run, command_word);
    if (line.json) {
        const Json document{{"schema", 1},
                            {"command", command_word ? Json(*command_word) : Json(nullptr)},
                            {"ok", status == exit_ok},
                            {"results", std::move(report.results)},
                            {"errors", std::move(report.errors)}};
        // Names and reasons come from files and the system; a byte that is
        // not UTF-8 becomes U+FFFD rather than ending the document.
        out << document.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    }
    out.flush();
    return status;
}

} // namespace trellan
