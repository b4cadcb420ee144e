// The console program's commands: one class each, on this base, and what
// they share (the declaration of their arguments, finding a configuration,
// messages, the --json document).
//
// How a command is added:
//
//  1. A class deriving from Command whose constructor hands Command the
//     command's CommandDeclaration: its word, its description from the string table,
//     its operands and its options, each option with its value's kind and its
//     line of help. That table is the only place they are named: the parser,
//     the usage line after a wrong command line, `trellan help CMD`,
//     `trellan CMD --help`, the overview of `trellan --help` and their JSON
//     all read it.
//
//         NewCommand()
//             : Command({.name = "new",
//                        .description = Str::CliHelpNew,
//                        .operands = {{.placeholder = "NAME"}},
//                        .options = {{.name = "--mode", .value = "S|T",
//                                     .kind = ValueKind::mode, .help = Str::CliOptMode},
//                                    {.name = "--dry-run", .help = Str::CliOptDryRun}}})
//
//  2. run(CommandRun&, const CommandArgs&): the arguments arrive checked (the
//     number of operands, every option known, every value of its kind, the
//     required options there); a command checks only what the table cannot
//     say. A wrong command line it finds itself ends with wrong_use().
//
//  3. Results: text for people goes to run.out; for --json, each result is
//     added with run.result() as a JSON object with English keys (see
//     docs/json.md). Under --json run.out goes nowhere, so a command may
//     write both. Every refusal goes through run.complain(): standard error,
//     or the document's "errors" under --json. A command that fails writes
//     no result on standard output.
//
//  4. A command that writes into the program folder calls
//     run.make_program_folders() before it does: the others create nothing.
//
//  5. A make_*_command() function below and its line in all_commands().
//
// The program's own options (program_options(): --dir, --json, --help,
// --version) may stand before or after the command's word; an option the
// command declares under the same name is the command's once its word has
// been given ("trellan history --dir A --dir B" with a repeatable --dir).
//
// A command written on the earlier base converts so: the lists it handed to
// parse(run, {with_value}, {flags}) become .options; `only_configuration` is
// an operand {.placeholder = "NAME"} and existing_configuration(run,
// args.operands[0]); its checks of the number of operands and of values
// become .count and .kind; run.args still holds the raw arguments.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "comm/pargen_file.h"
#include "context/app_context.h"
#include "context/configuration.h"
#include "i18n/str.h"

namespace trellan {

struct JournalRecord;

using Json = nlohmann::ordered_json;

// What an option's value must be. Each kind is checked before the command
// runs; a value that is not of its kind is a wrong command line (exit 2).
enum class ValueKind {
    // Any text.
    text,
    // "S" or "T", in either case.
    mode,
    // A dotted address of four numbers 0..255 as the dialog's octet fields
    // read them.
    address,
    // An address as above, or "none" (any case) or nothing for no gateway.
    gateway,
    // Whole seconds, 0 to max_verify_seconds.
    seconds,
};

struct OptionDeclaration {
    // "--mode".
    std::string_view name;
    // What the value is called in the synopsis ("S|T"); empty for an option
    // that takes no value.
    std::string_view value = {};
    ValueKind kind = ValueKind::text;
    // Its line in the command's help (every option has one).
    Str help{};
    // Must be given; shown without brackets.
    bool required = false;
    // Stands instead of the operands: either the option or the operands
    // ("NAME ... | --all").
    bool instead_of_operands = false;
    // May be given more than once, each value kept ("--dir A --dir B");
    // otherwise the last one counts.
    bool repeatable = false;
};

struct OperandDeclaration {
    enum class Count { one, optional, any, at_least_one };
    // "NAME".
    std::string_view placeholder;
    Count count = Count::one;
};

struct CommandDeclaration {
    // The word that selects it.
    std::string_view name;
    // What it does, from the string table.
    Str description;
    std::vector<OperandDeclaration> operands = {};
    std::vector<OptionDeclaration> options = {};
};

// A command's arguments as its declaration splits them.
struct CommandArgs {
    std::vector<std::string> operands;
    // Each option's values in the order given.
    std::map<std::string, std::vector<std::string>, std::less<>> values;
    std::set<std::string, std::less<>> flags;

    bool has(std::string_view flag) const { return flags.contains(flag); }
    // The option's value (the last one given), nothing when it was not.
    std::optional<std::string> value(std::string_view option) const;
    // Every value of a repeatable option, in order.
    std::vector<std::string> all_values(std::string_view option) const;
};

// Whether two names are one configuration's: names that differ only in case
// are one. The one place the console program decides it, with the order
// below that agrees with it (for maps of many names).
bool same_configuration_name(std::string_view a, std::string_view b);
struct ConfigurationNameOrder {
    bool operator()(std::string_view a, std::string_view b) const;
};

// The configurations the open dialog lists (plain names of real folders in a
// real PROJECTS), read once, and a name looked up among them: the exact name
// first, otherwise the one same_configuration_name makes it, in its folder's
// own spelling (which a system that ignores case would not give back).
class ConfigurationNames {
public:
    explicit ConfigurationNames(const AppContext& ctx);
    std::optional<Configuration> find(std::string_view name) const;

private:
    std::string dir_projects_;
    std::set<std::string, std::less<>> exact_;
    std::map<std::string, std::string, ConfigurationNameOrder> folded_;
};

// The --json document being built.
struct JsonReport {
    Json results = Json::array();
    Json errors = Json::array();
};

// One command being run: the program's state, the raw arguments after the
// command's name, and where its output and messages go.
struct CommandRun {
    AppContext& ctx;
    std::vector<std::string> args;
    // Text for people; under --json it goes nowhere.
    std::ostream& out;
    // Progress for people (a line while something is waited for); refusals
    // go through complain().
    std::ostream& err;
    CliServices& services;
    // Set under --json.
    JsonReport* json = nullptr;

    bool json_output() const { return json != nullptr; }

    // A refusal or failure: on standard error after the program's name (and
    // the sheet's line when there is one), or under --json into the
    // document's errors with the configuration's name and the sheet's line
    // when there are.
    void complain(const std::string& text) const;
    void complain(Str id, std::initializer_list<std::string> values = {}) const;
    void complain_about(const std::string& name, const std::string& text,
                        std::optional<int> line = std::nullopt) const;

    // One result of the --json document (nothing without --json).
    void result(Json value) const;

    // Creates MASTER, PROJECTS and LANGUAGE where they are missing, as the
    // windows do at start; for commands that write.
    void make_program_folders() const;

    // The configurations as they were when first asked for in this run.
    const ConfigurationNames& configuration_names() const;
    // Read on the first call above.
    mutable std::shared_ptr<const ConfigurationNames> names = {};
};

class Command {
public:
    explicit Command(CommandDeclaration declaration) : declaration_(std::move(declaration)) {}
    virtual ~Command() = default;

    const CommandDeclaration& declaration() const { return declaration_; }
    std::string_view name() const { return declaration_.name; }

    // Runs the command on arguments its declaration has accepted; returns
    // the exit status.
    virtual int run(CommandRun& run, const CommandArgs& args) const = 0;

    // Splits `args` as the declaration says: options (with their value as
    // the next argument or after "="), operands, "--" ending the options.
    // Either the arguments or the sentence that says what is wrong.
    struct Parsed {
        std::optional<CommandArgs> args;
        Sentence refusal{};
    };
    Parsed parse(std::span<const std::string> args) const;

protected:
    // Says that the arguments are wrong, with the usage line; returns
    // exit_usage.
    int wrong_use(const CommandRun& run) const;

private:
    CommandDeclaration declaration_;
};

// A folder's name as a message shows it: bytes that are not UTF-8 as \xHH,
// control and invisible format characters as \uXXXX (\UXXXXXXXX) and a backslash as \\,
// the form a shell's $'...' quoting takes back, so the name can be typed
// again (say, for rename).
std::string printable_name(std::string_view name);

// Every command, in the order --help lists them.
std::vector<std::unique_ptr<Command>> all_commands();

std::unique_ptr<Command> make_list_command();
std::unique_ptr<Command> make_show_command();
std::unique_ptr<Command> make_new_command();
std::unique_ptr<Command> make_import_command();
std::unique_ptr<Command> make_export_command();
std::unique_ptr<Command> make_image_command();
std::unique_ptr<Command> make_update_command();
std::unique_ptr<Command> make_journal_command();
std::unique_ptr<Command> make_report_command();
std::unique_ptr<Command> make_history_command();
std::unique_ptr<Command> make_find_command();
std::unique_ptr<Command> make_rename_command();
std::unique_ptr<Command> make_help_command();

// The options of the program itself, before or after the command.
const std::vector<OptionDeclaration>& program_options();

// The usage line of a command (or of the program, for nullptr), wrapped to
// the help's width; and the message after a wrong command line: the
// complaint, then that usage line.
std::string usage_text(const AppContext& ctx, const CommandDeclaration* declaration);
// The help of one command, or the overview for nullptr.
std::string help_text(const AppContext& ctx, const CommandDeclaration* declaration);
// The same as JSON results: one per command.
Json help_json(const AppContext& ctx, const CommandDeclaration& declaration);

// The configuration `name` as ConfigurationNames finds it now; nothing when
// there is none (nothing is said).
std::optional<Configuration> find_configuration(const AppContext& ctx, const std::string& name);

// find_configuration, saying so when there is none.
std::optional<Configuration> existing_configuration(const CommandRun& run, const std::string& name);

// The values of a configuration as JSON (docs/json.md): mode, ip, mask and
// gateway ("" for none), each address in plain dotted decimal when its
// octets read as numbers. Two settings files with the same values give the
// same JSON whatever their bytes.
Json values_json(const ParGenValues& values);

// A journal record as JSON: its fields under the journal's column names.
Json journal_json(const JournalRecord& record);

} // namespace trellan
