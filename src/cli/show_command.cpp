// `trellan show NAME`: a configuration's communication settings as the
// settings dialog would show them, and the network findings.
#include "cli/command.h"
#include "cli/fleet_sheet.h"
#include "comm/network_findings.h"
#include "comm/pargen_file.h"

namespace trellan {
namespace {

class ShowCommand : public Command {
public:
    std::string_view name() const override { return "show"; }
    std::string_view synopsis() const override { return "NAME"; }
    Str description() const override { return Str::CliHelpShow; }

    int run(CommandRun& run) const override
    {
        int status = exit_ok;
        const std::optional<Configuration> configuration = only_configuration(run, status);
        if (!configuration)
            return status;
        const auto read = read_pargen_file(configuration->pargen());
        if (!read.ok()) {
            run.complain(Str::SettingsUnreadable, {configuration->pargen(), read.message()});
            return exit_failed;
        }
        // No file yet: the dialog shows its defaults.
        const ParGenValues values = *read ? pargen_values_from(**read) : pargen_defaults();
        const AppContext& ctx = run.ctx;
        const auto label = [&](Str id) { return std::string(trim_label(str(ctx, id))) + ": "; };
        run.out << str(ctx, Str::SummaryConfiguration, {configuration->name}) << '\n'
                << label(Str::Mode) << mode_text(values.mode_index) << '\n'
                << label(Str::IpAddress) << dotted_from(values.octets, ip_offset) << '\n'
                << label(Str::SubnetMask) << dotted_from(values.octets, mask_offset) << '\n'
                << label(Str::Gateway)
                << (values.gateway_enabled ? dotted_from(values.octets, gateway_offset)
                                           : str(ctx, Str::CliNoGateway))
                << '\n';
        const std::vector<NetFinding> findings = network_findings(values);
        if (!findings.empty())
            run.out << '\n'
                    << str(ctx, Str::NetFindings) << ":\n"
                    << sentences_text(ctx, findings) << '\n';
        return exit_ok;
    }

private:
    // The dialog's captions carry blanks and a colon of their own.
    static std::string_view trim_label(std::string_view text)
    {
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
