// The update journal; see journal.h.
#include "update/journal.h"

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
    return join_path(proj_dir, "journal.csv");
}

Status append_journal(const std::string& proj_dir, const JournalRecord& record)
{
    return append_record(path_from_utf8(journal_path(proj_dir)), std::string(utf8_bom) + header(),
                         csv_record(journal_fields(record)));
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
