// `trellan new NAME [--mode S|T] [--ip A.B.C.D] [--mask A.B.C.D]
// [--gateway A.B.C.D|none] [--replace] [--dry-run]`: a configuration as the
// new-configuration and settings dialogs would make it; values not given
// take the defaults. With --replace an existing configuration of that name
// gets the values instead of a refusal, so a script can say what a
// configuration holds whether or not it exists yet.
#include "cli/command.h"
#include "cli/configuration_files.h"
#include "cli/fleet_sheet.h"
#include "projects/project_folders.h"

namespace trellan {
namespace {

class NewCommand : public Command {
public:
    NewCommand()
        : Command({.name = "new",
                   .description = Str::CliHelpNew,
                   .operands = {{.placeholder = "NAME"}},
                   .options = {
                       {.name = "--mode",
                        .value = "S|T",
                        .kind = ValueKind::mode,
                        .help = Str::CliOptMode},
                       {.name = "--ip",
                        .value = "A.B.C.D",
                        .kind = ValueKind::address,
                        .help = Str::CliOptIp},
                       {.name = "--mask",
                        .value = "A.B.C.D",
                        .kind = ValueKind::address,
                        .help = Str::CliOptMask},
                       {.name = "--gateway",
                        .value = "A.B.C.D|none",
                        .kind = ValueKind::gateway,
                        .help = Str::CliOptGateway},
                       {.name = "--replace", .help = Str::CliOptReplace},
                       {.name = "--dry-run", .help = Str::CliOptDryRun},
                   }})
    {
    }

    int run(CommandRun& run, const CommandArgs& args) const override
    {
        const std::string& name = args.operands[0];
        const bool dry_run = args.has("--dry-run");
        const SheetEntries entries{
            args.value("--mode").value_or(""), args.value("--ip").value_or(""),
            args.value("--mask").value_or(""), args.value("--gateway").value_or("")};
        // Everything is checked before anything is written.
        const std::optional<Configuration> existing = find_configuration(run.ctx, name);
        if (existing && !args.has("--replace")) {
            run.complain_about(existing->name, str(run.ctx, Str::CliNameTaken, {existing->name}));
            return exit_failed;
        }
        if (!existing) {
            if (const std::optional<ProjectRefusal> refused =
                    check_new_project_name(run.ctx, name)) {
                run.complain_about(name, refusal_text(run.ctx, *refused));
                return exit_failed;
            }
        }
        const EntriesReading reading = values_from_entries(entries);
        if (!reading.values) {
            run.complain_about(name, sentences_text(run.ctx, std::span(&reading.refusal, 1)));
            return exit_failed;
        }
        const PlannedWrite plan = plan_write(name, existing, *reading.values);
        if (!dry_run) {
            run.make_program_folders();
            if (const std::optional<std::string> refused = carry_out(run.ctx, plan)) {
                run.complain_about(plan.name, *refused);
                return exit_failed;
            }
        }
        run.out << plan_text(run.ctx, plan, dry_run);
        run.result(plan_json(plan));
        return exit_ok;
    }
};

} // namespace

std::unique_ptr<Command> make_new_command()
{
    return std::make_unique<NewCommand>();
}

} // namespace trellan
