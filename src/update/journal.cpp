// The update journal; see journal.h.
#include "update/journal.h"
#include "context/configuration.h"

#include <algorithm>
#include <ctime>

#include "common/append_file.h"
#include "common/atomic_file.h"
#include "common/csv.h"
#include "common/paths.h"
#include "common/sha256.h"
#include "context/app_context.h"
#include "platform/host_info.h"

namespace trellan {
namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// The record of a row of 13 or 15 fields.
JournalRecord record_of(std::vector<std::string>& f)
{
    JournalRecord r;
    std::string* const out[] = {&r.time,         &r.host,    &r.device,         &r.options,
                                &r.mode,         &r.address, &r.mask,           &r.gateway,
                                &r.image_sha256, &r.outcome, &r.exit_code,      &r.verification,
                                &r.seconds,      &r.mac,     &r.previous_sha256};
    static_assert(std::size(out) == journal_columns.size());
    for (std::size_t i = 0; i < f.size() && i < journal_columns.size(); ++i)
        *out[i] = std::move(f[i]);
    return r;
}

bool is_digits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view digits)
{
    int n = 0;
    for (const char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

// Days since 1970-01-01 of a date in the Gregorian calendar.
long long days_from_civil(int y, int m, int d)
{
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<long long>(era) * 146097 + doe - 719468;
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
    return {r.time,      r.host,         r.device,  r.options,      r.mode,
            r.address,   r.mask,         r.gateway, r.image_sha256, r.outcome,
            r.exit_code, r.verification, r.seconds, r.mac,          r.previous_sha256};
}

std::string journal_path(const std::string& proj_dir)
{
    return configuration_at(proj_dir).journal();
}

Status append_journal(const std::string& proj_dir, JournalRecord& record)
{
    const auto path = path_from_utf8(journal_path(proj_dir));
    const std::string first = std::string(utf8_bom) + header();
    record.previous_sha256.clear();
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
        if (text) {
            // The chain goes on from the last record that reads whole.
            const JournalContents contents = parse_journal(*text);
            if (!contents.lines.empty())
                record.previous_sha256 = sha256_hex(contents.lines.back().bytes);
        }
        if (text && !text->empty()) {
            const bool open_quote = std::count(text->begin(), text->end(), '"') % 2 != 0;
            ends_in_line_feed = text->back() == '\n';
            if (open_quote || !ends_in_line_feed)
                mend = std::string(open_quote ? "\"" : "") +
                       std::string(journal_columns.size(), ',') + "\r\n";
        }
    }
    const std::string line = csv_record(journal_fields(record));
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
    return parse_journal(*text);
}

JournalContents parse_journal(std::string_view text)
{
    JournalContents contents;
    CsvTable table = parse_csv(text, ',', /*last_needs_line_end=*/true);
    contents.damaged = table.torn_end ? 1 : 0;
    for (CsvRow& row : table.rows) {
        const std::size_t width = row.fields.size();
        const bool record_width = width == journal_columns.size() || width == unchained_columns;
        const bool is_header = record_width && row.fields[0] == journal_columns[0] &&
                               row.fields[1] == journal_columns[1];
        if (is_header)
            continue;
        // Only the first record lacks a previous record's hash. A full-width
        // row without one after the first is no record: a record torn by a
        // crash and closed with 13 empty fields by an older version, say.
        const bool chained = width == journal_columns.size();
        const bool chain_lost = chained && row.fields.back().empty() && !contents.records.empty();
        if (!record_width || chain_lost) {
            ++contents.damaged;
            continue;
        }
        contents.lines.push_back(
            {std::string(text.substr(row.begin, row.end - row.begin)), row.line, chained});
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

std::optional<long long> journal_time_utc(std::string_view t)
{
    // 2026-12-15T09:41:07+01:00, or Z for UTC.
    const bool shaped = (t.size() == 25 || (t.size() == 20 && t[19] == 'Z')) && t[4] == '-' &&
                        t[7] == '-' && t[10] == 'T' && t[13] == ':' && t[16] == ':';
    if (!shaped)
        return std::nullopt;
    const auto part = [&](std::size_t at, std::size_t size) { return t.substr(at, size); };
    for (const auto& [at, size] : {std::pair{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}})
        if (!is_digits(part(at, size)))
            return std::nullopt;
    int offset_minutes = 0;
    if (t.size() == 25) {
        if ((t[19] != '+' && t[19] != '-') || t[22] != ':' || !is_digits(part(20, 2)) ||
            !is_digits(part(23, 2)))
            return std::nullopt;
        offset_minutes = (number(part(20, 2)) * 60 + number(part(23, 2))) * (t[19] == '-' ? -1 : 1);
    }
    const int month = number(part(5, 2));
    const int day = number(part(8, 2));
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const long long days = days_from_civil(number(part(0, 4)), month, day);
    const long long local =
        days * 86400 + number(part(11, 2)) * 3600 + number(part(14, 2)) * 60 + number(part(17, 2));
    return local - offset_minutes * 60LL;
}

} // namespace trellan
