// What the commands share; see command.h.
#include "cli/command.h"

#include <charconv>

#include "cli/fleet_sheet.h"
#include "common/atomic_file.h"
#include "common/ipv4.h"
#include "common/paths.h"
#include "common/text.h"
#include "common/unicode_case.h"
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

// The parts one after the other. Texts are put together so rather than as
// "literal" + std::string(...), which GCC 12 warns about (-Wrestrict) where
// it inlines it.
std::string concat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const std::string_view part : parts)
        text += part;
    return text;
}

std::string bracketed(std::string_view text)
{
    return concat({"[", text, "]"});
}

// Columns a text takes: one per character, not per byte.
std::size_t columns(std::string_view text)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é", the bytes C3 A9,
    // counts as one column. The mark unbreakable_blank is a single byte below 0x80 and counts as
    // one too, as wide as the blank it becomes.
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
    // The `first` columns are only counted, never written: the caller has put that text on the
    // line itself.
    std::size_t used = first;
    bool line_empty = true;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t blank = text.find(' ', start);
        const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
        const std::string_view word = text.substr(start, end - start);
        // After the last word this lies past the end of the text, which ends the loop.
        start = end + 1;
        // Two blanks in a row give an empty word; skipping it folds runs of blanks into one.
        if (word.empty())
            continue;
        const std::size_t width = columns(word);
        // The 1 is the blank before the word. With 76 columns used, a word of 3 makes 80 and
        // stays, a word of 4 makes 81 and moves to the next line. The test of line_empty keeps a
        // word that is too long for any line from leaving an empty line before it.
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
    // Only now may the marks become blanks: done before the loop, the words of one synopsis item
    // would be split like any others.
    for (char& c : wrapped)
        if (c == unbreakable_blank)
            c = ' ';
    return wrapped;
}

// A paragraph with every line indented.
std::string indented(std::string_view text, std::size_t indent)
{
    // The blanks of the first line are written here and passed to wrap as columns already taken;
    // wrap writes those of the later lines.
    return std::string(indent, ' ') + wrap(text, indent, indent);
}

// The text this returns must still pass through wrap or synopsis_line, which turn the marks back
// into blanks.
std::string unbreakable(std::string text)
{
    for (char& c : text)
        if (c == ' ')
            c = unbreakable_blank;
    return text;
}

// "--mode S|T".
std::string option_text(const OptionDeclaration& option)
{
    // An empty `value` marks a flag, which is shown by its name alone; parse relies on the same
    // convention.
    std::string text(option.name);
    if (!option.value.empty())
        text += concat({" ", option.value});
    if (option.repeatable)
        text += " ...";
    return text;
}

// The synopsis items after the command's word, each one unbreakable.
std::vector<std::string> synopsis_items(const CommandDeclaration& declaration)
{
    std::vector<std::string> items;
    // An option that can stand in place of the operands is shown inside their items, not among the
    // other options. If several are declared so, the last one is shown.
    const OptionDeclaration* instead = nullptr;
    for (const OptionDeclaration& option : declaration.options)
        if (option.instead_of_operands)
            instead = &option;
    for (const OperandDeclaration& operand : declaration.operands) {
        std::string item(operand.placeholder);
        switch (operand.count) {
        case OperandDeclaration::Count::one:
            break;
        case OperandDeclaration::Count::optional:
            item = bracketed(item);
            break;
        case OperandDeclaration::Count::any:
            item = bracketed(item + " ...");
            break;
        case OperandDeclaration::Count::at_least_one:
            item += " ...";
            break;
        }
        // An operand F that may be given several times, with an option --x V in its place, becomes
        // the single item "F ... | --x V". Every operand of the command gets the alternative.
        if (instead)
            item += concat({" | ", option_text(*instead)});
        items.push_back(unbreakable(item));
    }
    // Required options first, as they are read: "NAME --device A.B.C.D [...]".
    for (const bool required : {true, false})
        for (const OptionDeclaration& option : declaration.options) {
            // The two passes keep the declared order within each group. An option that replaces
            // the operands is left out of both, since it already stands in their items.
            if (option.required != required || option.instead_of_operands)
                continue;
            items.push_back(
                unbreakable(required ? option_text(option) : bracketed(option_text(option))));
        }
    return items;
}

// The program's own synopsis items: the options that go with a command.
std::vector<std::string> program_items()
{
    // The options that take a value and --json go with a command, which gives "[--dir FOLDER]
    // [--json]". --help and --version are left to the option list that help_text adds below.
    std::vector<std::string> items;
    for (const OptionDeclaration& option : program_options())
        if (!option.value.empty() || option.name == "--json")
            items.push_back(unbreakable(bracketed(option_text(option))));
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
std::string synopsis_line(const CommandDeclaration& declaration)
{
    // This line never passes through wrap, so the marks inside the items have to be turned back
    // here.
    std::string line = concat({"trellan ", declaration.name});
    for (const std::string& item : synopsis_items(declaration))
        line += " " + item;
    for (char& c : line)
        if (c == unbreakable_blank)
            c = ' ';
    return line;
}

// An option's entry in a help text.
std::string option_help(const AppContext& ctx, const OptionDeclaration& option)
{
    // The short form -h is no declared option: read_program_line compares it by hand, so it is
    // added to the entry by hand as well.
    std::string name = option_text(option);
    if (option.name == "--help")
        name += ", -h";
    return "  " + name + "\n" + indented(str(ctx, option.help), description_indent) + "\n";
}

// Whether `text` is an address of four dotted numbers; the sentence that
// says what is wrong with it otherwise.
std::optional<Sentence> address_refusal(std::string_view option, const std::string& text)
{
    // The sentence about the address's parts comes first; the general one about a bad value is
    // used only when that check finds nothing and the text still does not read as an address.
    if (std::optional<Sentence> parts = address_parts_refusal(option, text))
        return parts;
    if (!Ipv4Address::from_dotted(text))
        return Sentence{Str::CliBadValue, {text, std::string(option)}};
    return std::nullopt;
}

// What is wrong with an option's value, nothing when it is of its kind.
std::optional<Sentence> value_refusal(const OptionDeclaration& option, const std::string& value)
{
    switch (option.kind) {
    case ValueKind::text:
        return std::nullopt;
    case ValueKind::mode:
        // Blank text is refused on its own account, whatever mode_index_from_text makes of it.
        if (mode_index_from_text(value) && !trim_blanks(value).empty())
            return std::nullopt;
        return Sentence{Str::CliModeInvalid, {value}};
    case ValueKind::address:
        return address_refusal(option.name, value);
    case ValueKind::gateway:
        // A value that stands for "no gateway" is accepted before the address check, which would
        // otherwise judge it as dotted numbers.
        if (means_no_gateway(value))
            return std::nullopt;
        return address_refusal(option.name, value);
    case ValueKind::seconds: {
        std::uint32_t seconds = 0;
        const char* end = value.data() + value.size();
        const auto [stop, ec] = std::from_chars(value.data(), end, seconds);
        // from_chars takes no sign, no leading blank and no "0x", and reports a number too large
        // for 32 bits through `ec`. The test of `stop` refuses trailing text: "10s" is read as 10
        // but stops before the "s". max_verify_seconds itself is still allowed.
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
    // The empty name becomes null in the JSON report: this message is about no particular
    // configuration.
    complain_about({}, text);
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
        // No shorter part of a UTF-8 character is valid by itself, so the first length that passes
        // is the whole character. If none of the four passes, the byte at `i` belongs to no
        // character.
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
            // Only the one bad byte is skipped, so a whole character right after it is still
            // recognised.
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

void CommandRun::complain_about(const std::string& name, const std::string& text,
                                std::optional<int> line) const
{
    // Under --json the message is only collected, with its line and name as fields of their own;
    // run_cli writes the report once the command has ended.
    if (json) {
        json->errors.push_back(Json{{"line", line ? Json(*line) : Json(nullptr)},
                                    {"name", name.empty() ? Json(nullptr) : Json(name)},
                                    {"reason", text}});
        return;
    }
    // The name is not printed here, so a caller that wants people to see it has to put it into
    // `text` too, as existing_configuration does.
    err << "trellan: " << (line ? str(ctx, Str::CliSheetLine, {std::to_string(*line), text}) : text)
        << '\n';
    err.flush();
}

void CommandRun::result(Json value) const
{
    // Without --json the value is dropped, so a command can report its result without asking which
    // output is wanted.
    if (json)
        json->results.push_back(std::move(value));
}

// run_line starts the program state with MissingFolders::leave, so nothing has made these folders
// before a command calls this.
void CommandRun::make_program_folders() const
{
    create_program_folders(ctx);
}

const ConfigurationNames& CommandRun::configuration_names() const
{
    // The projects folder is read at the first call and the names are kept for the rest of the
    // run, so that many lookups cost one reading. A configuration made or renamed after that call
    // is not seen through this list.
    if (!names)
        names = std::make_shared<const ConfigurationNames>(ctx);
    return *names;
}

std::optional<std::string> CommandArgs::value(std::string_view option) const
{
    const auto found = values.find(option);
    if (found == values.end() || found->second.empty())
        return std::nullopt;
    // For a repeatable option this is the last value given; all_values returns them all in the
    // order of the command line.
    return found->second.back();
}

std::vector<std::string> CommandArgs::all_values(std::string_view option) const
{
    const auto found = values.find(option);
    return found == values.end() ? std::vector<std::string>() : found->second;
}

// Works in two stages: the loop sorts the words into operands, flags and values and stops at the
// first one it must refuse; then required options and the number of operands are checked against
// the declaration. `args` excludes the command's word.
Command::Parsed Command::parse(std::span<const std::string> args) const
{
    const auto refused = [](Str id, std::vector<std::string> values) {
        return Parsed{std::nullopt, Sentence{id, std::move(values)}};
    };
    const auto find_option = [&](std::string_view word) -> const OptionDeclaration* {
        for (const OptionDeclaration& option : declaration_.options)
            if (option.name == word)
                return &option;
        return nullptr;
    };
    CommandArgs parsed;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only two dashes make an option: "-x" and "-" are operands. After "--" even a word such
        // as "--x" is one; read_program_line passes the "--" on so that it still counts here.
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
        const OptionDeclaration* option = find_option(word);
        // A flag given a value, as in "--flag=1", is refused like an unknown option, and the
        // message shows the whole word as typed.
        if (!option || (option->value.empty() && equals != std::string::npos))
            return refused(Str::CliUnknownOption, {std::string(name()), arg});
        if (option->value.empty()) {
            parsed.flags.insert(word);
            continue;
        }
        // The value is what follows the first "=", so "--opt=a=b" gives "a=b" and "--opt=" an
        // empty value. Without "=" the next word is taken even when it begins with "--";
        // read_program_line pairs the two in the same way.
        std::string value;
        if (equals != std::string::npos)
            value = arg.substr(equals + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        else
            return refused(Str::CliMissingValue, {word});
        // Each value is checked as it comes, so a bad one is refused even if a later one would
        // have replaced it.
        if (std::optional<Sentence> wrong = value_refusal(*option, value))
            return Parsed{std::nullopt, std::move(*wrong)};
        std::vector<std::string>& given = parsed.values[word];
        // An option that is not repeatable keeps its last value: giving it twice is no error.
        if (!option->repeatable)
            given.clear();
        given.push_back(std::move(value));
    }

    const Parsed wrong_arguments = refused(Str::CliWrongArguments, {std::string(name())});
    bool operands_replaced = false;
    for (const OptionDeclaration& option : declaration_.options) {
        // Flags and values are stored apart, so both are asked. An option given with an empty
        // value counts as given.
        const bool given = parsed.has(option.name) || parsed.value(option.name);
        if (option.required && !given)
            return wrong_arguments;
        if (option.instead_of_operands && given)
            operands_replaced = true;
    }
    // The operands in their order: each takes what its count allows.
    std::size_t at_least = 0;
    // One required and one optional operand allow 1 to 2 words. One required operand followed by
    // any number allows 1 or more, and at_most is then ignored.
    bool unbounded = false;
    std::size_t at_most = 0;
    for (const OperandDeclaration& operand : declaration_.operands) {
        switch (operand.count) {
        case OperandDeclaration::Count::one:
            ++at_least;
            ++at_most;
            break;
        case OperandDeclaration::Count::optional:
            ++at_most;
            break;
        case OperandDeclaration::Count::any:
            unbounded = true;
            break;
        case OperandDeclaration::Count::at_least_one:
            ++at_least;
            unbounded = true;
            break;
        }
    }
    const std::size_t count = parsed.operands.size();
    // When an option has taken the operands' place, not even one of them may be given; their usual
    // minimum no longer applies.
    if (operands_replaced ? count != 0 : (count < at_least || (!unbounded && count > at_most)))
        return wrong_arguments;
    return Parsed{std::move(parsed), {}};
}

// For a command that finds its arguments wrong only after parse has accepted them: it prints the
// complaint and the usage as run_line does for a refusal by parse, and gives `run` the status to
// return.
int Command::wrong_use(const CommandRun& run) const
{
    run.complain(Str::CliWrongArguments, {std::string(name())});
    if (!run.json_output())
        run.err << usage_text(run.ctx, &declaration_) << '\n';
    return exit_usage;
}

const std::vector<OptionDeclaration>& program_options()
{
    // This list serves the help texts only. read_program_line recognises the same options by its
    // own comparisons, so an option added or renamed here has to be changed there too.
    static const std::vector<OptionDeclaration> options = {
        {.name = "--dir", .value = "FOLDER", .help = Str::CliHelpDir},
        {.name = "--json", .help = Str::CliHelpJson},
        {.name = "--help", .help = Str::CliHelpHelpOption},
        {.name = "--version", .help = Str::CliHelpVersion},
    };
    return options;
}

std::string usage_text(const AppContext& ctx, const CommandDeclaration* declaration)
{
    const std::string pattern = str(ctx, Str::CliUsage);
    const std::string head = declaration ? concat({"trellan ", declaration->name})
                                         : concat({"trellan ", joined(program_items())});
    const std::vector<std::string> items =
        declaration ? synopsis_items(*declaration) : std::vector<std::string>{"COMMAND", "..."};
    // Later lines start under the first item after the command's word.
    const std::size_t placeholder = pattern.find("%1");
    // A translated pattern may have any text before its placeholder, so its width is measured in
    // columns; without a placeholder nothing is added.
    const std::size_t before = placeholder == std::string::npos
                                   ? 0
                                   : columns(std::string_view(pattern).substr(0, placeholder));
    // With the pattern "Usage: %1", the command `new` gives 7 + 11 + 1 = 19 blanks. For the
    // program as a whole only "trellan" is counted, 7 + 7 + 1 = 15, so later lines start under its
    // options. The limit of half the width leaves room for the items after a long head.
    const std::size_t indent = std::min<std::size_t>(
        before + columns(declaration ? head : std::string("trellan")) + 1, help_width / 2);
    // The pattern is filled before wrapping, so that its own words count toward the width of the
    // first line.
    const std::string text = fill_placeholders(pattern, std::vector{head + " " + joined(items)});
    return wrap(text, 0, indent);
}

std::string help_text(const AppContext& ctx, const CommandDeclaration* declaration)
{
    std::string text = usage_text(ctx, declaration) + "\n";
    if (declaration) {
        text += concat({"\n", wrap(str(ctx, declaration->description), 0, 0), "\n"});
        if (!declaration->options.empty())
            text += "\n";
        for (const OptionDeclaration& option : declaration->options)
            text += option_help(ctx, option);
        return text;
    }
    text += wrap(str(ctx, Str::CliHelpIntro), 0, 0) + "\n\n";
    // These commands are made only to read their declarations; none of them is run.
    for (const auto& command : all_commands()) {
        const std::string head = concat({"trellan ", command->name()});
        std::string line = "  " + head;
        const std::vector<std::string> items = synopsis_items(command->declaration());
        // The two blanks and the head are already on the line, so wrap is told of them: for `new`
        // the items start after 2 + 11 + 1 = 14 columns, and later lines line up with them.
        if (!items.empty())
            line +=
                concat({" ", wrap(joined(items), 2 + columns(head) + 1,
                                  std::min<std::size_t>(2 + columns(head) + 1, help_width / 2))});
        text += line + "\n" +
                indented(str(ctx, command->declaration().description), description_indent) + "\n";
    }
    text += "\n";
    for (const OptionDeclaration& option : program_options())
        text += option_help(ctx, option);
    text += concat({"\n", wrap(str(ctx, Str::CliHelpExit), 0, 0), "\n"});
    return text;
}

Json help_json(const AppContext& ctx, const CommandDeclaration& declaration)
{
    Json options = Json::array();
    // A flag has null as its value. That an option is repeatable shows only in "usage", by the
    // dots after it.
    for (const OptionDeclaration& option : declaration.options)
        options.push_back(Json{{"option", option.name},
                               {"value", option.value.empty() ? Json(nullptr) : Json(option.value)},
                               {"required", option.required},
                               {"description", str(ctx, option.help)}});
    return Json{{"command", declaration.name},
                {"usage", synopsis_line(declaration)},
                {"description", str(ctx, declaration.description)},
                {"options", std::move(options)}};
}

std::vector<std::unique_ptr<Command>> all_commands()
{
    // help_text lists the commands in this order.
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
    commands.push_back(make_help_command());
    return commands;
}

bool same_configuration_name(std::string_view a, std::string_view b)
{
    return same_folder_name(a, b);
}

bool ConfigurationNameOrder::operator()(std::string_view a, std::string_view b) const
{
    // Names that differ only in case have one key: they are one name here.
    return folder_name_key(a) < folder_name_key(b);
}

ConfigurationNames::ConfigurationNames(const AppContext& ctx) : dir_projects_(ctx.Dir_Projects)
{
    // Both collections then stay empty, and each lookup finds nothing rather than failing.
    if (!is_real_projects_folder(ctx.Dir_Projects))
        return;
    for (std::string& name : Load_Existing_Configuration(ctx.Dir_Projects)) {
        // The name must be copied here first, because the next line moves it away.
        folded_.emplace(name, name);
        exact_.insert(std::move(name));
    }
}

std::optional<Configuration> ConfigurationNames::find(std::string_view name) const
{
    // The exact spelling goes first, so that a name typed just as its folder is written is never
    // answered with another that differs only in case.
    if (const auto exact = exact_.find(name); exact != exact_.end())
        return configuration_in(dir_projects_, *exact);
    const auto folded = folded_.find(std::string(name));
    if (folded == folded_.end())
        return std::nullopt;
    // The result carries the folder's own spelling, not the one that was asked for.
    return configuration_in(dir_projects_, folded->second);
}

std::optional<Configuration> find_configuration(const AppContext& ctx, const std::string& name)
{
    // Reads the projects folder anew at each call; a command with many names to look up is better
    // served by CommandRun::configuration_names.
    return ConfigurationNames(ctx).find(name);
}

std::optional<Configuration> existing_configuration(const CommandRun& run, const std::string& name)
{
    if (std::optional<Configuration> found = run.configuration_names().find(name))
        return found;
    // A folder that is not offered (a case twin left by an earlier version)
    // is still reached by its exact name, so it can be exported or mended;
    // in the folder's own spelling where the system finds it in any case.
    const Configuration configuration = configuration_in(run.ctx.Dir_Projects, name);
    // The form of the name and the projects folder are checked before the system is asked about
    // the configuration's own folder.
    if (is_plain_folder_name(name) && is_real_projects_folder(run.ctx.Dir_Projects) &&
        is_real_folder(path_from_utf8(configuration.folder)))
        return configuration_in(run.ctx.Dir_Projects, utf8_from_path(entry_spelling(
                                                          path_from_utf8(configuration.folder))));
    // The name is passed separately as well as inside the text, so that the JSON error has it as a
    // field.
    run.complain_about(name, str(run.ctx, Str::CliNoConfiguration, {name}));
    return std::nullopt;
}

Json values_json(const ParGenValues& values)
{
    const auto address = [&](std::size_t first) {
        // The span has a fixed length of 4, so octets_per_address must be 4, and `first` must
        // leave that many octets after it.
        const std::optional<Ipv4Address> read = Ipv4Address::from_octets(
            std::span<const std::string, 4>(values.octets.data() + first, octets_per_address));
        // Octets that form no address are still shown, joined as they stand, instead of making the
        // whole output fail.
        return read ? read->text() : dotted_from(values.octets, first);
    };
    // With the gateway switched off its key remains, holding an empty string, whatever its octets
    // contain.
    return Json{{"mode", mode_text(values.mode_index)},
                {"ip", address(ip_offset)},
                {"mask", address(mask_offset)},
                {"gateway", values.gateway_enabled ? address(gateway_offset) : std::string()}};
}

Json journal_json(const JournalRecord& record)
{
    Json fields = Json::object();
    const std::vector<std::string> texts = journal_fields(record);
    // Columns and texts are paired by position alone, so journal_fields must keep the order of
    // journal_columns. If one is longer, its surplus is left out.
    for (std::size_t i = 0; i < journal_columns.size() && i < texts.size(); ++i)
        fields[std::string(journal_columns[i])] = texts[i];
    return fields;
}

} // namespace trellan
