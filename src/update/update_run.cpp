// One update of a device in stages; see update_run.h.
#include "update/update_run.h"

#include <filesystem>
#include <limits>

#include "common/atomic_file.h"
#include "common/ipv4.h"
#include "common/paths.h"
#include "common/sha256.h"
#include "context/app_context.h"
#include "i18n/lock_messages.h"
#include "image/bin_image.h"
#include "platform/host_info.h"
#include "platform/neighbour_table.h"
#include "update/reachability.h"
#include "update/report.h"
#include "update/updater_command.h"
#include "update/verify.h"

namespace trellan {
namespace {

using Kind = UpdateEvent::Kind;

// Whole seconds, rounded: what a person reads off a watch.
std::string seconds_text(std::uint32_t ms)
{
    // The half second added before the division does the rounding: 1499 ms gives "1" and 1500 ms
    // gives "2".
    return std::to_string((ms + 500) / 1000);
}

// The public functions default `events` to an empty function, and calling an empty std::function
// throws, so every event goes through this test.
void emit(const UpdateEvents& events, UpdateEvent event)
{
    if (events)
        events(event);
}

void started(const UpdateEvents& events, UpdateStage stage, std::string subject = {})
{
    UpdateEvent e;
    e.kind = Kind::started;
    e.stage = stage;
    e.subject = std::move(subject);
    emit(events, std::move(e));
}

// `ok` is the result of this stage alone. After a failed updater or a silent device run_update
// still goes on to the record.
void finished(const UpdateEvents& events, UpdateStage stage, bool ok,
              std::vector<Sentence> sentences = {}, std::string detail = {})
{
    UpdateEvent e;
    e.kind = Kind::finished;
    e.stage = stage;
    e.ok = ok;
    e.sentences = std::move(sentences);
    e.detail = std::move(detail);
    emit(events, std::move(e));
}

// Progress once a second, however often the wait polls.
class Ticker {
public:
    // Only a reference to `events` is kept, so the function must outlive the ticker and any copy
    // of it. The subject is stored by value.
    Ticker(const UpdateEvents& events, UpdateStage stage, std::string subject,
           std::uint32_t bound_ms)
        : events_(events), stage_(stage), subject_(std::move(subject)), bound_ms_(bound_ms)
    {
    }
    void operator()(std::uint32_t elapsed_ms)
    {
        // Calls at 10, 20, 990 and 1000 ms send two events, at 10 and at 1000, because the first
        // three all fall in second 0.
        const std::uint32_t second = elapsed_ms / 1000;
        if (second == last_)
            return;
        last_ = second;
        UpdateEvent e;
        e.kind = Kind::progress;
        e.stage = stage_;
        e.subject = subject_;
        e.elapsed_ms = elapsed_ms;
        e.bound_ms = bound_ms_;
        emit(events_, std::move(e));
    }

private:
    const UpdateEvents& events_;
    UpdateStage stage_;
    std::string subject_;
    std::uint32_t bound_ms_;
    // No elapsed time divided by 1000 can reach this value, so the first call is reported even in
    // second 0.
    std::uint32_t last_ = std::numeric_limits<std::uint32_t>::max();
};

// The names of the jobs an updater runs in on Windows, which outlive this
// program: by configuration folder and by device address.
std::string configuration_job(const Configuration& configuration)
{
    // The hash makes a name of fixed length from a folder path of any length and any characters;
    // 24 hexadecimal digits keep 96 bits of it.
    return "configuration-" + sha256_hex(configuration.folder).substr(0, 24);
}

std::string device_job(Ipv4Address device)
{
    // Made from the parsed address, so one address gives one name whatever text it was read from.
    return "device-" + device.text();
}

// Takes one of the two locks of an update; a refusal when it cannot.
std::optional<Sentence> take(const AppContext& ctx, const HoldAttempt& attempt,
                             const std::string& job, const std::string& previous_holder,
                             const Configuration& configuration, const std::string& device,
                             Hold& hold)
{
    // The caller makes the attempt and reads `previous_holder` before it, so that text names
    // whoever held the lock earlier. It is needed in the second refusal, where the attempt itself
    // succeeded and only the running job shows that the update is still going on.
    if (attempt.kind != LockAttempt::Kind::taken)
        return hold_refusal(ctx, attempt, configuration, device);
    // On Windows an updater left running by a program that has ended holds
    // no lock, but its job still runs.
    if (named_job_running(job))
        return busy_sentence(ctx, parse_holder_text(previous_holder), configuration, device);
    // Reached only when the lock is ours and no job runs under the name. On a refusal `hold` stays
    // as the caller passed it.
    hold = attempt.hold;
    return std::nullopt;
}

} // namespace

std::string device_locks_folder(const AppContext& ctx)
{
    return join_path(ctx.Dir_App, "LOCKS");
}

// The detail goes on a line of its own below the sentences. run_update fills it only for a path
// that is too long.
std::string refusal_text(const AppContext& ctx, const CommissionResult& result)
{
    std::string text = sentences_text(ctx, result.refusal);
    if (!result.refusal_detail.empty())
        text += "\n" + result.refusal_detail;
    return text;
}

// The lock comes before the settings are read, so that another holder of it cannot work on the
// configuration between the build and the save. A failure is told in one of two ways: a refused
// lock in `sentences`, a builder's error in `problem`. In both cases `hold` is left untouched.
ImageStep build_update_image(const AppContext& ctx, const Configuration& configuration,
                             const UpdateEvents& events, Hold* hold)
{
    ImageStep step;
    started(events, UpdateStage::image, configuration.image());
    const HoldAttempt attempt = hold_configuration(configuration);
    if (attempt.kind != LockAttempt::Kind::taken) {
        step.sentences.push_back(hold_refusal(ctx, attempt, configuration));
        finished(events, UpdateStage::image, false, step.sentences);
        return step;
    }
    BinImageBuilder builder;
    // Save_Bin runs only after a successful build; whichever of the two fails first leaves its
    // message in `built`.
    Status built = builder.Create_Bin(configuration.pargen());
    if (built.ok())
        built = builder.Save_Bin(configuration.folder);
    if (!built.ok()) {
        step.problem = built.message();
        finished(events, UpdateStage::image, false, {}, step.problem);
        return step;
    }
    step.ok = true;
    if (hold)
        *hold = attempt.hold;
    finished(events, UpdateStage::image, true, {{Str::CliImageSaved, {configuration.image()}}});
    return step;
}

namespace {

// The warnings for the image whose facts are `facts`.
std::vector<Sentence> warnings_for(const Result<ImageFacts>& facts, NetworkAdapters& adapters)
{
    // Warnings are advice, so nothing here fails: unreadable facts or an address that is not
    // dotted give an empty list, and adapters that cannot be listed count as none.
    std::vector<Sentence> out;
    if (!facts)
        return out;
    const std::optional<Ipv4Address> address = Ipv4Address::from_dotted(facts->address);
    if (!address)
        return out;
    const Result<std::vector<AdapterAddress>> listed = adapters.addresses();
    const std::vector<AdapterAddress> none;
    if (const std::optional<std::string> adapter =
            own_address_adapter(*address, listed ? *listed : none))
        out.push_back({Str::FindingOwnAddress, {facts->address, *adapter}});
    return out;
}

} // namespace

std::vector<Sentence> update_warnings(const Configuration& configuration, NetworkAdapters& adapters)
{
    return warnings_for(image_facts(configuration), adapters);
}

CommissionResult run_update(const AppContext& ctx, const UpdateRequest& request,
                            UpdateServices services, std::uint32_t verify_bound_ms,
                            const UpdateEvents& events)
{
    CommissionResult r;
    const Configuration& configuration = request.configuration;
    r.configuration = configuration;
    r.program = updater_program(request);

    // The checks: nothing is started, and nothing written, unless both
    // locks are ours and every path fits.
    started(events, UpdateStage::checks);
    Hold configuration_hold;
    Hold device_hold;
    const std::optional<Ipv4Address> device = Ipv4Address::from_dotted(request.device);
    // A path the updater cannot take would make it fail unseen: say which.
    if (const std::string too_long = updater_path_too_long(
            request.dir_app, request.dir_master, configuration.folder, program_path_limit());
        !too_long.empty()) {
        r.refusal.push_back({Str::UpdaterPathTooLong, {}});
        r.refusal_detail = too_long;
    } else if (!device) {
        r.refusal.push_back({Str::CheckIpAddress, {}});
    } else {
        const std::string previous = lock_holder_text(configuration.lock_file());
        if (std::optional<Sentence> refused =
                take(ctx, hold_configuration(configuration), configuration_job(configuration),
                     previous, configuration, {}, configuration_hold))
            r.refusal.push_back(*refused);
    }
    if (r.refusal.empty()) {
        const std::string folder = device_locks_folder(ctx);
        std::error_code ec;
        if (!std::filesystem::is_directory(path_from_utf8(folder), ec))
            (void)create_folder(path_from_utf8(folder));
        const std::string lock_file = device_lock_file(folder, device->bits());
        const std::string previous = lock_holder_text(lock_file);
        if (std::optional<Sentence> refused =
                take(ctx, hold_device(folder, device->bits(), configuration), device_job(*device),
                     previous, configuration, device->text(), device_hold))
            r.refusal.push_back(*refused);
    }
    if (!r.refusal.empty()) {
        finished(events, UpdateStage::checks, false, r.refusal, r.refusal_detail);
        return r;
    }
    // What the image holds as it is sent: Update Device has just built it.
    const Result<ImageFacts> facts = image_facts(configuration);
    finished(events, UpdateStage::checks, true, warnings_for(facts, services.adapters));

    JournalRecord& record = r.record;
    record.time = journal_time_now();
    record.host = host_name();
    record.device = request.device;
    record.options = option_words(request.options);
    if (facts) {
        record.mode = facts->mode;
        record.address = facts->address;
        record.mask = facts->mask;
        record.gateway = facts->gateway;
        record.image_sha256 = facts->sha256;
    }

    started(events, UpdateStage::updater, r.program);
    LaunchOptions options;
    options.output_log = configuration.updater_log();
    options.keep_descriptors = {configuration_hold.native_descriptor(),
                                device_hold.native_descriptor()};
    options.job_names = {device_job(*device), configuration_job(configuration)};
    options.waiting = Ticker(events, UpdateStage::updater, r.program, launch_timeout_ms);
    r.launch = services.starter.start_updater(r.program, updater_parameter_text(request), options);
    record.outcome = launch_outcome_word(r.launch);
    if (r.launch.kind == LaunchOutcome::Kind::ended)
        record.exit_code = r.launch.signal ? "signal " + std::to_string(r.launch.signal)
                                           : std::to_string(r.launch.exit_code);
    const bool succeeded = r.launch.kind == LaunchOutcome::Kind::ended && r.launch.signal == 0 &&
                           r.launch.exit_code == 0;
    finished(events, UpdateStage::updater, succeeded, launch_sentences(r));

    if (succeeded) {
        // The device takes the address its new image holds, which may not be
        // the one it was updated at.
        if (!facts) {
            r.verification = Verification::no_address;
            r.settings_problem = facts.message();
        } else {
            r.verify_address = facts->address;
            started(events, UpdateStage::verification, r.verify_address);
            const auto address = Ipv4Address::from_dotted(facts->address);
            const Result<std::vector<AdapterAddress>> adapters = services.adapters.addresses();
            const std::vector<AdapterAddress> none;
            // This computer answers for its own addresses: such an answer
            // says nothing of the device.
            if (address && own_address_adapter(*address, adapters ? *adapters : none)) {
                r.verification = Verification::own_address;
            } else {
                Ticker tick(events, UpdateStage::verification, r.verify_address, verify_bound_ms);
                const VerifyResult verified =
                    verify_device(services.echo, services.clock, services.events, r.verify_address,
                                  verify_bound_ms, std::ref(tick));
                r.verify_ms = verified.elapsed_ms;
                switch (verified.outcome) {
                case VerifyOutcome::answered:
                    r.verification = Verification::answered;
                    // The box that answered, for the handover: the system
                    // learnt its hardware address while it answered.
                    if (const std::optional<std::string> mac = hardware_address_of(*address))
                        record.mac = *mac;
                    break;
                case VerifyOutcome::silent: {
                    r.verification = Verification::silent;
                    const auto mask = Ipv4Address::from_dotted(facts->mask);
                    if (address && mask && adapters) {
                        // The address to give this computer is none that
                        // is taken: not the gateway, nor one that answered.
                        r.hint = reachability_hint(
                            *address, *mask, *adapters,
                            addresses_in_use({Ipv4Address::from_dotted(facts->gateway)}));
                    }
                    break;
                }
                case VerifyOutcome::cancelled:
                    r.verification = Verification::stopped;
                    break;
                }
            }
            record.seconds = seconds_text(r.verify_ms);
        }
        finished(events, UpdateStage::verification, r.verification == Verification::answered,
                 verification_sentences(r));
    }
    record.verification = verification_word(r.verification);

    started(events, UpdateStage::record, configuration.journal());
    r.journal = append_journal(configuration.folder, record);
    r.report = write_report(ctx, configuration);
    std::vector<Sentence> problems;
    if (!r.journal)
        problems.push_back(
            {Str::JournalNotWritten, {configuration.journal(), r.journal.message()}});
    if (!r.report)
        problems.push_back({Str::ReportNotWritten, {configuration.report(), r.report.message()}});
    finished(events, UpdateStage::record, problems.empty(), problems);
    return r;
}

} // namespace trellan
