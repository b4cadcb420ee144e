// Comma-separated values; see csv.h.
#include "common/csv.h"

namespace trellan {

// Builds delimited text and takes it apart again. csv_record sends each field through csv_field,
// while parse_csv walks the bytes once as a two-state machine, inside or outside quotes. Bytes
// gather in field, fields in row and finished rows in the table; the end_record lambda makes that
// last move and resets the state for the next record.
std::string csv_field(std::string_view text, char separator)
{
    if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csv_record(const std::vector<std::string>& fields, char separator)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out += separator;
        out += csv_field(fields[i], separator);
    }
    out += "\r\n";
    return out;
}

CsvTable parse_csv(std::string_view text, char separator, bool last_needs_line_end)
{
    constexpr std::string_view bom = "\xEF\xBB\xBF";

    CsvTable table;
    CsvRow row;
    std::string field;
    bool quoted = false; // inside a quoted field
    bool any = false; // the record has begun
    int line = 1;
    row.line = 1;

    const auto end_record = [&] {
        row.fields.push_back(std::move(field));
        field.clear();
        // A lone empty field is a blank line only while any is false, so a line holding just ""
        // still yields a row with one empty field.
        const bool blank = row.fields.size() == 1 && row.fields[0].empty() && !any;
        if (!blank)
            table.rows.push_back(std::move(row));
        row = CsvRow{};
        any = false;
    };

    for (std::size_t i = text.starts_with(bom) ? bom.size() : 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside quotes belong to the field but still count, so the row after
                // a multi-line field gets its true line number.
                if (c == '\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            // Taken before i steps over the LF of a CR LF pair, so the range stops short of the
            // line end.
            row.end = i;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            end_record();
            ++line;
            row.line = line;
            continue;
        }
        if (!any) {
            row.line = line;
            row.begin = i;
        }
        any = true;
        // A quote opens quoting only while the field is empty; in ab"c it is kept as an ordinary
        // character.
        if (c == '"' && field.empty()) {
            quoted = true;
            // An empty quoted field still makes a record.
        } else if (c == separator) {
            row.fields.push_back(std::move(field));
            field.clear();
        } else {
            field += c;
        }
    }

    const bool unfinished = any || !field.empty() || !row.fields.empty();
    // An open quote tears the end whatever the flag says. The partial record is dropped, and the
    // rows finished before it stay.
    if (quoted || (unfinished && last_needs_line_end)) {
        table.torn_end = true;
    } else if (unfinished) {
        row.end = text.size();
        end_record();
    }
    return table;
}

} // namespace trellan
