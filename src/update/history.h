// The journals of several program folders (copies of the program folder from
// several computers) as one timeline: every record of every configuration,
// by the time it was written, each once however many copies hold it, with
// its computer and how far its journal's chain vouches for it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/journal.h"
#include "update/journal_chain.h"

namespace trellan {

struct HistoryEntry {
    JournalRecord record;
    std::string configuration;
    // The computer that wrote it: the record's host name, or the program
    // folder it was found in when the record names none.
    std::string computer;
    // The chain of a copy that holds it holds up to it (see RecordLink).
    bool chain_holds = false;
    // The program folder of the first copy it was found in.
    std::string folder;
};

struct HistoryJournal {
    std::string path;
    std::string configuration;
    // Why it could not be read; empty when it was.
    std::string problem;
    ChainCheck chain;
};

struct History {
    // Oldest first; records whose time cannot be read come last, in the
    // order they were found.
    std::vector<HistoryEntry> entries;
    // Every journal read, in the order of the folders given and the names.
    std::vector<HistoryJournal> journals;
};

// Reads PROJECTS/*/journal.csv of every program folder. `device`, when not
// empty, keeps only the records of that device: an IPv4 address it was
// updated at or moved to, or its hardware address.
History merge_history(std::span<const std::string> program_folders, std::string_view device);

// `device` names a device as merge_history takes it: a dotted IPv4 address
// or a hardware address (six pairs of hexadecimal digits, by : or -).
bool is_device_name(std::string_view device);

// The record concerns the device at `device` (see merge_history).
bool record_concerns(const JournalRecord& record, std::string_view device);

} // namespace trellan
