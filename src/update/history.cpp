// The merged history of several program folders; see history.h.
#include "update/history.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <system_error>

#include "common/ipv4.h"
#include "common/paths.h"
#include "context/app_context.h"

namespace trellan {
namespace {

// A hardware address in one spelling: lower case, colons.
std::string mac_key(std::string_view text)
{
    // Only A to Z are folded, by hand, so the locale plays no part: "00-1A-2B" becomes "00:1a:2b".
    std::string key;
    for (const char c : text)
        key += c == '-' ? ':' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return key;
}

// The configurations of a program folder that have a journal, by name.
std::vector<std::string> configurations_with_journal(const std::string& program_folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    const fs::path projects = path_from_utf8(join_path(program_folder, "PROJECTS"));
    // With the error_code forms nothing is thrown: a PROJECTS folder that is missing or cannot be
    // opened gives an empty list, and an error on the way ends the walk with the names found so
    // far.
    for (fs::directory_iterator it(projects, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so that one entry that cannot be examined is passed over without
        // ending the walk through ec.
        std::error_code type_ec;
        if (it->is_directory(type_ec) && fs::is_regular_file(it->path() / "journal.csv", type_ec))
            names.push_back(utf8_from_path(it->path().filename()));
    }
    // Directory order is unspecified; sorting makes the order of the journals, and of records with
    // equal times, repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool is_device_name(std::string_view device)
{
    if (Ipv4Address::from_dotted(device))
        return true;
    if (device.size() != 17)
        return false;
    // Six pairs of hex digits and five separators make 17 characters, with the separators at 2, 5,
    // 8, 11 and 14. Colons and hyphens may be mixed, as mac_key makes them equal.
    for (std::size_t i = 0; i < device.size(); ++i) {
        const char c = device[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (i % 3 == 2 ? (c != ':' && c != '-') : !hex)
            return false;
    }
    return true;
}

bool record_concerns(const JournalRecord& r, std::string_view device)
{
    // Addresses are compared as parsed values, not as text, and either the address given to the
    // updater or the one checked afterwards may match.
    if (const auto wanted = Ipv4Address::from_dotted(device)) {
        for (const std::string* address : {&r.device, &r.address})
            if (const auto a = Ipv4Address::from_dotted(*address); a && *a == *wanted)
                return true;
        return false;
    }
    // The test for an empty mac keeps a record without one from matching an empty device text.
    return !r.mac.empty() && mac_key(r.mac) == mac_key(device);
}

History merge_history(std::span<const std::string> program_folders, std::string_view device)
{
    History history;
    struct Found {
        HistoryEntry entry;
        std::optional<long long> utc;
    };
    std::vector<Found> found;
    // A record is the same record in every copy when its configuration and
    // its bytes are the same.
    std::map<std::pair<std::string, std::string>, std::size_t> seen;

    for (const std::string& folder : program_folders) {
        for (const std::string& name : configurations_with_journal(folder)) {
            HistoryJournal journal;
            journal.configuration = name;
            const std::string proj_dir = join_path(join_path(folder, "PROJECTS"), name);
            journal.path = journal_path(proj_dir);
            const Result<JournalContents> contents = read_journal(proj_dir);
            if (!contents) {
                // An unreadable journal is still listed, with its reason, but gives no entries.
                journal.problem = contents.message();
                history.journals.push_back(std::move(journal));
                continue;
            }
            // The chain is checked over the whole journal before records are filtered by device,
            // so links, records and lines share the index i.
            journal.chain = check_chain(*contents);
            for (std::size_t i = 0; i < contents->records.size(); ++i) {
                const JournalRecord& record = contents->records[i];
                if (!device.empty() && !record_concerns(record, device))
                    continue;
                const bool holds = journal.chain.links[i] == RecordLink::holds;
                // found.size() is the place the entry will take if it is new, so every fresh key
                // must be followed by the push_back below.
                const auto [at, fresh] =
                    seen.try_emplace({name, contents->lines[i].bytes}, found.size());
                if (!fresh) {
                    // One copy whose link holds is enough for the merged entry; its folder and
                    // host stay those of the first copy met.
                    found[at->second].entry.chain_holds |= holds;
                    continue;
                }
                HistoryEntry entry{record, name, record.host.empty() ? folder : record.host, holds,
                                   folder};
                found.push_back({std::move(entry), journal_time_utc(record.time)});
            }
            history.journals.push_back(std::move(journal));
        }
    }
    // By the moment each was written, whatever the time zone of its
    // computer; one journal's records in their order when the seconds tie.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        constexpr long long never = std::numeric_limits<long long>::max();
        // A record whose time cannot be read sorts after all the dated ones instead of being
        // dropped.
        return a.utc.value_or(never) < b.utc.value_or(never);
    });
    for (Found& f : found)
        history.entries.push_back(std::move(f.entry));
    return history;
}

} // namespace trellan
