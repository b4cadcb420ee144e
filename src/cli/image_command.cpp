// `trellan image NAME ... | --all`: bin/bank.bin as Update Device builds it,
// the same bytes and the same refusals.
#include "cli/command.h"
#include "image/bin_image.h"
#include "projects/project_folders.h"

namespace trellan {
namespace {

class ImageCommand : public Command {
public:
    std::string_view name() const override { return "image"; }
    std::string_view synopsis() const override { return "NAME ... | --all"; }
    Str description() const override { return Str::CliHelpImage; }

    int run(CommandRun& run) const override
    {
        const std::optional<CommandArgs> args = parse(run, {}, {"--all"});
        if (!args)
            return exit_usage;
        const bool all = args->has("--all");
        if (all == !args->operands.empty())
            return wrong_use(run);
        const std::vector<std::string> names =
            all ? Load_Existing_Configuration(run.ctx.Dir_Projects) : args->operands;
        int status = exit_ok;
        std::string written;
        for (const std::string& name : names) {
            const std::optional<Configuration> configuration = existing_configuration(run, name);
            if (!configuration) {
                status = exit_failed;
                continue;
            }
            if (const Status saved = write_image(*configuration); !saved.ok()) {
                run.complain(name + ": " + saved.message());
                status = exit_failed;
                continue;
            }
            written += str(run.ctx, Str::CliImageSaved, {configuration->image()});
            written += '\n';
        }
        run.out << written;
        return status;
    }

private:
    // As the Update Device step: a settings file that cannot be read, or an
    // image that cannot be written, is refused with its reason.
    static Status write_image(const Configuration& configuration)
    {
        BinImageBuilder builder;
        if (const Status built = builder.Create_Bin(configuration.pargen()); !built.ok())
            return built;
        return builder.Save_Bin(configuration.folder);
    }
};

} // namespace

std::unique_ptr<Command> make_image_command()
{
    return std::make_unique<ImageCommand>();
}

} // namespace trellan
