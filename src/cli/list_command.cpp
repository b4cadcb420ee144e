// `trellan list`: the configurations in the order the open dialog shows them.
#include "cli/command.h"
#include "projects/project_folders.h"

#include <span>

namespace trellan {
namespace {

class ListCommand : public Command {
public:
    std::string_view name() const override { return "list"; }
    std::string_view synopsis() const override { return ""; }
    Str description() const override { return Str::CliHelpList; }

    int run(CommandRun& run) const override
    {
        const std::optional<CommandArgs> args = parse(run, {}, {});
        if (!args)
            return exit_usage;
        if (!args->operands.empty())
            return wrong_use(run);
        if (projects_folder_replaced(run.ctx.Dir_Projects)) {
            run.complain(Str::ProjectsNotAFolder);
            return exit_failed;
        }
        const ConfigurationListing listing = list_configurations(run.ctx.Dir_Projects);
        std::string text;
        for (const std::string& name : listing.offered) {
            text += name;
            text += '\n';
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
