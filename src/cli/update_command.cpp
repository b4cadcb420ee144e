// `trellan update NAME --device A.B.C.D [--no-firmware] [--no-read-firmware]
// [--no-conf] [--no-read-conf] [--verify-seconds N]`: one whole update as the
// update dialog runs it, without windows: the image, the ping check, the
// updater with the same parameter text, the check of the device afterwards,
// the journal and the report. The verdict is the exit status.
#include <charconv>

#include "cli/command.h"
#include "common/paths.h"
#include "image/bin_image.h"
#include "update/device_address.h"
#include "update/ping_check.h"
#include "update/reachability.h"
#include "update/update_run.h"
#include "update/updater_command.h"
#include "update/verify.h"

namespace trellan {
namespace {

// Nothing to repaint and no window to close: the check runs to its end.
class NoEvents final : public EventPump {
public:
    void process_events() override {}
};

// The console's way to the updater: the launcher itself, waited for.
class LauncherStarter final : public UpdaterStarter {
public:
    LauncherStarter(ProgramLauncher& launcher, Clock& clock) : launcher_(launcher), clock_(clock) {}
    LaunchOutcome start_updater(const std::string& program, const std::string& parameter,
                                const LaunchOptions& options) override
    {
        return launcher_.launch_and_wait(program, parameter, clock_, options);
    }

private:
    ProgramLauncher& launcher_;
    Clock& clock_;
};

// The run's events as a script's log shows them: refusals and problems as
// errors, a line every ten seconds while the updater or the device is
// waited for, so the log shows that the update is still going.
void print_event(const CommandRun& run, const UpdateEvent& event)
{
    using Kind = UpdateEvent::Kind;
    const AppContext& ctx = run.ctx;
    if (event.kind == Kind::progress) {
        const std::uint32_t seconds = event.elapsed_ms / 1000;
        if (seconds == 0 || seconds % 10 != 0)
            return;
        const std::string bound = std::to_string(event.bound_ms / 1000);
        run.err << (event.stage == UpdateStage::updater
                        ? str(ctx, Str::UpdaterRunning, {std::to_string(seconds), bound})
                        : str(ctx, Str::VerifyWaiting,
                              {event.subject, std::to_string(seconds), bound}))
                << '\n';
        run.err.flush();
        return;
    }
    if (event.kind == Kind::started) {
        // What is waited for next, before the first line of progress.
        if (event.stage == UpdateStage::updater)
            run.err << str(ctx, Str::StageUpdater, {event.subject}) << '\n';
        else if (event.stage == UpdateStage::verification)
            run.err << str(ctx, Str::StageVerification, {event.subject}) << '\n';
        run.err.flush();
        return;
    }
    switch (event.stage) {
    case UpdateStage::image:
    case UpdateStage::checks:
        // A refusal ends the update; the checks' warnings come before the
        // updater runs.
        if (event.stage == UpdateStage::image && event.ok)
            break;
        if (!event.sentences.empty())
            run.complain(sentences_text(ctx, event.sentences));
        if (!event.detail.empty())
            run.complain(event.detail);
        break;
    default:
        break;
    }
}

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

        const UpdateEvents show = [&](const UpdateEvent& event) { print_event(run, event); };
        // Update Device: the image first; what it refuses ends the update.
        // The configuration's lock is held from here to the report.
        Hold hold;
        const ImageStep image = build_update_image(ctx, *configuration, show, &hold);
        if (!image.ok)
            return exit_failed;

        // The ping check: without an answer the dialog goes no further.
        NoEvents no_events;
        const PingOutcome ping =
            ping_check(run.services.echo, run.services.clock, no_events, device);
        if (ping != PingOutcome::found) {
            run.complain(ping == PingOutcome::not_found ? Str::DeviceNotFound
                                                        : Str::CheckIpAddress);
            if (const std::optional<Sentence> hint = device_reachability_hint(
                    configuration->pargen(), device, run.services.adapters))
                run.complain(sentences_text(ctx, std::span(&*hint, 1)));
            return exit_failed;
        }
        run.out << str(ctx, Str::DeviceFound) << '\n';
        run.out.flush();

        UpdateRequest request;
        request.configuration = *configuration;
        request.device = device;
        request.options.firmware = !args->has("--no-firmware");
        request.options.read_firm = !args->has("--no-read-firmware");
        request.options.conf = !args->has("--no-conf");
        request.options.read_conf = !args->has("--no-read-conf");
        request.dir_app = ctx.Dir_App;
        request.dir_master = ctx.Dir_Master;

        LauncherStarter starter(run.services.launcher, run.services.clock);
        const UpdateServices services{starter, run.services.echo, run.services.clock, no_events,
                                      run.services.adapters};
        const CommissionResult result =
            run_update(ctx, request, services, verify_seconds * 1000, show);
        if (!result.refusal.empty())
            return exit_failed;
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
