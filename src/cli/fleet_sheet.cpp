// Sheets of configurations; see fleet_sheet.h.
#include "cli/fleet_sheet.h"

#include <algorithm>

#include "comm/pargen_check.h"
#include "common/csv.h"
#include "common/text.h"

namespace trellan {

// Turns sheet text into rows of entries, entries into checked settings, and settings back into
// sheet text. Reading takes two steps: read_sheet finds the separator, the columns and the rows
// without judging any value, and values_from_entries later checks one row's entries and fills in
// defaults. The small helpers for mode, addresses and gateway hold the rules for a single entry.
// What sheet_text writes is laid out so that read_sheet finds the same columns again.
char sheet_separator(std::string_view text)
{
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\r' || c == '\n'))
            break;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == ';')
            ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

// Blanks alone count as empty and give 0; a longer word such as "TS" gives nothing.
std::optional<int> mode_index_from_text(std::string_view text)
{
    text = trim_blanks(text);
    if (text.empty() || text == "S" || text == "s")
        return 0;
    if (text == "T" || text == "t")
        return 1;
    return std::nullopt;
}

void put_dotted(std::string_view text, ParGenOctets& octets, std::size_t first)
{
    for (std::size_t part = 0; part < octets_per_address; ++part) {
        // The last part takes all that is left, so "1.2.3.4.5" ends in "4.5" for the later check
        // to see. With "192.168.1" the third part finds no dot, the text becomes empty and the
        // fourth octet is stored empty.
        const std::size_t dot =
            part + 1 < octets_per_address ? text.find('.') : std::string_view::npos;
        octets[first + part] = std::string(trim_blanks(text.substr(0, dot)));
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
}

// Empty octets keep their dots: "10", "", "0", "1" gives "10..0.1".
std::string dotted_from(const ParGenOctets& octets, std::size_t first)
{
    std::string text;
    for (std::size_t part = 0; part < octets_per_address; ++part) {
        if (part)
            text += '.';
        text += octets[first + part];
    }
    return text;
}

std::optional<Sentence> address_parts_refusal(std::string_view field, std::string_view text)
{
    const std::string_view trimmed = trim_blanks(text);
    // Parts are dots plus one, so "10.0.0" has 3 and is refused, while "..." has 4 and passes
    // here.
    const auto parts =
        static_cast<std::size_t>(std::count(trimmed.begin(), trimmed.end(), '.')) + 1;
    if (parts == octets_per_address)
        return std::nullopt;
    return Sentence{Str::CliAddressParts,
                    {std::string(field), std::string(trimmed), std::to_string(parts)}};
}

bool means_no_gateway(std::string_view text)
{
    text = trim_blanks(text);
    return text.empty() || equals_ignore_ascii_case(text, "none");
}

EntriesReading values_from_entries(const SheetEntries& entries)
{
    EntriesReading reading;
    ParGenValues values = pargen_defaults();
    const std::optional<int> mode = mode_index_from_text(entries.mode);
    if (!mode) {
        reading.refusal = Sentence{Str::CliModeInvalid, {entries.mode}};
        return reading;
    }
    values.mode_index = *mode;
    // Set before the table below, which uses it to decide whether the gateway text is read at all;
    // "none" must not reach the address check.
    values.gateway_enabled = !means_no_gateway(entries.gateway);
    // The columns as the sheet's header names them.
    const struct {
        const std::string& text;
        std::size_t column;
        std::size_t first;
        bool given;
    } addresses[] = {
        {entries.ip, 2, ip_offset, !trim_blanks(entries.ip).empty()},
        {entries.mask, 3, mask_offset, !trim_blanks(entries.mask).empty()},
        {entries.gateway, 4, gateway_offset, values.gateway_enabled},
    };
    // Table order decides which refusal is reported when several addresses are wrong: ip, then
    // mask, then gateway.
    for (const auto& address : addresses) {
        if (!address.given)
            continue;
        if (std::optional<Sentence> parts =
                address_parts_refusal(sheet_columns[address.column], address.text)) {
            reading.refusal = std::move(*parts);
            return reading;
        }
        put_dotted(address.text, values.octets, address.first);
    }
    // Runs once all the octets are in place, since it takes the values as a whole.
    if (const std::optional<Str> refused = Controllo_Dati(values)) {
        reading.refusal = Sentence{*refused, {}};
        return reading;
    }
    reading.values = values;
    return reading;
}

SheetReading read_sheet(std::string_view text)
{
    SheetReading reading;
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    // Left in, the mark would stick to the first header cell, and a leading "name" would not be
    // recognised.
    const std::string_view body = text.starts_with(bom) ? text.substr(bom.size()) : text;
    const CsvTable table = parse_csv(body, sheet_separator(body));
    if (table.torn_end) {
        // Where the cut-off record begins: the line after the last whole one.
        int line = 1;
        if (!table.rows.empty()) {
            const CsvRow& last = table.rows.back();
            line = last.line;
            for (const std::string& field : last.fields)
                line += static_cast<int>(std::count(field.begin(), field.end(), '\n'));
            ++line;
        }
        reading.torn_line = line;
    }
    if (table.rows.empty()) {
        // An empty sheet counts as having no name column; one torn within its header reports only
        // the torn line.
        reading.no_name_column = !reading.torn_line;
        return reading;
    }

    // Column of each sheet column in the file, -1 where the header has none.
    std::array<int, sheet_columns.size()> column{};
    column.fill(-1);
    const std::vector<std::string>& header = table.rows.front().fields;
    // When a header repeats a column name, the first occurrence is used.
    for (std::size_t i = 0; i < header.size(); ++i)
        for (std::size_t c = 0; c < sheet_columns.size(); ++c)
            if (column[c] < 0 && equals_ignore_ascii_case(trim_blanks(header[i]), sheet_columns[c]))
                column[c] = static_cast<int>(i);
    if (column[0] < 0) {
        reading.no_name_column = true;
        return reading;
    }

    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        const CsvRow& row = table.rows[r];
        // Ignored columns count here too: a row with text only in one of them is kept, with an
        // empty name.
        if (std::all_of(row.fields.begin(), row.fields.end(),
                        [](const std::string& f) { return trim_blanks(f).empty(); }))
            continue;
        // Gives an empty entry both for a column the header lacks and for a row that ends before
        // it.
        const auto cell = [&](std::size_t c) {
            const int i = column[c];
            return i >= 0 && static_cast<std::size_t>(i) < row.fields.size()
                       ? row.fields[static_cast<std::size_t>(i)]
                       : std::string();
        };
        // The name is taken exactly as written, as the dialog takes it.
        reading.rows.push_back(SheetRow{row.line, cell(0), {cell(1), cell(2), cell(3), cell(4)}});
    }
    return reading;
}

std::string sheet_text(const std::vector<SheetLine>& lines)
{
    std::string text = "\xEF\xBB\xBF";
    text += csv_record(std::vector<std::string>(sheet_columns.begin(), sheet_columns.end()));
    for (const SheetLine& line : lines) {
        const ParGenValues& v = line.values;
        // A disabled gateway is written as an empty cell, which means_no_gateway reads back as
        // none; its stored octets are not exported.
        text += csv_record({line.name, mode_text(v.mode_index), dotted_from(v.octets, ip_offset),
                            dotted_from(v.octets, mask_offset),
                            v.gateway_enabled ? dotted_from(v.octets, gateway_offset) : ""});
    }
    return text;
}

} // namespace trellan
