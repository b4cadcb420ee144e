// The settings file Trellan.xml beside the program: the five values that
// persist between runs (last configuration, last device address, language
// and the two internet switches).
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "context/app_context.h"

namespace trellan {

inline constexpr std::string_view settings_file_name = "Trellan.xml";

// Dir_App + separator + "Trellan.xml".
std::string settings_path(const AppContext& ctx);

// Reads the settings file into Proj_Name, Last_IP, Lang_Name, En_Internet and
// En_Update. Each value missing or unreadable on its own takes its default; a
// file that is missing, unreadable or not well-formed gives every default and
// closes any configuration (Proj_Dir empty). Never fails.
void Load_Setting(AppContext& ctx);

// The bytes Save_Setting writes: UTF-8, no declaration, no indentation.
std::string settings_document(const AppContext& ctx);

// Replaces the settings file with the five current values. On failure the old
// file is left as it was and the reason is returned.
Status Save_Setting(const AppContext& ctx);

} // namespace trellan
