// The journal of a configuration's updates, PROJECTS/<name>/journal.csv: one
// record per press of Execute, appended and never rewritten. CSV as
// spreadsheet programs read it (UTF-8 with a byte-order mark, CR LF, a
// header row).
//
// Each record ends with the SHA-256 of the record before it, as its bytes
// stand in the file (without the line end): a chain that shows a record
// edited, removed or moved (see journal_chain.h). Records written before the
// chain column existed have two fields fewer; the first record written after
// them carries the hash of the last, and the chain starts there.
#pragma once

#include <array>
#include <optional>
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
    // The device's hardware address, where known.
    std::string mac;
    // The SHA-256 of the record before it (64 lower-case hexadecimal
    // digits), empty for the first record; append_journal sets it.
    std::string previous_sha256;

    bool operator==(const JournalRecord&) const = default;
};

// The column keys, in the order of the file; they never change, so scripts
// and spreadsheets may name them.
inline constexpr std::array<std::string_view, 15> journal_columns = {
    "time",      "host",         "device",  "options",      "mode",
    "address",   "mask",         "gateway", "image_sha256", "outcome",
    "exit_code", "verification", "seconds", "mac",          "previous_sha256"};

// Records written before the mac and chain columns existed: the first 13.
inline constexpr std::size_t unchained_columns = 13;

// The verification word of a check whose address belongs to this computer
// (its own answer proves nothing about the device).
inline constexpr std::string_view verification_this_computer = "this computer";

// The record's fields in the order of journal_columns.
std::vector<std::string> journal_fields(const JournalRecord& record);

// PROJECTS/<name>/journal.csv of the configuration in `proj_dir`.
std::string journal_path(const std::string& proj_dir);

// Appends one record, whole or not at all (see append_record); a new
// journal starts with the byte-order mark and the header row. Sets
// record.previous_sha256 to the hash of the journal's last whole record.
Status append_journal(const std::string& proj_dir, JournalRecord& record);

// Where a record stands in the file.
struct JournalLine {
    // Its bytes as written, without the line end: what the next record's
    // previous_sha256 is the hash of.
    std::string bytes;
    // The line of the file it begins on, counting from 1.
    int line = 0;
    // It has the chain column (records written before it existed have not).
    bool chained = false;
};

struct JournalContents {
    std::vector<JournalRecord> records;
    // One for each record, in the same order.
    std::vector<JournalLine> lines;
    // Lines that are not a record: a record torn by a crash, a line with the
    // wrong number of fields.
    int damaged = 0;
};

// Splits a journal's bytes into records (see read_journal).
JournalContents parse_journal(std::string_view text);

// Reads the journal, oldest record first. No journal reads as an empty one.
Result<JournalContents> read_journal(const std::string& proj_dir);

// The journal's own bytes as they would be written anew: byte-order mark,
// header, the records.
std::string journal_text(const std::vector<JournalRecord>& records);

// The local time now, as the journal writes it.
std::string journal_time_now();

// `time` as the journal writes it, in seconds since 1970 UTC; nothing when
// it is not such a time.
std::optional<long long> journal_time_utc(std::string_view time);

} // namespace trellan
