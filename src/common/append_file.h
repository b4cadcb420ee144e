// Appending one whole record to a file that must never lose what it holds: a
// journal. Never rewrites the file; each record goes out in one write and is
// flushed to disk before the call returns.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace trellan {

// Appends `record` to the file at `path` in a single write, then flushes it to
// disk. A file that is missing or empty gets `first` (a byte-order mark and a
// header, say) in the same write. A file whose last byte is not a line feed
// (a record torn by a crash) gets `after_torn` first, in the same write, so the
// new record starts on a line of its own. A file that is read-only, is no
// regular file or is a link is refused with the reason; nothing is written
// then.
Status append_record(const std::filesystem::path& path, std::string_view first,
                     std::string_view record, std::string_view after_torn = "\r\n");

} // namespace trellan
