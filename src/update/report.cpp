// The handover report; see report.h.
#include "update/report.h"
#include "context/configuration.h"

#include "context/app_context.h"

namespace trellan {

// Builds the handover report as one HTML string; writing it to report_path is left to the caller.
// report_html lays out the title, settings, image checksums and a table of journal records,
// passing the texts and values it is given through html_escape. Escaping goes character by
// character in a single pass, so the ampersand of an entity just written is not escaped again: a<b
// becomes a&lt;b. Both kinds of quote are replaced too, which lets the result stand inside an
// attribute value.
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

// Sections are appended strictly in page order, so each piece must close the tags the one before
// it opened. Empty settings or an empty journal still give a complete page, with an empty list or
// a table of headings alone.
std::string report_html(const ReportTexts& texts, const ReportContents& c)
{
    const auto e = [](std::string_view t) { return html_escape(t); };
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                      // Nothing may load or run: the report is handed over as it is.
                      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                      "style-src 'unsafe-inline'\">\n<title>" +
                      e(texts.title) + " - " + e(c.configuration) +
                      "</title>\n<style>\n"
                      "body { font-family: Verdana, sans-serif; font-size: 10pt; margin: 2em; }\n"
                      "table { border-collapse: collapse; }\n"
                      "th, td { border: 1px solid #999; padding: 2px 6px; text-align: left; "
                      "vertical-align: top; }\n"
                      "td.mono { font-family: monospace; word-break: break-all; }\n"
                      "@media print { body { margin: 0; } }\n"
                      "</style></head><body>\n<h1>" +
                      e(texts.title) + ": " + e(c.configuration) + "</h1>\n<h2>" +
                      e(texts.settings) + "</h2>\n<ul>\n";
    for (const std::string& line : c.settings)
        out += "<li>" + e(line) + "</li>\n";
    out += "</ul>\n<h2>" + e(texts.image) + "</h2>\n<ul>\n<li>checksum " + e(c.checksum) +
           "</li>\n<li>SHA-256 <span class=\"mono\">" + e(c.sha256) + "</span></li>\n</ul>\n<h2>" +
           e(texts.updates) + "</h2>\n<table>\n<tr>";
    // The headings are the column keys themselves, not translated texts, so they match the header
    // row of the journal file.
    for (const std::string_view column : journal_columns)
        out += "<th>" + e(column) + "</th>";
    out += "</tr>\n";
    // The journal is held oldest first; walking it backwards puts the latest update at the top of
    // the table.
    for (auto it = c.journal.rbegin(); it != c.journal.rend(); ++it) {
        out += "<tr>";
        const std::vector<std::string> fields = journal_fields(*it);
        // Fields come in the order of journal_columns, so one index gives both the value and its
        // key. The key picks the monospace cell, whose style lets a long hash break across lines
        // instead of widening the table.
        for (std::size_t i = 0; i < fields.size(); ++i)
            out += (journal_columns[i] == "image_sha256" ? "<td class=\"mono\">" : "<td>") +
                   e(fields[i]) + "</td>";
        out += "</tr>\n";
    }
    out += "</table>\n</body></html>\n";
    return out;
}

} // namespace trellan
