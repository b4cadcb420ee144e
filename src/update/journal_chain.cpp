// The journal's chain; see journal_chain.h.
#include "update/journal_chain.h"

#include <algorithm>

#include "common/sha256.h"
#include "update/report.h"

namespace trellan {

// Hashes the bytes of journal records and compares each hash with the one the next record carries,
// then turns the outcome into a sentence for the user. check_chain walks the parsed journal and
// fills a ChainCheck, which chain_sentence words. check_anchor ties a handover report to the
// journal: report_newest_record pulls the hash out of the HTML, record_with_sha256 looks for a
// record with it, and anchor_sentence words the result. Nothing is kept between calls.
std::string record_sha256(const JournalLine& line)
{
    return sha256_hex(line.bytes);
}

// Needs journal.lines to match journal.records index for index. With four chained records of which
// the second was edited, the third carries a hash no record has: first_bad is 3, record 1 holds,
// and records 2 to 4 are broken.
ChainCheck check_chain(const JournalContents& journal)
{
    ChainCheck check;
    check.records = static_cast<int>(journal.records.size());
    check.damaged = journal.damaged;
    // All hashes are worked out before the walk, because a moved record may carry the hash of one
    // that stands later in the file.
    std::vector<std::string> hashes;
    hashes.reserve(journal.lines.size());
    for (const JournalLine& line : journal.lines)
        hashes.push_back(record_sha256(line));
    if (!hashes.empty())
        check.newest_sha256 = hashes.back();

    bool chain_began = false;
    for (std::size_t i = 0; i < journal.records.size(); ++i) {
        const JournalLine& line = journal.lines[i];
        const std::string& carried = journal.records[i].previous_sha256;
        ChainFault fault = ChainFault::none;
        int follows = 0;
        if (!line.chained) {
            // Records without the column are accepted until the first chained one; after that, one
            // of them is a fault.
            fault = chain_began ? ChainFault::unchained : ChainFault::none;
        } else if (carried != (i == 0 ? std::string() : hashes[i - 1])) {
            // For records A, B, C, D reordered as A, C, B, D, the second carries the hash of B,
            // now third: moved, with follows 3.
            const auto other = std::find(hashes.begin(), hashes.end(), carried);
            if (other != hashes.end()) {
                fault = ChainFault::moved;
                follows = static_cast<int>(other - hashes.begin()) + 1;
            } else {
                fault = i == 0 ? ChainFault::first_removed : ChainFault::changed_or_removed;
            }
        }
        // Only the first fault is recorded, since holds() is false from then on; later mismatches
        // leave these fields alone.
        if (fault != ChainFault::none && check.holds()) {
            check.fault = fault;
            check.first_bad = static_cast<int>(i) + 1;
            check.first_bad_line = line.line;
            check.follows = follows;
        }
        // The record before one that does not carry its hash may be the one
        // that was changed: nothing vouches for it any more.
        if (fault == ChainFault::changed_or_removed && check.first_bad == static_cast<int>(i) + 1 &&
            check.links.back() == RecordLink::holds)
            check.links.back() = RecordLink::broken;
        // Updated after the fault test, so that test sees only whether an earlier record was
        // chained. The link of this record is pushed last for a like reason: until then
        // links.back() is the record before it.
        chain_began = chain_began || line.chained;
        if (!check.holds())
            check.links.push_back(RecordLink::broken);
        else if (!line.chained)
            check.links.push_back(RecordLink::before_chain);
        else
            check.links.push_back(RecordLink::holds);
    }
    check.before_chain = static_cast<int>(
        std::count(check.links.begin(), check.links.end(), RecordLink::before_chain));
    return check;
}

Sentence chain_sentence(const ChainCheck& c)
{
    const std::string record = std::to_string(c.first_bad);
    const std::string line = std::to_string(c.first_bad_line);
    switch (c.fault) {
    case ChainFault::none:
        break;
    case ChainFault::changed_or_removed:
        return {Str::ChainChanged, {record, line}};
    case ChainFault::moved:
        return {Str::ChainMoved, {record, line, std::to_string(c.follows)}};
    case ChainFault::first_removed:
        return {Str::ChainFirstRemoved, {record, line}};
    case ChainFault::unchained:
        return {Str::ChainUnchained, {record, line}};
    }
    // Reached only without a fault. Five records with two from before the chain read as 3 chained
    // and 2 older.
    if (c.before_chain == 0)
        return {Str::ChainHolds, {std::to_string(c.records)}};
    return {Str::ChainHoldsOlder,
            {std::to_string(c.records - c.before_chain), std::to_string(c.before_chain)}};
}

std::optional<std::string> report_newest_record(std::string_view html)
{
    const std::string marker = std::string(newest_record_marker) + "\" content=\"";
    const std::size_t at = html.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = html.substr(at + marker.size());
    const std::size_t end = rest.find('"');
    // An empty value counts as no hash named, so the anchor check reports none_named instead of
    // missing.
    if (end == std::string_view::npos || end == 0)
        return std::nullopt;
    return std::string(rest.substr(0, end));
}

int record_with_sha256(const JournalContents& journal, std::string_view sha256)
{
    // Newest first: the report's record is normally the newest or near it.
    for (std::size_t i = journal.lines.size(); i-- > 0;)
        if (record_sha256(journal.lines[i]) == sha256)
            return static_cast<int>(i) + 1;
    return 0;
}

AnchorCheck check_anchor(const JournalContents& journal, std::string_view report_html)
{
    AnchorCheck check;
    const std::optional<std::string> named = report_newest_record(report_html);
    if (!named)
        return check;
    check.sha256 = *named;
    check.record = record_with_sha256(journal, *named);
    // Record numbers start at 1, which leaves 0 free to mean that no record matched.
    check.state = check.record ? AnchorCheck::State::found : AnchorCheck::State::missing;
    return check;
}

Sentence anchor_sentence(const AnchorCheck& check, const std::string& report)
{
    switch (check.state) {
    case AnchorCheck::State::found:
        return {Str::AnchorFound, {report, std::to_string(check.record)}};
    case AnchorCheck::State::missing:
        return {Str::AnchorMissing, {report, check.sha256}};
    case AnchorCheck::State::none_named:
        break;
    }
    return {Str::AnchorNone, {report}};
}

} // namespace trellan
