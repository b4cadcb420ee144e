// The chain of a configuration's journal: each record carries the SHA-256 of
// the record before it, as its bytes stand in the file. The chain has no key:
// it shows a record changed, removed or moved by accident or by hand, not a
// forger who works the hashes out again. What anchors it is the handover
// report, which names the hash of the newest record: a journal cut or
// rewritten later no longer holds that record.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/str.h"
#include "update/journal.h"

namespace trellan {

// What the first record that does not follow shows.
enum class ChainFault {
    none,
    // It does not carry the hash of the record before it, nor of any other
    // record: that record was changed, or records between them were removed.
    changed_or_removed,
    // It carries the hash of another record of the journal: records were moved.
    moved,
    // It is the first record, yet it carries a hash: records before it were
    // removed.
    first_removed,
    // It lacks the chain column, though records before it have one.
    unchained,
};

// How far the chain vouches for one record.
enum class RecordLink {
    // Written before the chain began: nothing vouches for it.
    before_chain,
    // The chain holds from the first record up to this one.
    holds,
    // At or after the first record that does not follow, or just before it
    // when that record may have been changed.
    broken,
};

struct ChainCheck {
    int records = 0;
    // Records written before the chain began.
    int before_chain = 0;
    // Lines that are no record (see JournalContents::damaged).
    int damaged = 0;
    ChainFault fault = ChainFault::none;
    // The first record that does not follow: its number counting whole
    // records from 1, and its line in the file; 0 while the chain holds.
    int first_bad = 0;
    int first_bad_line = 0;
    // moved: the number of the record whose hash it carries.
    int follows = 0;
    // The SHA-256 of the newest record's bytes; empty without records.
    std::string newest_sha256;
    // One for each record, oldest first.
    std::vector<RecordLink> links;

    bool holds() const { return fault == ChainFault::none; }
};

// The hash a record's successor carries: of its bytes as written.
std::string record_sha256(const JournalLine& line);

ChainCheck check_chain(const JournalContents& journal);

// What the check found, as a sentence.
Sentence chain_sentence(const ChainCheck& check);

// The hash of the newest record that a handover report names; nothing when
// it names none.
std::optional<std::string> report_newest_record(std::string_view html);

// The number (from 1) of the record whose bytes have the hash `sha256`;
// 0 when the journal holds none.
int record_with_sha256(const JournalContents& journal, std::string_view sha256);

// Whether the journal still holds the newest record a report names.
struct AnchorCheck {
    enum class State { none_named, found, missing } state = State::none_named;
    // The hash the report names.
    std::string sha256;
    // found: the record's number.
    int record = 0;

    bool holds() const { return state == State::found; }
};

AnchorCheck check_anchor(const JournalContents& journal, std::string_view report_html);

// What the anchor check found, as a sentence; `report` names the report.
Sentence anchor_sentence(const AnchorCheck& check, const std::string& report);

} // namespace trellan
