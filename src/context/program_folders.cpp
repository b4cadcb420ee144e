// Start-up placement of the program's folders.
#include "context/program_folders.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "common/atomic_file.h"
#include "common/paths.h"

namespace trellan {

void set_program_folders(AppContext& ctx, const std::string& dir_app)
{
    place_program_folders(ctx, dir_app);
    create_program_folders(ctx);
}

void place_program_folders(AppContext& ctx, const std::string& dir_app)
{
    std::string dir = dir_app;
    // Keep a lone "/" so the folders still land in the root, not the working folder.
    while (dir.size() > 1 && (dir.back() == path_separator || dir.back() == '/'))
        dir.pop_back();

    ctx.Dir_App = dir;
    ctx.Dir_Master = join_path(dir, "MASTER");
    ctx.Dir_Projects = join_path(dir, "PROJECTS");
    ctx.Dir_Language = join_path(dir, "LANGUAGE");
    ctx.Proj_Name.clear();
}

void create_program_folders(const AppContext& ctx)
{
    for (const std::string* folder : {&ctx.Dir_Master, &ctx.Dir_Projects, &ctx.Dir_Language})
        if (!is_folder(path_from_utf8(*folder)))
            (void)create_folder(path_from_utf8(*folder));
}

Status check_folder_writable(const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path dir = path_from_utf8(folder);
    std::random_device random;
    // A name no one else uses; an existing file is never touched.
    fs::path probe;
    for (int attempt = 0; attempt < 8; ++attempt) {
        fs::path candidate = dir / ("Trellan-write-check-" + std::to_string(random()) + ".tmp");
        std::error_code ec;
        // Not even a dangling link, whose target the write would create.
        if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found) {
            probe = std::move(candidate);
            break;
        }
    }
    if (probe.empty())
        return Status::failure("Cannot try a write in " + folder);
    std::ofstream file(probe, std::ios::binary);
    if (!file)
        return Status::failure("Cannot create a file in " + folder);
    // A full disk takes the name but not the byte.
    const bool written = static_cast<bool>(file << 'x') && file.flush();
    file.close();
    std::error_code ec;
    const bool removed = fs::remove(probe, ec) && !ec;
    if (!written)
        return Status::failure("Cannot write a file in " + folder);
    if (!removed)
        return Status::failure("Cannot remove a file in " + folder + ": " + ec.message());
    return {};
}

} // namespace trellan
