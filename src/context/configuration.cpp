// The configuration value and its folder's layout; see configuration.h.
#include "context/configuration.h"

#include "common/paths.h"
#include "context/app_context.h"

namespace trellan {

// Forms every path by joining a fixed name to the configuration's folder, without checking that
// anything exists there. The free functions supply that folder from a projects directory, from the
// caller or from the open project in the context.
std::string Configuration::pargen() const
{
    return join_path(folder, std::string(par_gen_file_name));
}

std::string Configuration::bin_folder() const
{
    return join_path(folder, std::string(bin_folder_name));
}

std::string Configuration::image() const
{
    return join_path(bin_folder(), "bank.bin");
}

std::string Configuration::journal() const
{
    return join_path(folder, "journal.csv");
}

std::string Configuration::report() const
{
    return join_path(folder, "report.html");
}

std::string Configuration::updater_log() const
{
    return join_path(folder, "updater.log");
}

std::string Configuration::lock_file() const
{
    return join_path(folder, "configuration.lock");
}

Configuration configuration_in(const std::string& dir_projects, const std::string& name)
{
    return Configuration{name, join_path(dir_projects, name)};
}

Configuration configuration_at(const std::string& folder, const std::string& name)
{
    // The folder is taken as given, so its last part need not equal the name.
    return Configuration{name, folder};
}

Configuration open_configuration(const AppContext& ctx)
{
    // With no project open the result equals a default Configuration, and its path methods have no
    // folder to build on.
    if (!ctx.project_open())
        return {};
    return Configuration{ctx.Proj_Name, ctx.Proj_Dir};
}

} // namespace trellan
