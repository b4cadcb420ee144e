// Who may write a configuration, and who may update a device, across every
// process on this computer: one system lock per configuration and one per
// device address. A process takes each at most once; further holds in the
// same process share it, so a step that already holds it never waits for
// itself. The lock files name their holder for the message another process
// gives; the system alone decides whether a lock is held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/configuration.h"
#include "platform/file_lock.h"

namespace trellan {

// What a lock file says of its holder.
struct LockHolder {
    std::string program; // "window" or "console"
    std::string host;
    std::string process; // its id
    std::string since; // local time, ISO 8601
    std::string configuration; // the configuration's name
    std::string device; // dotted address, for a device's lock
};

std::string holder_text(const LockHolder& holder);
// Reads what holder_text wrote; anything else gives empty fields.
LockHolder parse_holder_text(std::string_view text);

// A held lock, shared by every copy in this process; released when the last
// copy goes (and, on Linux, when a watcher that kept it ends too).
class Hold {
public:
    Hold() = default;
    bool held() const { return lock_ != nullptr; }
    // The descriptor behind it (POSIX), for a watcher to keep.
    int native_descriptor() const;

    explicit Hold(std::shared_ptr<const FileLock> lock) : lock_(std::move(lock)) {}

private:
    std::shared_ptr<const FileLock> lock_;
};

struct HoldAttempt {
    LockAttempt::Kind kind = LockAttempt::Kind::refused;
    Hold hold;
    // busy: what the holder's file says.
    LockHolder holder;
    // refused: the system's reason, or what stands at the path.
    std::string reason;
    LockPathKind found = LockPathKind::regular;
    std::string path;
};

// Which front end this process is, for the holder's name ("window" or
// "console"); set once at start.
void set_lock_program(std::string_view program);

// The configuration's own lock (its lock_file()).
HoldAttempt hold_configuration(const Configuration& configuration);

// The lock of the device at `address` (a parsed address, so every spelling
// of it is one lock), kept in `dir_locks`. `configuration` names the holder.
HoldAttempt hold_device(const std::string& dir_locks, std::uint32_t address,
                        const Configuration& configuration);

// The lock file of the device at `address` in `dir_locks`.
std::string device_lock_file(const std::string& dir_locks, std::uint32_t address);

} // namespace trellan
