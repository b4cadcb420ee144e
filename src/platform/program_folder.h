// Where the running program's executable lies.
#pragma once

#include <string>

#include "common/result.h"

namespace trellan {

// The folder of the running executable, without a trailing separator, from
// the system's record of the executable itself (never from the working folder
// or the command line): /proc/self/exe's target as bytes on Linux,
// GetModuleFileNameW on Windows, as UTF-8. Fails with the reason when the
// system cannot say.
Result<std::string> program_folder();

} // namespace trellan
