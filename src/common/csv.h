// Comma-separated values as spreadsheet programs read and write them
// (RFC 4180): fields quoted when they hold the separator, a quote or a line
// break, quotes doubled inside, records ended by CR LF or LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trellan {

// One field, quoted when it must be.
std::string csv_field(std::string_view text, char separator = ',');
// A whole record: the fields joined by the separator, ended by CR LF.
std::string csv_record(const std::vector<std::string>& fields, char separator = ',');

struct CsvRow {
    // The line the record begins on, counting from 1.
    int line = 0;
    std::vector<std::string> fields;
    // Where the record stands in the text given (a byte-order mark
    // included): its first byte and the byte after its last, before the line
    // end. A journal hashes these bytes as they were written.
    std::size_t begin = 0, end = 0;
};

struct CsvTable {
    std::vector<CsvRow> rows;
    // The last record was cut off: no line end after it, or a quote left
    // open. It is not among the rows.
    bool torn_end = false;
};

// Splits `text` into records. A byte-order mark at the start is skipped.
// Blank lines are no records. When `last_needs_line_end`, a last record that
// is not ended by a line break counts as torn, as a record cut off in the
// middle of an append does; otherwise only an open quote tears it.
CsvTable parse_csv(std::string_view text, char separator = ',', bool last_needs_line_end = false);

} // namespace trellan
