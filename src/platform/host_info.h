// What a record of this computer's work names: the local time with its
// offset from UTC, and the computer's host name.
#pragma once

#include <ctime>
#include <string>

namespace trellan {

// `when` in local time, ISO 8601 with its offset: 2026-12-15T09:41:07+01:00.
std::string local_time_iso8601(std::time_t when);

// This computer's host name; empty when the system does not say.
std::string host_name();

// This process's id, in decimal.
std::string process_id();

} // namespace trellan
