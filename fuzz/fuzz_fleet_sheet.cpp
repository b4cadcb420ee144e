// The console program's sheet reader on arbitrary bytes: rows begin on
// increasing lines after the header, and every row that reads to values
// comes back with the same name and values from the sheet export writes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/fleet_sheet.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const trellan::SheetReading reading = trellan::read_sheet(text);
    if (reading.no_name_column)
        FUZZ_CHECK(reading.rows.empty());

    int last_line = 1;
    std::vector<trellan::SheetLine> lines;
    for (const trellan::SheetRow& row : reading.rows) {
        FUZZ_CHECK(row.line > last_line);
        last_line = row.line;
        const trellan::EntriesReading values = trellan::values_from_entries(row.entries);
        if (values.values && !row.name.empty())
            lines.push_back({row.name, *values.values});
    }

    const trellan::SheetReading again = trellan::read_sheet(trellan::sheet_text(lines));
    FUZZ_CHECK(!again.no_name_column && !again.torn_line);
    FUZZ_CHECK(again.rows.size() == lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(again.rows[i].name == lines[i].name);
        const trellan::EntriesReading values = trellan::values_from_entries(again.rows[i].entries);
        FUZZ_CHECK(values.values && *values.values == lines[i].values);
    }
    return 0;
}
