// `trellan image NAME ... | --all`: bin/bank.bin as Update Device builds it,
// the same bytes and the same refusals.
#include "cli/command.h"
#include "cli/configuration_files.h"
#include "common/sha256.h"
#include "image/bin_image.h"
#include "projects/project_folders.h"

namespace trellan {
namespace {

class ImageCommand : public Command {
public:
    ImageCommand()
        : Command(
              {.name = "image",
               .description = Str::CliHelpImage,
               .operands = {{.placeholder = "NAME",
                             .count = OperandDeclaration::Count::at_least_one}},
               .options = {{.name = "--all", .help = Str::CliOptAll, .instead_of_operands = true}}})
    {
    }

    int run(CommandRun& run, const CommandArgs& args) const override
    {
        const std::vector<std::string> names =
            args.has("--all") ? Load_Existing_Configuration(run.ctx.Dir_Projects) : args.operands;
        int status = exit_ok;
        std::string written;
        for (const std::string& name : names) {
            const std::optional<Configuration> configuration = existing_configuration(run, name);
            if (!configuration) {
                status = exit_failed;
                continue;
            }
            // The configuration's lock, as Update Device holds it.
            const WriteHold hold = hold_for_writing(run.ctx, *configuration);
            if (!hold.refusal.empty()) {
                run.complain_about(configuration->name, hold.refusal);
                status = exit_failed;
                continue;
            }
            BinImageBuilder builder;
            if (const Status saved = write_image(builder, *configuration); !saved.ok()) {
                run.complain_about(configuration->name,
                                   configuration->name + ": " + saved.message());
                status = exit_failed;
                continue;
            }
            written += str(run.ctx, Str::CliImageSaved, {configuration->image()});
            written += '\n';
            const BinImage& image = builder.image();
            run.result(
                Json{{"name", configuration->name},
                     {"path", configuration->image()},
                     {"sha256", sha256_hex(std::string_view(
                                    reinterpret_cast<const char*>(image.data()), image.size()))},
                     {"checksum", checksum_text(image_checksum(image))}});
        }
        // What was written is said either way; after a failure it goes with
        // the messages, and standard output stays empty.
        (status == exit_ok || run.json_output() ? run.out : run.err) << written;
        return status;
    }

private:
    // As the Update Device step: a settings file that cannot be read, or an
    // image that cannot be written, is refused with its reason.
    static Status write_image(BinImageBuilder& builder, const Configuration& configuration)
    {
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
