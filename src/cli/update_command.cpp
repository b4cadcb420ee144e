// `trellan update NAME --device A.B.C.D [--no-firmware] [--no-read-firmware]
// [--no-conf] [--no-read-conf] [--verify-seconds N] [--dry-run]`: one whole
// update as the update dialog runs it, without windows: the image, the ping
// check, the updater with the same parameter text, the check of the device
// afterwards, the journal and the report. The verdict is the exit status.
// With --dry-run, the dialog's summary of what would be sent, and nothing
// runs.
#include <charconv>

#include "cli/command.h"
#include "common/paths.h"
#include "image/bin_image.h"
#include "projects/project_folders.h"
#include "update/device_address.h"
#include "update/ping_check.h"
#include "update/reachability.h"
#include "update/report.h"
#include "update/update_run.h"
#include "update/update_summary.h"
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
    UpdateCommand()
        : Command({.name = "update",
                   .description = Str::CliHelpUpdate,
                   .operands = {{.placeholder = "NAME"}},
                   .options = {
                       {.name = "--device",
                        .value = "A.B.C.D",
                        .kind = ValueKind::address,
                        .help = Str::CliOptDevice,
                        .required = true},
                       {.name = "--no-firmware", .help = Str::CliOptNoFirmware},
                       {.name = "--no-read-firmware", .help = Str::CliOptNoReadFirmware},
                       {.name = "--no-conf", .help = Str::CliOptNoConf},
                       {.name = "--no-read-conf", .help = Str::CliOptNoReadConf},
                       {.name = "--verify-seconds",
                        .value = "N",
                        .kind = ValueKind::seconds,
                        .help = Str::CliOptVerifySeconds},
                       {.name = "--dry-run", .help = Str::CliOptDryRunUpdate},
                   }})
    {
    }

    int run(CommandRun& run, const CommandArgs& args) const override
    {
        const std::optional<std::string> device_text = args.value("--device");
        // The bound the program folder's settings give, as in the window.
        std::uint32_t verify_seconds = run.ctx.Verify_Seconds;
        if (const std::optional<std::string> seconds = args.value("--verify-seconds"))
            std::from_chars(seconds->data(), seconds->data() + seconds->size(), verify_seconds);
        const AppContext& ctx = run.ctx;
        const std::optional<Configuration> configuration =
            existing_configuration(run, args.operands[0]);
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
        if (args.has("--dry-run"))
            return summarise(run, *configuration, device, !args.has("--no-firmware"));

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
        // Progress, as the lines of the wait: standard output holds the
        // verdict alone.
        run.err << str(ctx, Str::DeviceFound) << '\n';
        run.err.flush();

        UpdateRequest request;
        request.configuration = *configuration;
        request.device = device;
        request.options.firmware = !args.has("--no-firmware");
        request.options.read_firm = !args.has("--no-read-firmware");
        request.options.conf = !args.has("--no-conf");
        request.options.read_conf = !args.has("--no-read-conf");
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
        const std::vector<Sentence> sentences = commission_sentences(result);
        const std::string text = sentences_text(ctx, sentences);
        if (!run.json_output())
            (verdict == Verdict::commissioned ? run.out : run.err) << text << '\n';
        else if (verdict != Verdict::commissioned)
            run.complain_about(configuration->name, text);
        run.result(result_json(ctx, result, device, verdict, sentences));
        return verdict == Verdict::commissioned ? exit_ok : exit_failed;
    }

private:
    // --dry-run: what the update would send, as the dialog's summary shows
    // it before Execute; nothing runs and nothing is written.
    static int summarise(CommandRun& run, const Configuration& configuration,
                         const std::string& device, bool firmware)
    {
        AppContext opened = run.ctx;
        Open_Project(opened, configuration.name);
        const std::vector<Sentence> summary = update_summary(opened, device, firmware);
        Json lines = Json::array();
        for (const Sentence& sentence : summary) {
            const std::string line = sentences_text(run.ctx, std::span(&sentence, 1));
            run.out << line << '\n';
            lines.push_back(line);
        }
        run.result(
            Json{{"name", configuration.name}, {"device", device}, {"summary", std::move(lines)}});
        return exit_ok;
    }

    static Json result_json(const AppContext& ctx, const CommissionResult& result,
                            const std::string& device, Verdict verdict,
                            const std::vector<Sentence>& sentences)
    {
        Json messages = Json::array();
        for (const Sentence& sentence : sentences)
            messages.push_back(sentences_text(ctx, std::span(&sentence, 1)));
        const bool ended = result.launch.kind == LaunchOutcome::Kind::ended;
        return Json{
            {"name", result.configuration.name},
            {"device", device},
            {"verdict", verdict == Verdict::commissioned ? "commissioned"
                        : verdict == Verdict::failed     ? "failed"
                                                         : "not verified"},
            {"exit_code", ended ? Json(result.launch.exit_code) : Json(nullptr)},
            {"outcome", launch_outcome_word(result.launch)},
            {"verification", verification_word(result.verification)},
            {"journal", result.journal.ok() ? journal_json(result.record) : Json(nullptr)},
            {"report", result.report.ok() ? Json(result.configuration.report()) : Json(nullptr)},
            {"messages", std::move(messages)}};
    }
};

} // namespace

std::unique_ptr<Command> make_update_command()
{
    return std::make_unique<UpdateCommand>();
}

} // namespace trellan
