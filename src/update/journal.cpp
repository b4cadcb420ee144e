// The update journal; see journal.h.
#include "update/journal.h"
#include "context/configuration.h"

#include <algorithm>
#include <ctime>

#include "common/append_file.h"
#include "common/atomic_file.h"
#include "common/csv.h"
#include "common/paths.h"
#include "context/app_context.h"
#include "platform/host_info.h"

namespace trellan {
namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

JournalRecord record_of(std::vector<std::string>& f)
{
    JournalRecord r;
    std::string* const out[] = {
        &r.time,    &r.host,         &r.device,  &r.options,   &r.mode,         &r.address, &r.mask,
        &r.gateway, &r.image_sha256, &r.outcome, &r.exit_code, &r.verification, &r.seconds};
    for (std::size_t i = 0; i < journal_columns.size(); ++i)
        *out[i] = std::move(f[i]);
    return r;
}

std::string header()
{
    return csv_record(std::vector<std::string>(journal_columns.begin(), journal_columns.end()));
}

// A journal is small; anything larger than this is not one of ours.
constexpr std::size_t max_journal_size = 64 * 1024 * 1024;

} // namespace

std::vector<std::string> journal_fields(const JournalRecord& r)
{
    return {r.time,    r.host,         r.device,  r.options,   r.mode,         r.address, r.mask,
            r.gateway, r.image_sha256, r.outcome, r.exit_code, r.verification, r.seconds};
}

std::string journal_path(const std::string& proj_dir)
{
    return configuration_at(proj_dir).journal();
}

Status append_journal(const std::string& proj_dir, const JournalRecord& record)
{
    const auto path = path_from_utf8(journal_path(proj_dir));
    const std::string first = std::string(utf8_bom) + header();
    const std::string line = csv_record(journal_fields(record));
    // A record torn by a crash must never be read as one, nor swallow the
    // next: its tail may hold part of a last field that still looks whole,
    // or a quote left open. Every whole record holds an even number of
    // quotes, so an odd count means the tail opened one; it is closed, and
    // the line gets as many empty fields more as a record has, so that its
    // width can never be a record's.
    std::string mend;
    bool ends_in_line_feed = true;
    if (trellan::is_regular_file(path)) {
        const auto text = read_file(path, max_journal_size);
        if (text && !text->empty()) {
            const bool open_quote = std::count(text->begin(), text->end(), '"') % 2 != 0;
            ends_in_line_feed = text->back() == '\n';
            if (open_quote || !ends_in_line_feed)
                mend = std::string(open_quote ? "\"" : "") +
                       std::string(journal_columns.size(), ',') + "\r\n";
        }
    }
    // A tail that ends in a line break a quoted field holds: the file ends in
    // a line feed, so the mend goes before the record, in the same write.
    if (!mend.empty() && ends_in_line_feed)
        return append_record(path, first, mend + line);
    return append_record(path, first, line, mend.empty() ? std::string_view("\r\n") : mend);
}

Result<JournalContents> read_journal(const std::string& proj_dir)
{
    const auto path = path_from_utf8(journal_path(proj_dir));
    JournalContents contents;
    if (!trellan::is_regular_file(path))
        return contents;
    const auto text = read_file(path, max_journal_size);
    if (!text)
        return Error{text.message()};
    CsvTable table = parse_csv(*text, ',', /*last_needs_line_end=*/true);
    contents.damaged = table.torn_end ? 1 : 0;
    for (CsvRow& row : table.rows) {
        const bool is_header = row.fields.size() == journal_columns.size() &&
                               row.fields[0] == journal_columns[0] &&
                               row.fields[1] == journal_columns[1];
        if (is_header)
            continue;
        if (row.fields.size() != journal_columns.size()) {
            ++contents.damaged;
            continue;
        }
        contents.records.push_back(record_of(row.fields));
    }
    return contents;
}

std::string journal_text(const std::vector<JournalRecord>& records)
{
    std::string out = std::string(utf8_bom) + header();
    for (const JournalRecord& r : records)
        out += csv_record(journal_fields(r));
    return out;
}

std::string journal_time_now()
{
    return local_time_iso8601(std::time(nullptr));
}

} // namespace trellan
