// `trellan show NAME`: a configuration's communication settings as the
// settings dialog would show them, the network findings, and the SHA-256 of
// the image Update Device would build from them now.
#include "cli/command.h"
#include "cli/fleet_sheet.h"
#include "comm/network_findings.h"
#include "comm/pargen_file.h"
#include "common/sha256.h"
#include "image/bin_image.h"

namespace trellan {
namespace {

// Reads a configuration's settings file, builds the image from it in memory and prints the
// settings, the image's digest and the network findings. The file is read and the image built
// before the first output, so a refusal from either leaves run.out untouched. The same values then
// feed the text, the findings and the JSON result.
class ShowCommand : public Command {
public:
    ShowCommand()
        : Command({.name = "show",
                   .description = Str::CliHelpShow,
                   .operands = {{.placeholder = "NAME"}}})
    {
    }

    int run(CommandRun& run, const CommandArgs& args) const override
    {
        const std::optional<Configuration> configuration =
            existing_configuration(run, args.operands[0]);
        if (!configuration)
            return exit_failed;
        // Two layers: a failed read ends the command below, while a good read may still hold no
        // value.
        const auto read = read_pargen_file(configuration->pargen());
        if (!read.ok()) {
            run.complain_about(configuration->name, str(run.ctx, Str::SettingsUnreadable,
                                                        {configuration->pargen(), read.message()}));
            return exit_failed;
        }
        // No file yet: the dialog shows its defaults, and the image is the
        // default image.
        const ParGenValues values = *read ? pargen_values_from(**read) : pargen_defaults();
        BinImageBuilder builder;
        // Create_Bin gets the path, not the values read above, so it can refuse for reasons of its
        // own. Save_Bin is not called, so the image stays in the builder and none is saved.
        if (const Status built = builder.Create_Bin(configuration->pargen()); !built.ok()) {
            run.complain_about(configuration->name, built.message());
            return exit_failed;
        }
        // Hashes the image's raw bytes with their explicit size, so zero bytes count too; the
        // image command computes its digest the same way, which keeps the two comparable.
        const std::string digest = sha256_hex(std::string_view(
            reinterpret_cast<const char*>(builder.image().data()), builder.image().size()));

        const AppContext& ctx = run.ctx;
        // The copy into std::string is made within the same expression, because trim_label returns
        // only a view into the caption's text.
        const auto label = [&](Str id) { return std::string(trim_label(str(ctx, id))) + ": "; };
        run.out << str(ctx, Str::SummaryConfiguration, {configuration->name}) << '\n'
                << label(Str::Mode) << mode_text(values.mode_index) << '\n'
                << label(Str::IpAddress) << dotted_from(values.octets, ip_offset) << '\n'
                << label(Str::SubnetMask) << dotted_from(values.octets, mask_offset) << '\n'
                << label(Str::Gateway)
                << (values.gateway_enabled ? dotted_from(values.octets, gateway_offset)
                                           : str(ctx, Str::CliNoGateway))
                << '\n'
                << str(ctx, Str::CliImageSha256, {digest}) << '\n';
        const Result<std::vector<AdapterAddress>> adapters = run.services.adapters.addresses();
        // Adapters that cannot be listed do not fail the command; the findings are then worked out
        // with an empty adapter list.
        const std::vector<NetFinding> findings =
            network_findings(values, adapters ? *adapters : std::vector<AdapterAddress>{});
        if (!findings.empty())
            run.out << '\n'
                    << str(ctx, Str::NetFindings) << ":\n"
                    << sentences_text(ctx, findings) << '\n';

        // Each finding is turned into text alone, through a span of one, so the JSON keeps them as
        // separate elements; without findings the array is empty.
        Json finding_texts = Json::array();
        for (const NetFinding& finding : findings)
            finding_texts.push_back(sentences_text(ctx, std::span(&finding, 1)));
        run.result(Json{{"name", configuration->name},
                        {"folder", configuration->folder},
                        {"values", values_json(values)},
                        {"image_sha256", digest},
                        {"findings", std::move(finding_texts)}});
        return exit_ok;
    }

private:
    // The dialog's captions carry blanks and a colon of their own.
    static std::string_view trim_label(std::string_view text)
    {
        // Blanks and colons go from the end in any order, but only blanks from the front: " Mode :
        // " becomes "Mode". The empty() test comes first because a caption of nothing but blanks
        // shrinks to nothing, and back() needs a character.
        while (!text.empty() && (text.back() == ' ' || text.back() == ':'))
            text.remove_suffix(1);
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        return text;
    }
};

} // namespace

std::unique_ptr<Command> make_show_command()
{
    return std::make_unique<ShowCommand>();
}

} // namespace trellan
