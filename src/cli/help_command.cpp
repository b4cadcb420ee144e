// `trellan help [COMMAND]`: the overview, or one command's help, both read
// from the commands' declarations. `trellan --help` and `trellan CMD --help`
// come here too.
#include "cli/command.h"

namespace trellan {
namespace {

class HelpCommand : public Command {
public:
    HelpCommand()
        : Command({.name = "help",
                   .description = Str::CliHelpHelp,
                   .operands = {
                       {.placeholder = "COMMAND", .count = OperandDeclaration::Count::optional}}})
    {
    }

    int run(CommandRun& run, const CommandArgs& args) const override
    {
        const std::vector<std::unique_ptr<Command>> commands = all_commands();
        if (args.operands.empty()) {
            run.out << help_text(run.ctx, nullptr);
            for (const auto& command : commands)
                run.result(help_json(run.ctx, command->declaration()));
            return exit_ok;
        }
        for (const auto& command : commands) {
            if (command->name() != args.operands.front())
                continue;
            run.out << help_text(run.ctx, &command->declaration());
            run.result(help_json(run.ctx, command->declaration()));
            return exit_ok;
        }
        run.complain(Str::CliUnknownCommand, {args.operands.front()});
        return exit_usage;
    }
};

} // namespace

std::unique_ptr<Command> make_help_command()
{
    return std::make_unique<HelpCommand>();
}

} // namespace trellan
