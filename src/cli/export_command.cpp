// `trellan export [NAME ...]`: configurations as a sheet on standard output,
// in the columns import reads; all of them in the open dialog's order when no
// name is given. A name that cannot be exported fails the whole sheet: a
// sheet with rows missing is never written.
#include "cli/command.h"
#include "cli/fleet_sheet.h"
#include "comm/pargen_file.h"
#include "projects/project_folders.h"

namespace trellan {
namespace {

class ExportCommand : public Command {
public:
    ExportCommand()
        : Command({.name = "export",
                   .description = Str::CliHelpExport,
                   .operands = {{.placeholder = "NAME", .count = OperandDeclaration::Count::any}}})
    {
    }

    int run(CommandRun& run, const CommandArgs& args) const override
    {
        std::vector<std::string> names = args.operands;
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
                run.complain_about(configuration->name,
                                   str(run.ctx, Str::SettingsUnreadable,
                                       {configuration->pargen(), read.message()}));
                status = exit_failed;
                continue;
            }
            const ParGenValues values = *read ? pargen_values_from(**read) : pargen_defaults();
            lines.push_back(SheetLine{configuration->name, values});
            run.result(Json{{"name", configuration->name}, {"values", values_json(values)}});
        }
        if (status == exit_ok)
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
