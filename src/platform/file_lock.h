// Locks between processes that the system releases when their holder ends:
// flock on Linux, LockFileEx on Windows. A lock file's text only names the
// holder for a message; whether it is held is the system's answer alone, so
// an empty file left by a power cut, or one holding garbage, never blocks.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace trellan {

// One held lock. Move-only; the system lock ends when the last process that
// holds it closes it or ends (a forked watcher that kept its descriptor
// holds it too).
class FileLock {
public:
    FileLock();
    ~FileLock();
    FileLock(FileLock&&) noexcept;
    FileLock& operator=(FileLock&&) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const;
    // POSIX: the descriptor that holds the lock, for a forked watcher to
    // keep; -1 when none is held, and always on Windows.
    int native_descriptor() const;

    struct Impl;
    explicit FileLock(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

// What stands at a lock path that is not a regular file.
enum class LockPathKind { regular, folder, link, fifo, device, other };

struct LockAttempt {
    enum class Kind {
        taken, // `lock` holds it
        busy, // another holder has it; `holder` is what it wrote
        refused, // no lock was possible; `reason` says why
    };
    Kind kind = Kind::refused;
    FileLock lock;
    std::string holder;
    std::string reason;
    // Refused because the path is not a regular file: what is there.
    LockPathKind found = LockPathKind::regular;
};

// Takes the lock at `path` without waiting, creating the file when it is
// missing. A path that is not a regular file (a FIFO, a folder, a link, a
// device) is never opened for reading or writing: refused, with what was
// found. Once taken, the file's text becomes `holder_text`.
LockAttempt try_lock_file(const std::string& path, std::string_view holder_text);

// What a lock file holds, at most a few kilobytes of it; empty when it
// cannot be read or is not a regular file.
std::string lock_holder_text(const std::string& path);

} // namespace trellan
