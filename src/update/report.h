// The handover report of a configuration, PROJECTS/<name>/report.html: one
// self-contained, printable HTML file (no scripts, nothing from outside) in
// the language of the string table. First the verdict of the newest update,
// in words and colour; then the configuration, the device, the time, the
// program's version and the computer, with the hash of the newest journal
// record and whether the journal's chain holds; then the settings and the
// image; then every update in the journal, newest first. Every value is
// escaped. It prints on A4 portrait.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "i18n/str.h"
#include "update/journal.h"

namespace trellan {

struct AppContext;

struct ReportContents {
    std::string configuration;
    // The settings as the summary shows them, one line each.
    std::vector<std::string> settings;
    std::string checksum, sha256;
    JournalContents journal; // oldest first, as read
};

// The verdict of an update as the report gives it.
enum class HandoverVerdict {
    commissioned, // the device answered at its new address
    not_verified, // no answer, the check stopped, the address this computer's own...
    failed, // the updater failed or did not start
};

struct HandoverOutcome {
    HandoverVerdict verdict = HandoverVerdict::not_verified;
    // Why, in a sentence.
    Sentence reason;
};

// The verdict the journal's record gives; for no record, not verified.
HandoverOutcome handover_outcome(const JournalRecord* newest);

// The whole document, in the language of `ctx`.
std::string report_html(const AppContext& ctx, const ReportContents& contents);

// The name of the report's <meta> element whose content is the SHA-256 of
// the newest journal record when it was written (see journal_chain.h).
inline constexpr std::string_view newest_record_marker = "newest-record-sha256";

// text with &, <, >, " and ' as character references.
std::string html_escape(std::string_view text);

// PROJECTS/<name>/report.html of the configuration in `proj_dir`.
std::string report_path(const std::string& proj_dir);

} // namespace trellan
