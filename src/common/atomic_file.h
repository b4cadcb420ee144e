// Reading whole files, and replacing a file so that a failure at any point
// leaves either the old file or the new one, never a mix or a stub.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "common/result.h"

namespace trellan {

// The write(2) used by save_file_atomic; tests pass one that fails part-way.
using WriteFn = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

// Writes `data` to a temporary file in the folder of `path`, checks that every
// byte went out, flushes it to disk, then renames it over `path`. The new file
// keeps the permission bits (0777, never set-user-ID, set-group-ID or sticky)
// of a regular file it replaces; otherwise it gets the default mode. On failure the
// temporary file is removed, `path` is untouched and the reason is returned.
Status save_file_atomic(const std::filesystem::path& path, std::string_view data,
                        const WriteFn& write_fn = {});

// Reads a whole regular file. Fails with a reason for a missing file, anything
// that is not a regular file (a folder, a FIFO, a device, also behind a link),
// a read error, or a file larger than `max_size` bytes. Never blocks on a FIFO
// or a device: they are opened without waiting and refused unread.
Result<std::string> read_file(const std::filesystem::path& path,
                              std::size_t max_size = 64 * 1024 * 1024);

// Whether `path` names a regular file (following symbolic links).
bool is_regular_file(const std::filesystem::path& path);
// Whether `path` names a regular file that this program may open for reading.
bool is_readable_file(const std::filesystem::path& path);

} // namespace trellan
