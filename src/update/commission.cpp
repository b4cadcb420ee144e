// One whole update of a device; see commission.h.
#include "update/commission.h"

#include <filesystem>
#include <system_error>

#include "comm/pargen_file.h"
#include "common/atomic_file.h"
#include "common/ipv4.h"
#include "common/paths.h"
#include "common/sha256.h"
#include "context/app_context.h"
#include "image/bin_image.h"
#include "platform/host_info.h"
#include "update/reachability.h"
#include "update/report.h"
#include "update/updater_command.h"
#include "update/verify.h"

namespace trellan {
namespace {

// Whole seconds, rounded: what a person reads off a watch.
std::string seconds_text(std::uint32_t ms)
{
    // Adding half a second before the whole-number division rounds to the nearest second: 1499 ms
    // gives "1", 1500 ms gives "2", and anything under 500 ms gives "0".
    return std::to_string((ms + 500) / 1000);
}

} // namespace

std::string updater_program(const UpdateRequest& request)
{
    return updater_program_path(request.dir_app);
}

std::string updater_parameter_text(const UpdateRequest& r)
{
    return updater_parameter_text(r.device, r.options, r.dir_master, r.configuration.folder);
}

std::string option_words(const UpdateOptions& o)
{
    // Each word has a fixed place, and every word after the first brings its own leading blank.
    // With only firmware and conf ticked the result is "FW NO PW NO".
    std::string words;
    words += o.firmware ? "FW" : "NO";
    words += o.read_firm ? " FR" : " NO";
    words += o.conf ? " PW" : " NO";
    words += o.read_conf ? " PR" : " NO";
    return words;
}

Result<ImageFacts> image_facts(const Configuration& configuration)
{
    const auto read = read_pargen_file(configuration.pargen());
    // Two layers are told apart here: a failed read ends with its message, while a successful read
    // that holds no value falls back to pargen_defaults() below.
    if (!read)
        return Error{read.message()};
    BinImageBuilder builder;
    if (const Status built = builder.Create_Bin(configuration.pargen()); !built)
        return Error{built.message()};
    const BinImage& image = builder.image();
    const ParGenValues values = *read ? pargen_values_from(**read) : pargen_defaults();
    ImageFacts facts;
    facts.mode = mode_text(values.mode_index);
    // The addresses are taken from the built image rather than from the XML values, so the facts
    // show the bytes the device will get. Only the mode and the gateway switch come from the
    // values.
    facts.address = image_address(image, ip_offset).text();
    const Ipv4Address mask = image_address(image, mask_offset);
    facts.mask = mask.text();
    facts.prefix = mask.nearest_mask().prefix_length().value_or(0);
    // Without a gateway the text stays empty, and write_report picks its settings sentence by
    // that.
    if (values.gateway_enabled)
        facts.gateway = image_address(image, gateway_offset).text();
    facts.checksum = image_checksum(image);
    facts.sha256 =
        sha256_hex(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    return facts;
}

std::string launch_outcome_word(const LaunchOutcome& outcome)
{
    switch (outcome.kind) {
    case LaunchOutcome::Kind::not_started:
        return "not started";
    case LaunchOutcome::Kind::ended:
        return outcome.signal ? "ended by signal" : "ended";
    case LaunchOutcome::Kind::still_running:
        return "still running";
    }
    return {};
}

std::string verification_word(Verification verification)
{
    switch (verification) {
    case Verification::not_run:
        return "not run";
    case Verification::answered:
        return "answered";
    case Verification::silent:
        return "no answer";
    case Verification::stopped:
        return "stopped";
    case Verification::no_address:
        return "no address";
    case Verification::own_address:
        return "own address";
    }
    return {};
}

Verdict commission_verdict(const CommissionResult& r)
{
    // A refusal comes first because nothing was started then, so launch and verification still
    // hold their defaults and say nothing about the device.
    if (!r.refusal.empty())
        return Verdict::failed;
    switch (r.launch.kind) {
    case LaunchOutcome::Kind::not_started:
        return Verdict::failed;
    case LaunchOutcome::Kind::still_running:
        return Verdict::unknown;
    case LaunchOutcome::Kind::ended:
        break;
    }
    // The check of the device counts only after a clean exit: a signal or a nonzero exit code is a
    // failure whatever verification holds.
    if (r.launch.signal || r.launch.exit_code != 0)
        return Verdict::failed;
    switch (r.verification) {
    case Verification::answered:
        return Verdict::commissioned;
    case Verification::silent:
        return Verdict::failed;
    // The updater ended with 0, but nothing shows whether the device took the update: the check
    // was stopped, could not be made or did not run. That is neither success nor failure.
    default:
        return Verdict::unknown;
    }
}

std::vector<Sentence> launch_sentences(const CommissionResult& r)
{
    std::vector<Sentence> out;
    switch (r.launch.kind) {
    case LaunchOutcome::Kind::not_started: {
        // The error_code overload keeps exists() from throwing. When the path cannot be examined
        // it returns false, so that case is also told as "not found".
        std::error_code ec;
        if (!std::filesystem::exists(path_from_utf8(r.program), ec))
            out.push_back({Str::UpdaterNotFound, {r.program}});
        else
            out.push_back({Str::UpdaterNotStarted, {r.program, r.launch.reason}});
        break;
    }
    case LaunchOutcome::Kind::still_running:
        // The figure is the launch limit in whole seconds, not a measured time.
        out.push_back({Str::UpdaterStillRunning, {std::to_string(launch_timeout_ms / 1000)}});
        break;
    case LaunchOutcome::Kind::ended:
        // The signal is looked at before the exit code, since a process ended by a signal has no
        // exit code of its own to report.
        if (r.launch.signal)
            out.push_back({Str::UpdaterKilled, {std::to_string(r.launch.signal)}});
        else if (r.launch.exit_code != 0)
            out.push_back({Str::UpdaterFailed, {std::to_string(r.launch.exit_code)}});
        else
            out.push_back({Str::UpdaterSucceeded, {}});
        break;
    }
    return out;
}

std::vector<Sentence> verification_sentences(const CommissionResult& r)
{
    std::vector<Sentence> out;
    const std::string seconds = seconds_text(r.verify_ms);
    switch (r.verification) {
    case Verification::not_run:
        // Nothing is added, as the sentence from launch_sentences already tells why no check
        // followed.
        break;
    case Verification::answered:
        out.push_back({Str::VerifyAnswered, {r.verify_address, seconds}});
        break;
    case Verification::silent:
        out.push_back({Str::VerifySilent, {r.verify_address, seconds}});
        if (r.hint)
            out.push_back(*r.hint);
        break;
    case Verification::stopped:
        out.push_back({Str::VerifyStopped, {r.verify_address, seconds}});
        break;
    case Verification::no_address:
        out.push_back({Str::VerifyNoAddress, {r.configuration.pargen(), r.settings_problem}});
        break;
    case Verification::own_address:
        out.push_back({Str::VerifyOwnAddress, {r.verify_address}});
        break;
    }
    return out;
}

std::vector<Sentence> commission_sentences(const CommissionResult& r)
{
    // A refusal stands alone: no launch, check, journal or report sentence is added to it.
    if (!r.refusal.empty())
        return r.refusal;
    std::vector<Sentence> out = launch_sentences(r);
    for (Sentence& s : verification_sentences(r))
        out.push_back(std::move(s));
    // A journal or report that could not be written adds a sentence but leaves commission_verdict
    // unchanged, which does not look at either status.
    if (!r.journal)
        out.push_back(
            {Str::JournalNotWritten, {journal_path(r.configuration.folder), r.journal.message()}});
    if (!r.report)
        out.push_back(
            {Str::ReportNotWritten, {report_path(r.configuration.folder), r.report.message()}});
    return out;
}

Status write_report(const AppContext& ctx, const Configuration& configuration)
{
    ReportContents contents;
    contents.configuration = configuration.name;
    // Unreadable settings do not stop the report: the reason takes the place of the settings line,
    // the checksum and hash stay unset, and the journal is still listed.
    const Result<ImageFacts> facts = image_facts(configuration);
    if (facts) {
        const std::string address = facts->address + "/" + std::to_string(facts->prefix);
        contents.settings.push_back(
            facts->gateway.empty()
                ? str(ctx, Str::SummaryNoGateway, {facts->mode, address})
                : str(ctx, Str::SummaryGateway, {facts->mode, address, facts->gateway}));
        contents.checksum = checksum_text(facts->checksum);
        contents.sha256 = facts->sha256;
    } else {
        contents.settings.push_back(
            str(ctx, Str::SettingsUnreadable, {configuration.pargen(), facts.message()}));
    }
    const Result<JournalContents> journal = read_journal(configuration.folder);
    if (journal)
        contents.journal = journal->records;
    const ReportTexts texts{str(ctx, Str::ReportTitle), str(ctx, Str::ReportSettings),
                            str(ctx, Str::ReportImage), str(ctx, Str::ReportUpdates)};
    // The status returned is that of the save alone; trouble reading the settings or the journal
    // does not make it fail.
    return save_file_atomic(path_from_utf8(report_path(configuration.folder)),
                            report_html(texts, contents));
}

} // namespace trellan
