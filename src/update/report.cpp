// The handover report; see report.h.
#include "update/report.h"
#include "context/configuration.h"

#include <array>
#include <utility>

#include "common/product.h"
#include "context/app_context.h"
#include "platform/process.h"
#include "update/journal_chain.h"

namespace trellan {
namespace {

// The table's words for the journal's code words; others are shown as they
// stand.
std::string word_text(const AppContext& ctx, const std::string& word)
{
    static const std::pair<std::string_view, Str> words[] = {
        {"not started", Str::OutcomeNotStarted},
        {"ended", Str::OutcomeEnded},
        {"ended by signal", Str::OutcomeSignal},
        {"still running", Str::OutcomeStillRunning},
        {"refused: previous still running", Str::OutcomeBusy},
        {"not run", Str::CheckNotRun},
        {"answered", Str::CheckAnswered},
        {"no answer", Str::CheckNoAnswer},
        {"stopped", Str::CheckStopped},
        {"no address", Str::CheckNoAddress},
        {verification_this_computer, Str::CheckThisComputer},
    };
    for (const auto& [code, id] : words)
        if (word == code)
            return str(ctx, id);
    return word;
}

// 2026-12-15T09:41:07+01:00 as 2026-12-15 09:41:07 UTC+01:00: the zone
// stays, and the text may wrap between its parts.
std::string time_text(const std::string& time)
{
    if (!journal_time_utc(time))
        return time;
    const std::string zone = time.size() == 20 ? "UTC" : "UTC" + time.substr(19);
    return time.substr(0, 10) + " " + time.substr(11, 8) + " " + zone;
}

// The journal's columns as the report shows them: the hashes last.
struct Column {
    std::size_t field; // in journal_columns
    Str heading;
    const char* width; // of the table, in per cent
};
constexpr std::array<Column, 15> history_columns = {{
    {0, Str::ReportTime, "8%"},
    {1, Str::ReportComputer, "7%"},
    {2, Str::ReportDevice, "8%"},
    {13, Str::ReportHardwareAddress, "7%"},
    {3, Str::HistoryOptions, "4%"},
    {4, Str::HistoryMode, "4%"},
    {5, Str::HistoryAddress, "8%"},
    {6, Str::HistoryMask, "8%"},
    {7, Str::HistoryGateway, "8%"},
    {9, Str::HistoryOutcome, "7%"},
    {10, Str::HistoryExitCode, "5%"},
    {11, Str::HistoryCheck, "6%"},
    {12, Str::HistorySeconds, "5%"},
    {8, Str::HistoryImage, "7.5%"},
    {14, Str::HistoryPrevious, "7.5%"},
}};

const char* verdict_class(HandoverVerdict verdict)
{
    switch (verdict) {
    case HandoverVerdict::commissioned:
        return "commissioned";
    case HandoverVerdict::failed:
        return "failed";
    case HandoverVerdict::not_verified:
        break;
    }
    return "not-verified";
}

Str verdict_word(HandoverVerdict verdict)
{
    switch (verdict) {
    case HandoverVerdict::commissioned:
        return Str::VerdictCommissioned;
    case HandoverVerdict::failed:
        return Str::VerdictFailed;
    case HandoverVerdict::not_verified:
        break;
    }
    return Str::VerdictNotVerified;
}

constexpr std::string_view style =
    "body { font-family: Verdana, sans-serif; font-size: 10pt; margin: 2em; }\n"
    "table { border-collapse: collapse; }\n"
    "th, td { border: 1px solid #999; padding: 2px 4px; text-align: left; vertical-align: top; "
    "overflow-wrap: anywhere; hyphens: auto; }\n"
    ".facts th { background: #eee; }\n"
    ".mono, .hash { font-family: monospace; word-break: break-all; }\n"
    ".verdict { margin: 0 0 1em 0; padding: 0.5em 0.8em; border-left: 0.6em solid; }\n"
    ".verdict h1 { margin: 0; font-size: 18pt; }\n"
    ".verdict p { margin: 0.3em 0 0 0; }\n"
    ".commissioned { color: #0b5d0b; background: #e3f3e3; border-color: #1e8c1e; }\n"
    ".not-verified { color: #6b4a00; background: #fdf1d6; border-color: #d99a00; }\n"
    ".failed { color: #8c0000; background: #fbe3e3; border-color: #c41e1e; }\n"
    ".history { width: 100%; table-layout: fixed; font-size: 8pt; }\n"
    ".history th { background: #eee; }\n"
    "@page { size: A4 portrait; margin: 12mm; }\n"
    "@media print {\n"
    "  body { margin: 0; font-size: 9pt; }\n"
    "  .history { font-size: 6.5pt; }\n"
    "  .verdict, .history th, .facts th { -webkit-print-color-adjust: exact; "
    "print-color-adjust: exact; }\n"
    "  tr { break-inside: avoid; }\n"
    "  thead { display: table-header-group; }\n"
    "}\n";

} // namespace

std::string html_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string report_path(const std::string& proj_dir)
{
    return configuration_at(proj_dir).report();
}

HandoverOutcome handover_outcome(const JournalRecord* r)
{
    using V = HandoverVerdict;
    if (!r)
        return {V::not_verified, {Str::VerdictNoRecord, {}}};
    if (r->outcome == "not started")
        return {V::failed, {Str::VerdictNotStarted, {}}};
    if (r->outcome == "refused: previous still running")
        return {V::failed, {Str::UpdaterBusy, {}}};
    if (r->outcome == "still running")
        return {V::not_verified,
                {Str::UpdaterStillRunning, {std::to_string(launch_timeout_ms / 1000)}}};
    if (r->outcome == "ended by signal") {
        const std::string signal =
            r->exit_code.starts_with("signal ") ? r->exit_code.substr(7) : r->exit_code;
        return {V::failed, {Str::UpdaterKilled, {signal}}};
    }
    if (r->outcome != "ended")
        return {V::not_verified, {Str::VerdictUnknown, {}}};
    if (r->exit_code != "0")
        return {V::failed, {Str::UpdaterFailed, {r->exit_code}}};
    if (r->verification == "answered")
        return {V::commissioned, {Str::VerifyAnswered, {r->address, r->seconds}}};
    if (r->verification == "no answer")
        return {V::not_verified, {Str::VerifySilent, {r->address, r->seconds}}};
    if (r->verification == "stopped")
        return {V::not_verified, {Str::VerifyStopped, {r->address, r->seconds}}};
    if (r->verification == verification_this_computer)
        return {V::not_verified, {Str::VerdictOwnAddress, {r->address}}};
    if (r->verification == "no address")
        return {V::not_verified, {Str::VerdictNotChecked, {}}};
    return {V::not_verified, {Str::VerdictUnknown, {}}};
}

std::string report_html(const AppContext& ctx, const ReportContents& c)
{
    const auto e = [](std::string_view t) { return html_escape(t); };
    const auto t = [&](Str id) { return html_escape(str(ctx, id)); };
    const JournalRecord* newest = c.journal.records.empty() ? nullptr : &c.journal.records.back();
    const HandoverOutcome outcome = handover_outcome(newest);
    const ChainCheck chain = check_chain(c.journal);

    std::string out = "<!DOCTYPE html>\n<html lang=\"" + t(Str::LanguageTag) +
                      "\"><head><meta charset=\"utf-8\">\n"
                      // Nothing may load or run: the report is handed over as it is.
                      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                      "style-src 'unsafe-inline'\">\n<meta name=\"" +
                      std::string(newest_record_marker) + "\" content=\"" + e(chain.newest_sha256) +
                      "\">\n<title>" + t(Str::ReportTitle) + " - " + e(c.configuration) +
                      "</title>\n<style>\n" + std::string(style) + "</style></head><body>\n";

    // The verdict first, in words and colour.
    out += "<section class=\"verdict " + std::string(verdict_class(outcome.verdict)) +
           "\" id=\"verdict\"><h1>" + t(verdict_word(outcome.verdict)) + "</h1><p>" +
           e(sentences_text(ctx, std::span(&outcome.reason, 1))) + "</p></section>\n";

    // What was handed over, where, when, by what and by whom.
    const auto fact = [&](Str heading, const std::string& value, const char* cls = nullptr) {
        out += "<tr><th>" + t(heading) + "</th><td" +
               (cls ? " class=\"" + std::string(cls) + "\"" : std::string()) + ">" +
               (value.empty() ? std::string("&#8212;") : e(value)) + "</td></tr>\n";
    };
    out += "<h2>" + t(Str::ReportTitle) + "</h2>\n<table class=\"facts\">\n";
    fact(Str::ReportConfiguration, c.configuration);
    fact(Str::ReportDevice, newest ? newest->device : "");
    if (newest && !newest->mac.empty())
        fact(Str::ReportHardwareAddress, newest->mac, "mono");
    fact(Str::ReportTime, newest ? time_text(newest->time) : "");
    fact(Str::ReportVersion, std::string(sw_version));
    fact(Str::ReportComputer, newest ? newest->host : "");
    const Sentence chain_text = chain_sentence(chain);
    fact(Str::ReportChain, sentences_text(ctx, std::span(&chain_text, 1)));
    fact(Str::ReportNewestRecord, chain.newest_sha256, "hash");
    out += "</table>\n";

    out += "<h2>" + t(Str::ReportSettings) + "</h2>\n<ul>\n";
    for (const std::string& line : c.settings)
        out += "<li>" + e(line) + "</li>\n";
    out += "</ul>\n<h2>" + t(Str::ReportImage) + "</h2>\n<ul>\n<li>" + t(Str::ReportChecksum) +
           " " + e(c.checksum) + "</li>\n<li>SHA-256 <span class=\"hash\">" + e(c.sha256) +
           "</span></li>\n</ul>\n";

    // The history, newest first.
    out += "<h2>" + t(Str::ReportUpdates) + "</h2>\n<table class=\"history\">\n<colgroup>";
    for (const Column& column : history_columns)
        out += "<col style=\"width: " + std::string(column.width) + "\">";
    out += "</colgroup>\n<thead><tr>";
    for (const Column& column : history_columns)
        out += "<th>" + t(column.heading) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (auto it = c.journal.records.rbegin(); it != c.journal.records.rend(); ++it) {
        const std::vector<std::string> fields = journal_fields(*it);
        out += "<tr>";
        for (const Column& column : history_columns) {
            const std::string_view key = journal_columns[column.field];
            const std::string& value = fields[column.field];
            const bool hash = key.ends_with("sha256");
            const std::string shown = key == "time" ? time_text(value)
                                      : key == "outcome" || key == "verification"
                                          ? word_text(ctx, value)
                                          : value;
            out += std::string(hash ? "<td class=\"hash\">" : "<td>") + e(shown) + "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n</body></html>\n";
    return out;
}

} // namespace trellan
