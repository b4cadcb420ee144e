// Reading whole files, and replacing a file so that a failure at any point
// leaves either the old file or the new one, never a mix or a stub.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "common/result.h"

namespace trellan {

// The write(2) used by save_file_atomic; tests pass one that fails part-way.
using WriteFn = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

// Writes `data` to a temporary file in the folder of `path`, checks that every
// byte went out, flushes it to disk, then renames it over `path`. The new file
// keeps the permission bits (0777, never set-user-ID, set-group-ID or sticky)
// of a regular file it replaces; otherwise it gets the default mode. On failure the
// temporary file is removed, `path` is untouched and the reason is returned.
//
// A file without write permission for this program (judged by its own bits,
// also for root; on Windows its read-only attribute) is refused and kept.
// The last `real_folders` folders above `path` must be real folders, not
// links (on Windows neither symbolic links nor junctions): they are opened
// once, without following a link, and the file is created and renamed inside
// what was opened, so a folder swapped for a link meanwhile cannot send the
// file elsewhere. Temporary files that a killed save of the same file left
// behind are removed; one that a running save still writes is left alone.
Status save_file_atomic(const std::filesystem::path& path, std::string_view data,
                        const WriteFn& write_fn = {}, int real_folders = 0);

// Whether the folder of `path` holds a temporary file of a save of `path`:
// one a killed save left behind, or one a running save writes. A save
// removes the first kind.
bool has_save_leftovers(const std::filesystem::path& path);

// Whether `path` itself is a link: a symbolic link, or on Windows any reparse
// point (a symbolic link or a junction). The name is asked, never what it
// leads to; a missing name is no link.
bool is_link(const std::filesystem::path& path);

// Creates the folder `path`, one level: its parent must exist. On failure the
// result is the system's reason alone ("No space left on device"), for
// showing under a message of the program's own.
Status create_folder(const std::filesystem::path& path);

// Creates the folder `name` inside `parent`, which must be a real folder, not
// a link: the parent is opened once without following a link and the folder
// made inside what was opened. Failures as for create_folder; a parent that
// is a link fails with the system's reason for it.
Status create_folder_inside(const std::filesystem::path& parent, const std::filesystem::path& name);

// Renames the entry `from` inside `parent` (a real folder, not a link) to
// `to`, never replacing what is already there under that name (an empty
// folder included); a name that differs only in case is a rename of the same
// entry. Failures as for create_folder.
Status rename_inside(const std::filesystem::path& parent, const std::filesystem::path& from,
                     const std::filesystem::path& to);

// The name of the entry at `path` as its folder holds it: on Windows, where
// names are found without regard to case, in the folder's own case; on
// Linux the last part of `path` itself. The last part of `path` when there
// is no such entry.
std::filesystem::path entry_spelling(const std::filesystem::path& path);

// One entry of a folder listing.
struct FolderEntry {
    std::filesystem::path name; // the entry's own name, without its folder
    bool link = false; // a symbolic link; on Windows any reparse point
    bool folder = false; // a folder, or a link to one
    bool regular_file = false; // a regular file, or a link to one
};

// The entries of `folder`, without "." and "..", in the order the system
// gives them. A folder that cannot be listed gives none; a listing that
// breaks off keeps what it found. On Windows it works at any path length.
std::vector<FolderEntry> list_folder(const std::filesystem::path& folder);

// Whether `path` is a folder or a link to one.
bool is_folder(const std::filesystem::path& path);

// Whether `path` is a folder and no link.
bool is_real_folder(const std::filesystem::path& path);

// Keeps the file at `path` beside it under the name `path` + `suffix`, or, when
// that name is taken, `path` + `suffix` + "-2", "-3" and so on: an existing
// file is never replaced. The copy has the file's bytes exactly; the file
// itself stays. Returns the name used (empty when there is no file any more
// and so nothing to keep), or why the file could not be kept.
Result<std::filesystem::path> keep_beside(const std::filesystem::path& path,
                                          std::string_view suffix);

// The name keep_beside would use now.
std::filesystem::path free_name_beside(const std::filesystem::path& path, std::string_view suffix);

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
