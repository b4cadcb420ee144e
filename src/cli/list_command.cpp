// `trellan list`: the configurations in the order the open dialog shows them.
#include "cli/command.h"
#include "projects/project_folders.h"

namespace trellan {
namespace {

// Prints the names that Load_Existing_Configuration returns, one per line and in its order, and
// gives each as a JSON result of its own.
class ListCommand : public Command {
public:
    ListCommand() : Command({.name = "list", .description = Str::CliHelpList}) {}

    int run(CommandRun& run, const CommandArgs&) const override
    {
        // Has to come before the load, so that this case ends in a message and exit_failed; an
        // empty list prints nothing and is exit_ok.
        if (projects_folder_replaced(run.ctx.Dir_Projects)) {
            run.complain(Str::ProjectsNotAFolder);
            return exit_failed;
        }
        std::string text;
        for (const std::string& name : Load_Existing_Configuration(run.ctx.Dir_Projects)) {
            text += name;
            text += '\n';
            run.result(Json{{"name", name}});
        }
        run.out << text;
        return exit_ok;
    }
};

} // namespace

std::unique_ptr<Command> make_list_command()
{
    return std::make_unique<ListCommand>();
}

} // namespace trellan
