// Comma-separated values; see csv.h.
#include "common/csv.h"

namespace trellan {
namespace {

bool starts_formula(char c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// A minus or nothing, digits, and at most one full stop with digits after
// it: how the program writes a number such as an exit code of -1.
bool is_plain_number(std::string_view text)
{
    if (text.starts_with('-'))
        text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view part =
        point == std::string_view::npos ? std::string_view("0") : text.substr(point + 1);
    const auto digits = [](std::string_view t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return digits(whole) && digits(part);
}

// Whether the cell begins with any number of ' and then a formula's first
// character.
bool needs_guard(std::string_view text)
{
    const std::size_t first = text.find_first_not_of('\'');
    return first != std::string_view::npos && starts_formula(text[first]) &&
           !(first == 0 && is_plain_number(text));
}

} // namespace

std::string csv_guarded(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 1);
    if (needs_guard(text))
        out += '\'';
    out += text;
    return out;
}

std::string csv_unguarded(std::string_view text)
{
    if (text.starts_with('\'') && needs_guard(text))
        text.remove_prefix(1);
    return std::string(text);
}

std::string csv_field(std::string_view raw, char separator)
{
    const std::string guarded = csv_guarded(raw);
    const std::string_view text = guarded;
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

    const auto end_field = [&] {
        row.fields.push_back(csv_unguarded(field));
        field.clear();
    };
    const auto end_record = [&] {
        row.fields.push_back(csv_unguarded(field));
        field.clear();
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
                if (c == '\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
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
        if (c == '"' && field.empty()) {
            quoted = true;
            // An empty quoted field still makes a record.
        } else if (c == separator) {
            end_field();
        } else {
            field += c;
        }
    }

    const bool unfinished = any || !field.empty() || !row.fields.empty();
    if (quoted || (unfinished && last_needs_line_end)) {
        table.torn_end = true;
    } else if (unfinished) {
        row.end = text.size();
        end_record();
    }
    return table;
}

} // namespace trellan
