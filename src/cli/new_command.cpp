// `trellan new NAME [--mode S|T] [--ip A.B.C.D] [--mask A.B.C.D]
// [--gateway A.B.C.D|none]`: a configuration as the new-configuration and
// settings dialogs would make it; values not given take the defaults.
#include "cli/command.h"
#include "cli/configuration_files.h"
#include "cli/fleet_sheet.h"
#include "projects/project_folders.h"

namespace trellan {
namespace {

class NewCommand : public Command {
public:
    std::string_view name() const override { return "new"; }
    std::string_view synopsis() const override
    {
        return "NAME [--mode S|T] [--ip A.B.C.D] [--mask A.B.C.D] [--gateway A.B.C.D|none]";
    }
    Str description() const override { return Str::CliHelpNew; }

    int run(CommandRun& run) const override
    {
        const std::optional<CommandArgs> args =
            parse(run, {"--mode", "--ip", "--mask", "--gateway"}, {});
        if (!args)
            return exit_usage;
        if (args->operands.size() != 1)
            return wrong_use(run);
        const std::string& name = args->operands[0];
        const SheetEntries entries{
            args->value("--mode").value_or(""), args->value("--ip").value_or(""),
            args->value("--mask").value_or(""), args->value("--gateway").value_or("")};
        // Everything is checked before anything is created.
        if (const std::optional<ProjectRefusal> refused = check_new_project_name(run.ctx, name)) {
            run.complain(refusal_text(run.ctx, *refused));
            return exit_failed;
        }
        const EntriesReading reading = values_from_entries(entries);
        if (!reading.values) {
            run.complain(sentences_text(run.ctx, std::span(&reading.refusal, 1)));
            return exit_failed;
        }
        if (const std::optional<std::string> refused =
                create_configuration(run.ctx, name, *reading.values)) {
            run.complain(*refused);
            return exit_failed;
        }
        run.out << str(run.ctx, Str::CliCreated, {name}) << '\n';
        return exit_ok;
    }
};

} // namespace

std::unique_ptr<Command> make_new_command()
{
    return std::make_unique<NewCommand>();
}

} // namespace trellan
