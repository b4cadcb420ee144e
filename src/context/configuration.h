// One configuration as a value: its name and its folder, and every path
// inside that folder. Nothing else in the program spells the folder's
// layout: the windows, the console program, the image, the journal, the
// report and the updater's log all take their paths from here.
#pragma once

#include <string>
#include <string_view>

namespace trellan {

// Names inside a configuration's folder that the program's own steps spell
// as names (the settings file's path is built from it while none is open).
inline constexpr std::string_view par_gen_file_name = "ParGen.xml";
inline constexpr std::string_view bin_folder_name = "bin";

struct AppContext;

struct Configuration {
    std::string name;
    // PROJECTS/<name>.
    std::string folder;

    // The settings file.
    std::string pargen() const;
    // The folder the image is written to, and the image.
    std::string bin_folder() const;
    std::string image() const;
    // The record of its updates, the handover report and the updater's
    // output of the last update.
    std::string journal() const;
    std::string report() const;
    std::string updater_log() const;
    // The lock every writer of the configuration holds while it writes.
    std::string lock_file() const;

    bool operator==(const Configuration&) const = default;
};

// The configuration `name` in `dir_projects`; nothing is read or checked.
Configuration configuration_in(const std::string& dir_projects, const std::string& name);

// The configuration whose folder is `folder`, named `name` (for messages).
Configuration configuration_at(const std::string& folder, const std::string& name = {});

// The configuration open in `ctx` (empty fields while none is): the one
// bridge from the context's names to this value.
Configuration open_configuration(const AppContext& ctx);

} // namespace trellan
