// `trellan update NAME --device A.B.C.D [--no-firmware] [--no-read-firmware]
// [--no-conf] [--no-read-conf] [--verify-seconds N]`: one whole update as the
// update dialog runs it, without windows: the image, the ping check, the
// updater with the same parameter text, the check of the device afterwards,
// the journal and the report. The verdict is the exit status.
#include <charconv>

#include "cli/command.h"
#include "common/paths.h"
#include "image/bin_image.h"
#include "update/commission.h"
#include "update/device_address.h"
#include "update/ping_check.h"
#include "update/reachability.h"
#include "update/updater_command.h"
#include "update/verify.h"

namespace trellan {
namespace {

// Nothing to repaint and no window to close: the check runs to its end.
class NoEvents final : public EventPump {
public:
    void process_events() override {}
};

class UpdateCommand : public Command {
public:
    std::string_view name() const override { return "update"; }
    std::string_view synopsis() const override
    {
        return "NAME --device A.B.C.D [--no-firmware] [--no-read-firmware] [--no-conf] "
               "[--no-read-conf] [--verify-seconds N]";
    }
    Str description() const override { return Str::CliHelpUpdate; }

    int run(CommandRun& run) const override
    {
        const std::optional<CommandArgs> args =
            parse(run, {"--device", "--verify-seconds"},
                  {"--no-firmware", "--no-read-firmware", "--no-conf", "--no-read-conf"});
        if (!args)
            return exit_usage;
        const std::optional<std::string> device_text = args->value("--device");
        if (args->operands.size() != 1 || !device_text)
            return wrong_use(run);
        // The bound the program folder's settings give, as in the window.
        std::uint32_t verify_seconds = run.ctx.Verify_Seconds;
        if (const std::optional<std::string> seconds = args->value("--verify-seconds")) {
            const char* end = seconds->data() + seconds->size();
            const auto [stop, ec] = std::from_chars(seconds->data(), end, verify_seconds);
            if (ec != std::errc() || stop != end || verify_seconds > max_verify_seconds) {
                run.complain(Str::CliBadValue, {*seconds, "--verify-seconds"});
                return exit_usage;
            }
        }
        const AppContext& ctx = run.ctx;
        const std::optional<Configuration> configuration =
            existing_configuration(run, args->operands[0]);
        if (!configuration)
            return exit_failed;

        // The address as the dialog's four fields would hold it.
        std::array<std::string, 4> fields;
        const bool split = Valid_IP(*device_text, fields[0], fields[1], fields[2], fields[3]);
        const std::string device = split ? device_address(fields) : std::string();
        if (device.empty()) {
            run.complain(Str::CheckIpAddress);
            return exit_failed;
        }

        // Update Device: the image first; what it refuses ends the update.
        BinImageBuilder builder;
        Status image = builder.Create_Bin(configuration->pargen);
        if (image.ok())
            image = builder.Save_Bin(configuration->folder);
        if (!image.ok()) {
            run.complain(image.message());
            return exit_failed;
        }

        // The ping check: without an answer the dialog goes no further.
        NoEvents no_events;
        const PingOutcome ping =
            ping_check(run.services.echo, run.services.clock, no_events, device);
        if (ping != PingOutcome::found) {
            run.complain(ping == PingOutcome::not_found ? Str::DeviceNotFound
                                                        : Str::CheckIpAddress);
            if (const std::optional<Sentence> hint =
                    device_reachability_hint(configuration->pargen, device, run.services.adapters))
                run.complain(sentences_text(ctx, std::span(&*hint, 1)));
            return exit_failed;
        }
        run.out << str(ctx, Str::DeviceFound) << '\n';
        run.out.flush();

        const std::string too_long = updater_path_too_long(
            ctx.Dir_App, ctx.Dir_Master, configuration->folder, program_path_limit());
        if (!too_long.empty()) {
            run.complain(str(ctx, Str::UpdaterPathTooLong) + " " + too_long);
            return exit_failed;
        }

        UpdateRequest request;
        request.configuration = *configuration;
        request.device = device;
        request.options.firmware = !args->has("--no-firmware");
        request.options.read_firm = !args->has("--no-read-firmware");
        request.options.conf = !args->has("--no-conf");
        request.options.read_conf = !args->has("--no-read-conf");
        request.dir_app = ctx.Dir_App;
        request.dir_master = ctx.Dir_Master;

        CommissionHooks hooks;
        hooks.launch = [&](const std::string& program, const std::string& parameter) {
            LaunchOptions options;
            options.output_log = join_path(configuration->folder, "updater.log");
            return run.services.launcher.launch_and_wait(program, parameter, run.services.clock,
                                                         options);
        };
        // A line every ten seconds while the device is waited for, so a
        // script's log shows that the check is still going.
        std::uint32_t reported_s = 0;
        hooks.verifying = [&](const std::string& address, std::uint32_t elapsed_ms) {
            const std::uint32_t seconds = elapsed_ms / 1000;
            if (seconds < reported_s + 10)
                return;
            reported_s = seconds;
            run.err << str(ctx, Str::VerifyWaiting,
                           {address, std::to_string(seconds), std::to_string(verify_seconds)})
                    << '\n';
            run.err.flush();
        };
        const CommissionResult result =
            commission(ctx, request, run.services.echo, run.services.clock, no_events,
                       run.services.adapters, verify_seconds * 1000, hooks);
        const Verdict verdict = commission_verdict(result);
        const std::string text = sentences_text(ctx, commission_sentences(result));
        (verdict == Verdict::commissioned ? run.out : run.err) << text << '\n';
        return verdict == Verdict::commissioned ? exit_ok : exit_failed;
    }
};

} // namespace

std::unique_ptr<Command> make_update_command()
{
    return std::make_unique<UpdateCommand>();
}

} // namespace trellan
