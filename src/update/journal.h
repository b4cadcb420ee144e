// The journal of a configuration's updates, PROJECTS/<name>/journal.csv: one
// record per press of Execute, appended and never rewritten. CSV as
// spreadsheet programs read it (UTF-8 with a byte-order mark, CR LF, a
// header row).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace trellan {

struct JournalRecord {
    // Local time in ISO 8601 with its offset: 2026-12-15T09:41:07+01:00.
    std::string time;
    // This computer's host name.
    std::string host;
    // The address the updater was given.
    std::string device;
    // The option words sent: "FW FR PW PR", "NO" where unticked.
    std::string options;
    // What the image holds.
    std::string mode, address, mask, gateway;
    std::string image_sha256;
    // What became of the updater (see launch_outcome_word), its exit code
    // when it ended, the verification's result and the seconds it all took.
    std::string outcome, exit_code, verification, seconds;

    bool operator==(const JournalRecord&) const = default;
};

inline constexpr std::array<std::string_view, 13> journal_columns = {
    "time",    "host",         "device",  "options",   "mode",         "address", "mask",
    "gateway", "image_sha256", "outcome", "exit_code", "verification", "seconds"};

// The record's fields in the order of journal_columns.
std::vector<std::string> journal_fields(const JournalRecord& record);

// PROJECTS/<name>/journal.csv of the configuration in `proj_dir`.
std::string journal_path(const std::string& proj_dir);

// Appends one record, whole or not at all (see append_record); a new
// journal starts with the byte-order mark and the header row.
Status append_journal(const std::string& proj_dir, const JournalRecord& record);

struct JournalContents {
    std::vector<JournalRecord> records;
    // Lines that are not a record: a record torn by a crash, a line with the
    // wrong number of fields.
    int damaged = 0;
};

// Reads the journal, oldest record first. No journal reads as an empty one.
Result<JournalContents> read_journal(const std::string& proj_dir);

// The journal's own bytes as they would be written anew: byte-order mark,
// header, the records.
std::string journal_text(const std::vector<JournalRecord>& records);

// The local time now, as the journal writes it.
std::string journal_time_now();

} // namespace trellan
