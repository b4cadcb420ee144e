// One configuration as a value: its name and the paths of its folder, its
// settings file and its image. The windows and the console program both
// open configurations as these.
#pragma once

#include <string>

namespace trellan {

struct AppContext;

struct Configuration {
    std::string name;
    // PROJECTS/<name>.
    std::string folder;
    // <folder>/ParGen.xml.
    std::string pargen;
    // <folder>/bin/bank.bin.
    std::string image;

    bool operator==(const Configuration&) const = default;
};

// The configuration `name` in `dir_projects`; nothing is read or checked.
Configuration configuration_in(const std::string& dir_projects, const std::string& name);

// The configuration open in `ctx` (empty fields while none is).
Configuration open_configuration(const AppContext& ctx);

} // namespace trellan
