// `trellan rename FOLDER NEW`: renames a configuration; its journal and its
// report live in its folder and go with it. FOLDER may also be a folder that
// `list` does not offer (a name of bytes that are not UTF-8, a name Windows
// cannot hold, a twin that differs only in case), so that it can be mended;
// NEW follows every rule of a new configuration's name. The configuration's
// lock is held for the rename, so no update or other writer is at work in
// the folder meanwhile.
#include <set>

#include "cli/command.h"
#include "cli/configuration_files.h"
#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/unicode_case.h"
#include "context/configuration_lock.h"
#include "i18n/lock_messages.h"
#include "projects/project_folders.h"

namespace trellan {
namespace {

class RenameCommand : public Command {
public:
    RenameCommand()
        : Command({.name = "rename",
                   .description = Str::CliHelpRename,
                   .operands = {{.placeholder = "FOLDER"}, {.placeholder = "NEW"}}})
    {
    }

    int run(CommandRun& run, const CommandArgs& args) const override
    {
        const std::string& folder = args.operands[0];
        const std::string& new_name = args.operands[1];
        const AppContext& ctx = run.ctx;
        if (projects_folder_replaced(ctx.Dir_Projects)) {
            run.complain(Str::ProjectsNotAFolder);
            return exit_failed;
        }

        const std::optional<std::string> from = folder_to_rename(run, folder);
        if (!from)
            return exit_failed;

        // Every rule of a new name; the folder itself does not take it, so
        // a name that only changes its case is free.
        std::set<std::string> taken;
        const std::filesystem::path projects = path_from_utf8(ctx.Dir_Projects);
        for (const FolderEntry& entry : list_folder(projects))
            if (entry.folder && utf8_from_path(entry.name) != *from)
                taken.insert(folder_name_key(utf8_from_path(entry.name)));
        if (std::optional<ProjectRefusal> refused = check_new_project_name(ctx, new_name, taken)) {
            const bool case_only = refused->message == Str::NameExists && new_name != *from &&
                                   same_folder_name(new_name, *from) &&
                                   !taken.contains(folder_name_key(new_name));
            if (!case_only) {
                run.complain(refusal_text(ctx, *refused));
                return exit_failed;
            }
        }

        // No other writer of the configuration works on it meanwhile: an
        // update, a console import, the settings dialog's OK.
        const Configuration configuration = configuration_in(ctx.Dir_Projects, *from);
        const HoldAttempt hold = hold_configuration(configuration);
        if (hold.kind != LockAttempt::Kind::taken) {
            const Sentence refusal = hold_refusal(ctx, hold, configuration);
            run.complain(sentences_text(ctx, std::span(&refusal, 1)));
            return exit_failed;
        }
        if (const Status renamed =
                rename_inside(projects, path_from_utf8(*from), path_from_utf8(new_name));
            !renamed.ok()) {
            run.complain(refusal_text(ctx, ProjectRefusal{Str::NameNotValid, renamed.message()}));
            return exit_failed;
        }
        run.out << str(ctx, Str::CliRenamed, {printable_name(*from), new_name}) << '\n';
        run.result(Json{{"from", printable_name(*from)}, {"name", new_name}});
        return exit_ok;
    }

private:
    // The folder's own name: an offered configuration (in any case), or a
    // real folder that `list` names as not offered, by its exact name.
    static std::optional<std::string> folder_to_rename(const CommandRun& run,
                                                       const std::string& folder)
    {
        const ConfigurationListing listing = list_configurations(run.ctx.Dir_Projects);
        for (const std::string& offered : listing.offered)
            if (offered == folder)
                return offered;
        for (const SkippedFolder& skipped : listing.skipped) {
            if (skipped.name != folder)
                continue;
            // A link is no configuration folder: renaming it mends nothing.
            if (skipped.reason.id == Str::NotOfferedLink) {
                run.complain(Str::CliNotOffered,
                             {printable_name(folder),
                              sentences_text(run.ctx, std::span(&skipped.reason, 1))});
                return std::nullopt;
            }
            return skipped.name;
        }
        const std::string key = folder_name_key(folder);
        for (const std::string& offered : listing.offered)
            if (folder_name_key(offered) == key)
                return offered;
        run.complain(Str::CliNoConfiguration, {printable_name(folder)});
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<Command> make_rename_command()
{
    return std::make_unique<RenameCommand>();
}

} // namespace trellan
