// Start-up placement of the program's folders.
#include "context/program_folders.h"
#include "common/atomic_file.h"
#include "common/paths.h"

namespace trellan {

void set_program_folders(AppContext& ctx, const std::string& dir_app)
{
    std::string dir = dir_app;
    // Keep a lone "/" so the folders still land in the root, not the working folder.
    while (dir.size() > 1 && (dir.back() == path_separator || dir.back() == '/'))
        dir.pop_back();

    ctx.Dir_App = dir;
    ctx.Dir_Master = join_path(dir, "MASTER");
    ctx.Dir_Projects = join_path(dir, "PROJECTS");
    ctx.Dir_Language = join_path(dir, "LANGUAGE");

    for (const std::string* folder : {&ctx.Dir_Master, &ctx.Dir_Projects, &ctx.Dir_Language})
        if (!is_folder(path_from_utf8(*folder)))
            (void)create_folder(path_from_utf8(*folder));

    ctx.Proj_Name.clear();
}

} // namespace trellan
