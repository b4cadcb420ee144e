// `trellan find [--adapter NAME] [--range CIDR|FIRST-LAST] [--timeout-ms N]`:
// the devices that answer in a range, one line each: address, hardware
// address(es), how it answered, and the configurations that hold it.
#include <charconv>
#include <chrono>

#include "cli/command.h"
#include "discovery/device_sweep.h"
#include "discovery/known_addresses.h"

namespace trellan {
namespace {

// Checks the options, settles which adapter and range to sweep, runs the sweep and reports the
// devices it found. The known addresses gathered for the plan are handed to the sweep as well, and
// the progress object is called back while the sweep runs. Device lines go to the output stream,
// while progress and the closing count go to the error stream, so a pipe receives device lines
// alone. The exit status also tells a script whether any device other than this computer answered.
constexpr std::uint32_t max_timeout_ms = 60000;

// Progress on standard error, at most once a second, and where it ends.
class ConsoleProgress final : public SweepObserver {
public:
    // Keeps a reference, so the run must outlive this object.
    explicit ConsoleProgress(const CommandRun& run) : run_(run) {}

    void progress(std::size_t asked, std::size_t total, std::size_t answered) override
    {
        const auto now = std::chrono::steady_clock::now();
        // Reports that come before next_ are dropped, except the one where asked reaches total.
        // With reports at 0.0, 0.4 and 1.1 seconds, the first and third are printed.
        if (asked < total && now < next_)
            return;
        // The end is printed once even if it is reported again. The flag is cleared by a printed
        // report with asked below total, after which a new end shows again.
        if (asked == total && shown_done_)
            return;
        shown_done_ = asked == total;
        next_ = now + std::chrono::seconds(1);
        // Progress, not a refusal: standard error under --json too.
        run_.err << "trellan: "
                 << str(run_.ctx, Str::FindProgress,
                        {std::to_string(asked), std::to_string(total), std::to_string(answered)})
                 << '\n';
        run_.err.flush();
    }

private:
    const CommandRun& run_;
    std::chrono::steady_clock::time_point next_{};
    bool shown_done_ = false;
};

class FindCommand : public Command {
public:
    FindCommand()
        : Command(
              {.name = "find",
               .description = Str::CliHelpFind,
               .options = {
                   {.name = "--adapter", .value = "NAME", .help = Str::CliOptAdapter},
                   {.name = "--range", .value = "A.B.C.D/NN|FIRST-LAST", .help = Str::CliOptRange},
                   {.name = "--timeout-ms", .value = "N", .help = Str::CliOptTimeoutMs}}})
    {
    }

    // Bad option values and a refused plan return exit_usage; a failed adapter query, no adapter
    // to fall back on, a failed sweep and a sweep without devices return exit_failed.
    int run(CommandRun& run, const CommandArgs& args) const override
    {
        // Without --timeout-ms the defaults of SweepTiming stand.
        SweepTiming timing;
        if (const std::optional<std::string> text = args.value("--timeout-ms")) {
            const char* end = text->data() + text->size();
            // The whole text must be a number from 1 to max_timeout_ms: "500ms" stops before the
            // end and is refused, as are "0" and "60001".
            const auto [stop, ec] = std::from_chars(text->data(), end, timing.timeout_ms);
            if (ec != std::errc() || stop != end || timing.timeout_ms == 0 ||
                timing.timeout_ms > max_timeout_ms) {
                run.complain(Str::CliBadValue, {*text, "--timeout-ms"});
                if (!run.json_output())
                    run.err << usage_text(run.ctx, &declaration()) << '\n';
                return exit_usage;
            }
        }

        const AppContext& ctx = run.ctx;
        const Result<std::vector<AdapterAddress>> adapters = run.services.adapters.addresses();
        if (!adapters) {
            run.complain(Str::FindSweepFailed, {adapters.message()});
            return exit_failed;
        }
        std::string adapter = args.value("--adapter").value_or("");
        const std::string range = args.value("--range").value_or("");
        // The fallback applies only when both options are absent or empty; a range given alone
        // goes to the plan with an empty adapter name.
        if (adapter.empty() && range.empty()) {
            // As the window: the adapter that shares the open configuration's
            // subnet.
            const std::optional<Ipv4Address> own = configuration_address(ctx.File_ParGen);
            // With no address in the open configuration there is nothing to match, which ends in
            // the same refusal as an address that no adapter shares.
            const std::optional<AdapterAddress> shared =
                own ? adapter_for(*adapters, *own) : std::nullopt;
            if (!shared) {
                run.complain(Str::FindNoAdapterGiven);
                return exit_failed;
            }
            adapter = shared->adapter;
        }
        const KnownAddresses known = known_addresses(ctx.Dir_Projects, ctx.Proj_Name, ctx.Last_IP);
        auto planned = make_sweep_plan(*adapters, adapter, range, known);
        if (const Sentence* refusal = std::get_if<Sentence>(&planned)) {
            run.complain(sentences_text(ctx, std::vector{*refusal}));
            return exit_usage;
        }
        // This refers into planned, which therefore has to stay alive and unchanged until the
        // sweep is done.
        const SweepPlan& plan = std::get<SweepPlan>(planned);

        SweepSystem system = system_sweep();
        ConsoleProgress progress(run);
        const SweepOutcome outcome = run_sweep(plan, known, system, progress, timing);
        // An error ends the command before any device is listed.
        if (outcome.error) {
            run.complain(Str::FindSweepFailed, {*outcome.error});
            return exit_failed;
        }
        std::size_t devices = 0;
        std::string text;
        for (const FoundDevice& device : outcome.devices) {
            // This computer gets its line but is not counted, so a sweep that finds nothing else
            // reports 0 devices and fails.
            devices += device.this_computer ? 0 : 1;
            text += device_line(ctx, device);
            Json macs = Json::array();
            for (const std::string& mac : device.hardware_addresses)
                macs.push_back(mac);
            run.result(Json{{"address", device.address.text()},
                            {"macs", std::move(macs)},
                            {"conflict", device.conflict()},
                            {"by", device.by == AnsweredBy::echo ? "echo" : "arp"},
                            {"this_computer", device.this_computer},
                            {"configurations", device.configurations}});
        }
        run.out << text;
        // Flushed before the count is written, so the lines come first when both streams go to the
        // same terminal.
        run.out.flush();
        // The count is said on standard error; under --json it is an error
        // only when no device answered.
        const std::string done =
            str(ctx, Str::FindDone, {std::to_string(devices), std::to_string(outcome.total)});
        if (!run.json_output()) {
            run.err << "trellan: " << done << '\n';
            run.err.flush();
        } else if (devices == 0) {
            run.complain(done);
        }
        return devices > 0 ? exit_ok : exit_failed;
    }

private:
    // Address, hardware addresses (and "conflict"), how it answered, and the
    // configurations, separated by tabs.
    static std::string device_line(const AppContext& ctx, const FoundDevice& device)
    {
        std::string line = device.address.text() + '\t';
        // The dash keeps the column from being empty for whoever splits the line at its tabs.
        if (device.hardware_addresses.empty())
            line += '-';
        for (std::size_t i = 0; i < device.hardware_addresses.size(); ++i)
            line += (i ? " " : "") + device.hardware_addresses[i];
        // The conflict word stays in the hardware address column, after a blank, so the number of
        // columns does not change.
        if (device.conflict())
            line += ' ' + str(ctx, Str::FindConflict);
        line += '\t';
        // Being this computer takes precedence over how it answered; the JSON result carries both
        // facts separately.
        line += device.this_computer            ? str(ctx, Str::FindThisComputer)
                : device.by == AnsweredBy::echo ? str(ctx, Str::FindByEcho)
                                                : str(ctx, Str::FindByArp);
        line += '\t';
        for (std::size_t i = 0; i < device.configurations.size(); ++i)
            line += (i ? ", " : "") + device.configurations[i];
        return line + '\n';
    }
};

} // namespace

std::unique_ptr<Command> make_find_command()
{
    return std::make_unique<FindCommand>();
}

} // namespace trellan
