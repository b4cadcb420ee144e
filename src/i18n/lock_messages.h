// What a lock held elsewhere, or one that cannot be taken, tells the
// technician: which program holds it, on which computer and since when, or
// what stands where the lock file belongs.
#pragma once

#include <string>

#include "context/app_context.h"
#include "context/configuration_lock.h"
#include "i18n/str.h"

namespace trellan {

// The holder's program in words ("the window program").
std::string holder_word(const AppContext& ctx, const std::string& program);

// What stands at a lock path that is not a regular file, in words.
std::string found_word(const AppContext& ctx, LockPathKind kind);

// A configuration held by `holder` (no `device`), or the device at `device`
// being updated by it.
Sentence busy_sentence(const AppContext& ctx, const LockHolder& holder,
                       const Configuration& configuration, const std::string& device = {});

// Why `attempt` did not take its lock: busy_sentence, or the lock file and
// the system's reason (or what stands there).
Sentence hold_refusal(const AppContext& ctx, const HoldAttempt& attempt,
                      const Configuration& configuration, const std::string& device = {});

} // namespace trellan
