// What the commands share; see command.h.
#include "cli/command.h"

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "common/unicode_case.h"
#include "projects/project_folders.h"

namespace trellan {

void CommandRun::complain(const std::string& text) const
{
    err << "trellan: " << text << '\n';
    err.flush();
}

void CommandRun::complain(Str id, std::initializer_list<std::string> values) const
{
    complain(str(ctx, id, values));
}

std::string printable_name(std::string_view name)
{
    constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t i = 0;
    while (i < name.size()) {
        // The longest whole UTF-8 sequence here, if any.
        std::size_t len = 0;
        for (std::size_t n = 1; n <= 4 && i + n <= name.size(); ++n)
            if (is_valid_utf8(name.substr(i, n))) {
                len = n;
                break;
            }
        if (len == 0) {
            const auto byte = static_cast<unsigned char>(name[i]);
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
            ++i;
            continue;
        }
        const std::string_view character = name.substr(i, len);
        const char32_t c = to_u32(character)[0];
        if (c == U'\\') {
            out += "\\\\";
        } else if (is_control_character(c) || is_format_character(c)) {
            const bool wide = c > 0xFFFF;
            out += wide ? "\\U" : "\\u";
            for (int shift = wide ? 28 : 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 0xF];
        } else {
            out += character;
        }
        i += len;
    }
    return out;
}

std::optional<std::string> CommandArgs::value(std::string_view option) const
{
    const auto found = values.find(option);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

std::optional<CommandArgs> Command::parse(const CommandRun& run,
                                          std::initializer_list<std::string_view> with_value,
                                          std::initializer_list<std::string_view> flags) const
{
    const auto listed = [](std::initializer_list<std::string_view> list, std::string_view word) {
        for (const std::string_view w : list)
            if (w == word)
                return true;
        return false;
    };
    CommandArgs parsed;
    bool options_ended = false;
    for (std::size_t i = 0; i < run.args.size(); ++i) {
        const std::string& arg = run.args[i];
        if (options_ended || !arg.starts_with("--")) {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string option = arg.substr(0, equals);
        if (listed(with_value, option)) {
            if (equals != std::string::npos) {
                parsed.values[option] = arg.substr(equals + 1);
            } else if (i + 1 < run.args.size()) {
                parsed.values[option] = run.args[++i];
            } else {
                run.complain(Str::CliMissingValue, {option});
                return std::nullopt;
            }
        } else if (listed(flags, option) && equals == std::string::npos) {
            parsed.flags.insert(option);
        } else {
            run.complain(Str::CliUnknownOption, {std::string(name()), arg});
            return std::nullopt;
        }
    }
    return parsed;
}

int Command::wrong_use(const CommandRun& run) const
{
    run.complain(Str::CliWrongArguments, {std::string(name())});
    return exit_usage;
}

std::vector<std::unique_ptr<Command>> all_commands()
{
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(make_list_command());
    commands.push_back(make_show_command());
    commands.push_back(make_new_command());
    commands.push_back(make_import_command());
    commands.push_back(make_export_command());
    commands.push_back(make_image_command());
    commands.push_back(make_update_command());
    commands.push_back(make_journal_command());
    commands.push_back(make_report_command());
    commands.push_back(make_history_command());
    commands.push_back(make_find_command());
    commands.push_back(make_rename_command());
    return commands;
}

std::optional<Configuration> Command::only_configuration(const CommandRun& run, int& status) const
{
    const std::optional<CommandArgs> args = parse(run, {}, {});
    if (!args) {
        status = exit_usage;
        return std::nullopt;
    }
    if (args->operands.size() != 1) {
        status = wrong_use(run);
        return std::nullopt;
    }
    std::optional<Configuration> configuration = existing_configuration(run, args->operands[0]);
    if (!configuration)
        status = exit_failed;
    return configuration;
}

std::optional<Configuration> existing_configuration(const CommandRun& run, const std::string& name)
{
    const Configuration configuration = configuration_in(run.ctx.Dir_Projects, name);
    if (is_plain_folder_name(name) && is_real_projects_folder(run.ctx.Dir_Projects) &&
        is_real_folder(path_from_utf8(configuration.folder)))
        // In the folder's own spelling where the system finds it in any case.
        return configuration_in(run.ctx.Dir_Projects, utf8_from_path(entry_spelling(
                                                          path_from_utf8(configuration.folder))));
    // Names that differ only in case are one configuration, in its own
    // spelling.
    if (is_plain_folder_name(name))
        if (const std::optional<std::string> spelling =
                offered_spelling(run.ctx.Dir_Projects, name))
            return configuration_in(run.ctx.Dir_Projects, *spelling);
    run.complain(Str::CliNoConfiguration, {name});
    return std::nullopt;
}

} // namespace trellan
