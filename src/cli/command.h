// The console program's commands: one class each, on this base, and what
// they share (options, finding a configuration, messages).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "context/app_context.h"
#include "context/configuration.h"
#include "i18n/str.h"

namespace trellan {

// One command being run: the program's state, the arguments after the
// command's name, and where its output and messages go.
struct CommandRun {
    AppContext& ctx;
    std::vector<std::string> args;
    std::ostream& out;
    std::ostream& err;
    CliServices& services;

    // A message on standard error, after the program's name.
    void complain(const std::string& text) const;
    void complain(Str id, std::initializer_list<std::string> values = {}) const;
};

// A command's arguments split into operands and options.
struct CommandArgs {
    std::vector<std::string> operands;
    std::map<std::string, std::string, std::less<>> values;
    std::set<std::string, std::less<>> flags;

    bool has(std::string_view flag) const { return flags.contains(flag); }
    std::optional<std::string> value(std::string_view option) const;
};

class Command {
public:
    virtual ~Command() = default;
    // The word that selects it.
    virtual std::string_view name() const = 0;
    // Its arguments as --help shows them (English, as the words are).
    virtual std::string_view synopsis() const = 0;
    // What it does, from the string table.
    virtual Str description() const = 0;
    virtual int run(CommandRun& run) const = 0;
    // It reads --dir itself (after its name), rather than the program.
    virtual bool owns_dir_option() const { return false; }

protected:
    // Splits run.args: options in `with_value` take the next argument (or
    // "--opt=value"), options in `flags` take none, "--" ends the options.
    // On an unknown option or a missing value it says so and gives nothing.
    std::optional<CommandArgs> parse(const CommandRun& run,
                                     std::initializer_list<std::string_view> with_value,
                                     std::initializer_list<std::string_view> flags) const;
    // Says that the arguments are wrong; returns exit_usage.
    int wrong_use(const CommandRun& run) const;
    // For a command that takes one configuration's name and no option: the
    // configuration, or nothing with `status` set to the exit status to end
    // with (a wrong command line, or no such configuration).
    std::optional<Configuration> only_configuration(const CommandRun& run, int& status) const;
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

// The configuration `name` when it is one the open dialog lists (a plain
// name of a real folder in a real PROJECTS), found also under a name that
// differs from its own only in case, and then in its own spelling;
// otherwise says so and gives nothing.
std::optional<Configuration> existing_configuration(const CommandRun& run, const std::string& name);

} // namespace trellan
