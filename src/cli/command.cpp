// What the commands share; see command.h.
#include "cli/command.h"

#include <charconv>

#include "cli/fleet_sheet.h"
#include "common/atomic_file.h"
#include "common/ipv4.h"
#include "common/paths.h"
#include "common/text.h"
#include "context/program_folders.h"
#include "projects/project_folders.h"
#include "update/journal.h"

namespace trellan {
namespace {

// Help is read in terminals of 80 columns.
constexpr std::size_t help_width = 80;
// Where a description stands under its command or option.
constexpr std::size_t description_indent = 6;
// Joins the words of one synopsis item ("[--mode S|T]") so that wrapping
// never splits it; turned back into a blank once the lines are made.
constexpr char unbreakable_blank = '\x1F';

// Columns a text takes: one per character, not per byte.
std::size_t columns(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

// The words of `text` on lines of at most help_width columns; the first line
// starts after `first` columns already taken, the others with `indent`
// blanks. A word longer than a line stands alone on its own.
std::string wrap(std::string_view text, std::size_t first, std::size_t indent)
{
    std::string wrapped;
    std::size_t used = first;
    bool line_empty = true;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t blank = text.find(' ', start);
        const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
        const std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        const std::size_t width = columns(word);
        if (!line_empty && used + 1 + width > help_width) {
            wrapped += '\n';
            wrapped += std::string(indent, ' ');
            used = indent;
            line_empty = true;
        }
        if (!line_empty) {
            wrapped += ' ';
            ++used;
        }
        wrapped += word;
        used += width;
        line_empty = false;
    }
    for (char& c : wrapped)
        if (c == unbreakable_blank)
            c = ' ';
    return wrapped;
}

// A paragraph with every line indented.
std::string indented(std::string_view text, std::size_t indent)
{
    return std::string(indent, ' ') + wrap(text, indent, indent);
}

std::string unbreakable(std::string text)
{
    for (char& c : text)
        if (c == ' ')
            c = unbreakable_blank;
    return text;
}

// "--mode S|T".
std::string option_text(const OptionSpec& option)
{
    std::string text(option.name);
    if (!option.value.empty())
        text += " " + std::string(option.value);
    if (option.repeatable)
        text += " ...";
    return text;
}

// The synopsis items after the command's word, each one unbreakable.
std::vector<std::string> synopsis_items(const CommandSpec& spec)
{
    std::vector<std::string> items;
    const OptionSpec* instead = nullptr;
    for (const OptionSpec& option : spec.options)
        if (option.instead_of_operands)
            instead = &option;
    for (const OperandSpec& operand : spec.operands) {
        std::string item(operand.placeholder);
        switch (operand.count) {
        case OperandSpec::Count::one:
            break;
        case OperandSpec::Count::optional:
            item = "[" + item + "]";
            break;
        case OperandSpec::Count::any:
            item = "[" + item + " ...]";
            break;
        case OperandSpec::Count::at_least_one:
            item += " ...";
            break;
        }
        if (instead)
            item += " | " + option_text(*instead);
        items.push_back(unbreakable(item));
    }
    // Required options first, as they are read: "NAME --device A.B.C.D [...]".
    for (const bool required : {true, false})
        for (const OptionSpec& option : spec.options) {
            if (option.required != required || option.instead_of_operands)
                continue;
            items.push_back(
                unbreakable(required ? option_text(option) : "[" + option_text(option) + "]"));
        }
    return items;
}

// The program's own synopsis items: the options that go with a command.
std::vector<std::string> program_items()
{
    std::vector<std::string> items;
    for (const OptionSpec& option : program_options())
        if (!option.value.empty() || option.name == "--json")
            items.push_back(unbreakable("[" + option_text(option) + "]"));
    return items;
}

std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : " ") + item;
    return text;
}

// "trellan new NAME [--mode S|T] ..." unwrapped, as JSON gives it.
std::string synopsis_line(const CommandSpec& spec)
{
    std::string line = "trellan " + std::string(spec.name);
    for (const std::string& item : synopsis_items(spec))
        line += " " + item;
    for (char& c : line)
        if (c == unbreakable_blank)
            c = ' ';
    return line;
}

// An option's entry in a help text.
std::string option_help(const AppContext& ctx, const OptionSpec& option)
{
    std::string name = option_text(option);
    if (option.name == "--help")
        name += ", -h";
    return "  " + name + "\n" + indented(str(ctx, option.help), description_indent) + "\n";
}

// Whether `text` is an address of four dotted numbers; the sentence that
// says what is wrong with it otherwise.
std::optional<Sentence> address_refusal(std::string_view option, const std::string& text)
{
    if (std::optional<Sentence> parts = address_parts_refusal(option, text))
        return parts;
    if (!Ipv4Address::from_dotted(text))
        return Sentence{Str::CliBadValue, {text, std::string(option)}};
    return std::nullopt;
}

// What is wrong with an option's value, nothing when it is of its kind.
std::optional<Sentence> value_refusal(const OptionSpec& option, const std::string& value)
{
    switch (option.kind) {
    case ValueKind::text:
        return std::nullopt;
    case ValueKind::mode:
        if (mode_index_from_text(value) && !trim_blanks(value).empty())
            return std::nullopt;
        return Sentence{Str::CliModeInvalid, {value}};
    case ValueKind::address:
        return address_refusal(option.name, value);
    case ValueKind::gateway:
        if (means_no_gateway(value))
            return std::nullopt;
        return address_refusal(option.name, value);
    case ValueKind::seconds: {
        std::uint32_t seconds = 0;
        const char* end = value.data() + value.size();
        const auto [stop, ec] = std::from_chars(value.data(), end, seconds);
        if (value.empty() || ec != std::errc() || stop != end || seconds > max_verify_seconds)
            return Sentence{Str::CliBadValue, {value, std::string(option.name)}};
        return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace

void CommandRun::complain(const std::string& text) const
{
    complain_about({}, text);
}

void CommandRun::complain(Str id, std::initializer_list<std::string> values) const
{
    complain(str(ctx, id, values));
}

void CommandRun::complain_about(const std::string& name, const std::string& text,
                                std::optional<int> line) const
{
    if (json) {
        json->errors.push_back(Json{{"line", line ? Json(*line) : Json(nullptr)},
                                    {"name", name.empty() ? Json(nullptr) : Json(name)},
                                    {"reason", text}});
        return;
    }
    err << "trellan: " << (line ? str(ctx, Str::CliSheetLine, {std::to_string(*line), text}) : text)
        << '\n';
    err.flush();
}

void CommandRun::result(Json value) const
{
    if (json)
        json->results.push_back(std::move(value));
}

void CommandRun::make_program_folders() const
{
    create_program_folders(ctx);
}

std::optional<std::string> CommandArgs::value(std::string_view option) const
{
    const auto found = values.find(option);
    if (found == values.end() || found->second.empty())
        return std::nullopt;
    return found->second.back();
}

std::vector<std::string> CommandArgs::all_values(std::string_view option) const
{
    const auto found = values.find(option);
    return found == values.end() ? std::vector<std::string>() : found->second;
}

Command::Parsed Command::parse(std::span<const std::string> args) const
{
    const auto refused = [](Str id, std::vector<std::string> values) {
        return Parsed{std::nullopt, Sentence{id, std::move(values)}};
    };
    const auto find_option = [&](std::string_view word) -> const OptionSpec* {
        for (const OptionSpec& option : spec_.options)
            if (option.name == word)
                return &option;
        return nullptr;
    };
    CommandArgs parsed;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_ended || !arg.starts_with("--")) {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string word = arg.substr(0, equals);
        const OptionSpec* option = find_option(word);
        if (!option || (option->value.empty() && equals != std::string::npos))
            return refused(Str::CliUnknownOption, {std::string(name()), arg});
        if (option->value.empty()) {
            parsed.flags.insert(word);
            continue;
        }
        std::string value;
        if (equals != std::string::npos)
            value = arg.substr(equals + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        else
            return refused(Str::CliMissingValue, {word});
        if (std::optional<Sentence> wrong = value_refusal(*option, value))
            return Parsed{std::nullopt, std::move(*wrong)};
        std::vector<std::string>& given = parsed.values[word];
        if (!option->repeatable)
            given.clear();
        given.push_back(std::move(value));
    }

    const Parsed wrong_arguments = refused(Str::CliWrongArguments, {std::string(name())});
    bool operands_replaced = false;
    for (const OptionSpec& option : spec_.options) {
        const bool given = parsed.has(option.name) || parsed.value(option.name);
        if (option.required && !given)
            return wrong_arguments;
        if (option.instead_of_operands && given)
            operands_replaced = true;
    }
    // The operands in their order: each takes what its count allows.
    std::size_t at_least = 0;
    bool unbounded = false;
    std::size_t at_most = 0;
    for (const OperandSpec& operand : spec_.operands) {
        switch (operand.count) {
        case OperandSpec::Count::one:
            ++at_least;
            ++at_most;
            break;
        case OperandSpec::Count::optional:
            ++at_most;
            break;
        case OperandSpec::Count::any:
            unbounded = true;
            break;
        case OperandSpec::Count::at_least_one:
            ++at_least;
            unbounded = true;
            break;
        }
    }
    const std::size_t count = parsed.operands.size();
    if (operands_replaced ? count != 0 : (count < at_least || (!unbounded && count > at_most)))
        return wrong_arguments;
    return Parsed{std::move(parsed), {}};
}

int Command::wrong_use(const CommandRun& run) const
{
    run.complain(Str::CliWrongArguments, {std::string(name())});
    if (!run.json_output())
        run.err << usage_text(run.ctx, &spec_) << '\n';
    return exit_usage;
}

const std::vector<OptionSpec>& program_options()
{
    static const std::vector<OptionSpec> options = {
        {.name = "--dir", .value = "FOLDER", .help = Str::CliHelpDir},
        {.name = "--json", .help = Str::CliHelpJson},
        {.name = "--help", .help = Str::CliHelpHelpOption},
        {.name = "--version", .help = Str::CliHelpVersion},
    };
    return options;
}

std::string usage_text(const AppContext& ctx, const CommandSpec* spec)
{
    const std::string pattern = str(ctx, Str::CliUsage);
    const std::string head =
        spec ? "trellan " + std::string(spec->name) : "trellan " + joined(program_items());
    const std::vector<std::string> items =
        spec ? synopsis_items(*spec) : std::vector<std::string>{"COMMAND", "..."};
    // Later lines start under the first item after the command's word.
    const std::size_t placeholder = pattern.find("%1");
    const std::size_t before = placeholder == std::string::npos
                                   ? 0
                                   : columns(std::string_view(pattern).substr(0, placeholder));
    const std::size_t indent = std::min<std::size_t>(
        before + columns(spec ? head : std::string("trellan")) + 1, help_width / 2);
    const std::string text = fill_placeholders(pattern, std::vector{head + " " + joined(items)});
    return wrap(text, 0, indent);
}

std::string help_text(const AppContext& ctx, const CommandSpec* spec)
{
    std::string text = usage_text(ctx, spec) + "\n";
    if (spec) {
        text += "\n" + wrap(str(ctx, spec->description), 0, 0) + "\n";
        if (!spec->options.empty())
            text += "\n";
        for (const OptionSpec& option : spec->options)
            text += option_help(ctx, option);
        return text;
    }
    text += wrap(str(ctx, Str::CliHelpIntro), 0, 0) + "\n\n";
    for (const auto& command : all_commands()) {
        const std::string head = "trellan " + std::string(command->name());
        std::string line = "  " + head;
        const std::vector<std::string> items = synopsis_items(command->spec());
        if (!items.empty())
            line += " " + wrap(joined(items), 2 + columns(head) + 1,
                               std::min<std::size_t>(2 + columns(head) + 1, help_width / 2));
        text += line + "\n" + indented(str(ctx, command->spec().description), description_indent) +
                "\n";
    }
    text += "\n";
    for (const OptionSpec& option : program_options())
        text += option_help(ctx, option);
    text += "\n" + wrap(str(ctx, Str::CliHelpExit), 0, 0) + "\n";
    return text;
}

Json help_json(const AppContext& ctx, const CommandSpec& spec)
{
    Json options = Json::array();
    for (const OptionSpec& option : spec.options)
        options.push_back(Json{{"option", option.name},
                               {"value", option.value.empty() ? Json(nullptr) : Json(option.value)},
                               {"required", option.required},
                               {"description", str(ctx, option.help)}});
    return Json{{"command", spec.name},
                {"usage", synopsis_line(spec)},
                {"description", str(ctx, spec.description)},
                {"options", std::move(options)}};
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
    commands.push_back(make_help_command());
    return commands;
}

bool same_configuration_name(std::string_view a, std::string_view b)
{
    return equals_ignore_case(a, b);
}

bool ConfigurationNameOrder::operator()(std::string_view a, std::string_view b) const
{
    // less_ignore_case orders names equal by case among themselves; here they
    // are one.
    return less_ignore_case(a, b) && !same_configuration_name(a, b);
}

std::optional<Configuration> find_configuration(const AppContext& ctx, const std::string& name)
{
    if (!is_real_projects_folder(ctx.Dir_Projects))
        return std::nullopt;
    const Configuration exact = configuration_in(ctx.Dir_Projects, name);
    if (is_plain_folder_name(name) && is_real_folder(path_from_utf8(exact.folder)))
        return exact;
    for (const std::string& listed : Load_Existing_Configuration(ctx.Dir_Projects))
        if (same_configuration_name(listed, name))
            return configuration_in(ctx.Dir_Projects, listed);
    return std::nullopt;
}

std::optional<Configuration> existing_configuration(const CommandRun& run, const std::string& name)
{
    std::optional<Configuration> found = find_configuration(run.ctx, name);
    if (!found)
        run.complain_about(name, str(run.ctx, Str::CliNoConfiguration, {name}));
    return found;
}

Json values_json(const ParGenValues& values)
{
    const auto address = [&](std::size_t first) {
        const std::optional<Ipv4Address> read = Ipv4Address::from_octets(
            std::span<const std::string, 4>(values.octets.data() + first, octets_per_address));
        return read ? read->text() : dotted_from(values.octets, first);
    };
    return Json{{"mode", mode_text(values.mode_index)},
                {"ip", address(ip_offset)},
                {"mask", address(mask_offset)},
                {"gateway", values.gateway_enabled ? address(gateway_offset) : std::string()}};
}

Json journal_json(const JournalRecord& record)
{
    Json fields = Json::object();
    const std::vector<std::string> texts = journal_fields(record);
    for (std::size_t i = 0; i < journal_columns.size() && i < texts.size(); ++i)
        fields[std::string(journal_columns[i])] = texts[i];
    return fields;
}

} // namespace trellan
