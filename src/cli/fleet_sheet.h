// A sheet of configurations, as the console program imports and exports it:
// one row per configuration in the columns name, mode, ip, mask and gateway,
// comma- or semicolon-separated as spreadsheet programs write it. Reading a
// row gives the values the communication settings dialog would hold after
// the same entries were typed into it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/pargen_file.h"
#include "i18n/str.h"

namespace trellan {

// The sheet's columns, in the order export writes them.
inline constexpr std::array<std::string_view, 5> sheet_columns = {"name", "mode", "ip", "mask",
                                                                  "gateway"};

// The separator a sheet uses, judged from its header row: ';' when that row
// holds more semicolons than commas outside quotes, else ','.
char sheet_separator(std::string_view text);

// The mode's index in the dialog's list from a sheet's or an option's text:
// "S" 0 and "T" 1 (either case); an empty text is the default, S. Nothing
// for anything else.
std::optional<int> mode_index_from_text(std::string_view text);
// Puts a dotted address into the four octet fields from `first` on, as a
// technician pasting it into the dialog would see it split: the first three
// dots split, blanks around each part are dropped, missing parts stay empty.
// The parts are not checked here; Controllo_Dati does that.
void put_dotted(std::string_view text, ParGenOctets& octets, std::size_t first);

// The four octet fields from `first` on, joined by dots.
std::string dotted_from(const ParGenOctets& octets, std::size_t first);

// When `text` (blanks around it dropped) is not four parts separated by
// dots: the sentence that says how many it has, naming `field` (the sheet's
// column or the option). Nothing when it has four; the parts themselves are
// not read here.
std::optional<Sentence> address_parts_refusal(std::string_view field, std::string_view text);

// Whether a gateway text means no gateway: empty, or "none" in any case.
bool means_no_gateway(std::string_view text);

// A row's entries, any of them perhaps empty.
struct SheetEntries {
    std::string mode, ip, mask, gateway;
};

// The values for a row's entries, starting from the dialog's defaults (which
// an empty mode, address or mask keeps); a gateway ticks the gateway box, no
// gateway leaves it unticked with the default octets. Either the values or
// the sentence of the first entry refused: the mode, an address that is not
// of four parts (address_parts_refusal, naming the column), then the
// dialog's check of the octets (Controllo_Dati).
struct EntriesReading {
    std::optional<ParGenValues> values;
    Sentence refusal{};
};
EntriesReading values_from_entries(const SheetEntries& entries);

// One row of a sheet that was read.
struct SheetRow {
    // The line of the file the row begins on, counting from 1.
    int line = 0;
    std::string name;
    SheetEntries entries;
};

struct SheetReading {
    std::vector<SheetRow> rows;
    // The header row has no "name" column: nothing can be imported.
    bool no_name_column = false;
    // A quote opened and never closed: the rows from the cut-off one on are
    // missing; its line.
    std::optional<int> torn_line;
};

// Reads a sheet: UTF-8 with or without a byte-order mark, CR LF or LF, the
// separator judged from the header row, fields quoted as RFC 4180 says. The
// header names the columns in any order and any case; other columns are
// ignored, and a row shorter than the header has empty entries. Rows whose
// fields are all empty are left out.
SheetReading read_sheet(std::string_view text);

// The sheet export writes: byte-order mark, header row, one row per
// configuration; comma-separated, CR LF.
struct SheetLine {
    std::string name;
    ParGenValues values;
};
std::string sheet_text(const std::vector<SheetLine>& lines);

} // namespace trellan
