// The application context: the process-wide values that every window reads
// and the main window mostly writes. One instance lives for the whole run; it
// is created before any window. Paths hold no trailing separator.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/paths.h"

namespace trellan {

// Values the context falls back to when the settings file has none.
inline constexpr std::string_view default_last_ip = "192.168.2.205";
inline constexpr std::string_view default_lang_name = "English";
// How long the device is waited for after an update, in seconds: a device
// restarts within a minute. Settings outside the range take the default.
inline constexpr std::uint32_t default_verify_seconds = 60;
inline constexpr std::uint32_t max_verify_seconds = 3600;

struct AppContext {
    // Folders beside the program.
    std::string Dir_App;
    std::string Dir_Master;
    std::string Dir_Projects;
    std::string Dir_Language;

    // The open configuration: open exactly when Proj_Dir is not empty.
    std::string Proj_Name;
    std::string Proj_Dir;
    std::string File_ParGen;

    // Persisted in the settings file.
    std::string Last_IP{default_last_ip};
    std::string Lang_Name{default_lang_name};
    bool En_Internet = false;
    bool En_Update = false;
    // Written to the settings file only when it is not the default.
    std::uint32_t Verify_Seconds = default_verify_seconds;

    // The string table, filled by the language loader; read an entry with
    // str() from i18n/str.h.
    std::vector<std::string> Lang_Strings;
    int Lang_Count() const { return static_cast<int>(Lang_Strings.size()); }

    bool project_open() const { return !Proj_Dir.empty(); }
};

} // namespace trellan
