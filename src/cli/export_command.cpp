// `trellan export [NAME ...]`: configurations as a sheet on standard output,
// in the columns import reads; all of them in the open dialog's order when no
// name is given.
#include "cli/command.h"
#include "cli/fleet_sheet.h"
#include "comm/pargen_file.h"
#include "projects/project_folders.h"

namespace trellan {
namespace {

class ExportCommand : public Command {
public:
    std::string_view name() const override { return "export"; }
    std::string_view synopsis() const override { return "[NAME ...]"; }
    Str description() const override { return Str::CliHelpExport; }

    int run(CommandRun& run) const override
    {
        const std::optional<CommandArgs> args = parse(run, {}, {});
        if (!args)
            return exit_usage;
        std::vector<std::string> names = args->operands;
        if (names.empty())
            names = Load_Existing_Configuration(run.ctx.Dir_Projects);
        int status = exit_ok;
        std::vector<SheetLine> lines;
        for (const std::string& name : names) {
            const std::optional<Configuration> configuration = existing_configuration(run, name);
            if (!configuration) {
                status = exit_failed;
                continue;
            }
            const auto read = read_pargen_file(configuration->pargen());
            if (!read.ok()) {
                run.complain(Str::SettingsUnreadable, {configuration->pargen(), read.message()});
                status = exit_failed;
                continue;
            }
            lines.push_back(
                SheetLine{name, *read ? pargen_values_from(**read) : pargen_defaults()});
        }
        run.out << sheet_text(lines);
        return status;
    }
};

} // namespace

std::unique_ptr<Command> make_export_command()
{
    return std::make_unique<ExportCommand>();
}

} // namespace trellan
