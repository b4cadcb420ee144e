// Locks of configurations and devices; see configuration_lock.h.
#include "context/configuration_lock.h"

#include <ctime>
#include <map>
#include <mutex>

#include "common/ipv4.h"
#include "common/paths.h"
#include "platform/host_info.h"

namespace trellan {
namespace {

// Takes system file locks for configurations and devices and shares each one within the process.
// Both public hold functions describe what is locked and pass through hold, which reuses a live
// lock from the registry or else tries the system lock with the holder's details as text. When the
// lock is busy, the text found is parsed back to tell who has it. One mutex guards the registry's
// map and program name.
struct Registry {
    std::mutex mutex;
    // By lock path: the lock this process holds there, while any copy of it
    // lives.
    std::map<std::string, std::weak_ptr<const FileLock>> held;
    std::string program = "console";
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Order matters: keys[i] belongs to fields[i] in field(), so a new entry goes at the same position
// in both. It is also the order of the lines written.
constexpr std::string_view keys[] = {"program", "host",          "process",
                                     "since",   "configuration", "device"};

std::string* field(LockHolder& h, std::string_view key)
{
    std::string* fields[] = {&h.program, &h.host,          &h.process,
                             &h.since,   &h.configuration, &h.device};
    for (std::size_t i = 0; i < std::size(keys); ++i)
        if (keys[i] == key)
            return fields[i];
    return nullptr;
}

// A value is one line of text: line ends would forge further fields.
std::string one_line(std::string_view text)
{
    std::string out;
    for (const char c : text)
        out.push_back(c == '\n' || c == '\r' ? ' ' : c);
    return out;
}

HoldAttempt hold(const std::string& path, LockHolder holder)
{
    Registry& r = registry();
    // Held through both the lookup and the system attempt, so that two threads cannot both miss
    // the entry and compete for the same file.
    const std::lock_guard guard(r.mutex);
    HoldAttempt attempt;
    attempt.path = path;
    if (const auto it = r.held.find(path); it != r.held.end()) {
        // Fails when the last Hold has gone; the stale entry is then replaced below if the lock is
        // taken again. On success the attempt's holder fields stay empty.
        if (std::shared_ptr<const FileLock> lock = it->second.lock()) {
            attempt.kind = LockAttempt::Kind::taken;
            attempt.hold = Hold(std::move(lock));
            return attempt;
        }
    }
    holder.program = r.program;
    holder.host = host_name();
    holder.process = process_id();
    holder.since = local_time_iso8601(std::time(nullptr));
    LockAttempt taken = try_lock_file(path, holder_text(holder));
    attempt.kind = taken.kind;
    attempt.reason = std::move(taken.reason);
    attempt.found = taken.found;
    switch (taken.kind) {
    case LockAttempt::Kind::taken: {
        auto lock = std::make_shared<const FileLock>(std::move(taken.lock));
        // The map keeps a weak reference, so the registry never prolongs a lock; the Hold copies
        // alone do.
        r.held[path] = lock;
        attempt.hold = Hold(std::move(lock));
        break;
    }
    case LockAttempt::Kind::busy:
        attempt.holder = parse_holder_text(taken.holder);
        break;
    case LockAttempt::Kind::refused:
        break;
    }
    return attempt;
}

} // namespace

int Hold::native_descriptor() const
{
    return lock_ ? lock_->native_descriptor() : -1;
}

std::string holder_text(const LockHolder& holder)
{
    // field() hands out pointers for writing, hence a copy of the const holder.
    LockHolder copy = holder;
    std::string text;
    for (const std::string_view key : keys) {
        text += key;
        text += '=';
        text += one_line(*field(copy, key));
        text += '\n';
    }
    return text;
}

LockHolder parse_holder_text(std::string_view text)
{
    LockHolder holder;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack a line end. Without this case npos + 1 would wrap to 0 and the
        // loop would read the same line forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Splits at the first equals sign, so a value may contain more: "configuration=a=b" gives
        // "a=b".
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        // Unknown keys are skipped, and a repeated key keeps its last value.
        if (std::string* value = field(holder, line.substr(0, eq)))
            *value = std::string(line.substr(eq + 1));
    }
    return holder;
}

void set_lock_program(std::string_view program)
{
    Registry& r = registry();
    const std::lock_guard guard(r.mutex);
    // Affects locks taken from now on; the text of one already held is not rewritten.
    r.program = std::string(program);
}

HoldAttempt hold_configuration(const Configuration& configuration)
{
    LockHolder holder;
    holder.configuration = configuration.name;
    return hold(configuration.lock_file(), std::move(holder));
}

std::string device_lock_file(const std::string& dir_locks, std::uint32_t address)
{
    return join_path(dir_locks, "device-" + Ipv4Address(address).text() + ".lock");
}

HoldAttempt hold_device(const std::string& dir_locks, std::uint32_t address,
                        const Configuration& configuration)
{
    LockHolder holder;
    holder.configuration = configuration.name;
    holder.device = Ipv4Address(address).text();
    return hold(device_lock_file(dir_locks, address), std::move(holder));
}

} // namespace trellan
