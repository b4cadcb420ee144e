// The handover report of a configuration, PROJECTS/<name>/report.html: one
// self-contained, printable HTML file (no scripts, nothing from outside)
// with the configuration's settings, its image and every update in its
// journal, newest first. Every value is escaped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "update/journal.h"

namespace trellan {

// The texts the report shows besides its values, in the table's language.
struct ReportTexts {
    std::string title, settings, image, updates;
};

struct ReportContents {
    std::string configuration;
    // The settings as the summary shows them, one line each.
    std::vector<std::string> settings;
    std::string checksum, sha256;
    std::vector<JournalRecord> journal; // oldest first, as read
};

// The whole document.
std::string report_html(const ReportTexts& texts, const ReportContents& contents);

// text with &, <, >, " and ' as character references.
std::string html_escape(std::string_view text);

// PROJECTS/<name>/report.html of the configuration in `proj_dir`.
std::string report_path(const std::string& proj_dir);

} // namespace trellan
