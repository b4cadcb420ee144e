// The configuration value; see configuration.h.
#include "context/configuration.h"

#include "context/app_context.h"

namespace trellan {

Configuration configuration_in(const std::string& dir_projects, const std::string& name)
{
    Configuration c;
    c.name = name;
    c.folder = join_path(dir_projects, name);
    c.pargen = join_path(c.folder, "ParGen.xml");
    c.image = join_path(join_path(c.folder, "bin"), "bank.bin");
    return c;
}

Configuration open_configuration(const AppContext& ctx)
{
    if (!ctx.project_open())
        return {};
    Configuration c;
    c.name = ctx.Proj_Name;
    c.folder = ctx.Proj_Dir;
    c.pargen = ctx.File_ParGen;
    c.image = join_path(join_path(ctx.Proj_Dir, "bin"), "bank.bin");
    return c;
}

} // namespace trellan
