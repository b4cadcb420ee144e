// `trellan list`: the configurations in the order the open dialog shows them.
#include "cli/command.h"
#include "projects/project_folders.h"

#include <span>

namespace trellan {
namespace {

class ListCommand : public Command {
public:
    ListCommand() : Command({.name = "list", .description = Str::CliHelpList}) {}

    int run(CommandRun& run, const CommandArgs&) const override
    {
        if (projects_folder_replaced(run.ctx.Dir_Projects)) {
            run.complain(Str::ProjectsNotAFolder);
            return exit_failed;
        }
        const ConfigurationListing listing = list_configurations(run.ctx.Dir_Projects);
        std::string text;
        for (const std::string& name : listing.offered) {
            text += name;
            text += '\n';
            run.result(Json{{"name", name}});
        }
        run.out << text;
        // Nothing in PROJECTS stays unseen: what is not offered, and why.
        for (const SkippedFolder& skipped : listing.skipped)
            run.complain(Str::CliNotOffered,
                         {printable_name(skipped.name),
                          sentences_text(run.ctx, std::span(&skipped.reason, 1))});
        return exit_ok;
    }
};

} // namespace

std::unique_ptr<Command> make_list_command()
{
    return std::make_unique<ListCommand>();
}

} // namespace trellan
