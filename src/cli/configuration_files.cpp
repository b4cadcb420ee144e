// Configurations written as the dialogs write them; see configuration_files.h.
#include "cli/configuration_files.h"

#include <filesystem>

#include "common/paths.h"

namespace trellan {

std::string refusal_text(const AppContext& ctx, const ProjectRefusal& refusal)
{
    std::string text = str(ctx, refusal.message);
    if (!refusal.reason.empty())
        text += " " + refusal.reason;
    return text;
}

std::optional<std::string> create_configuration(const AppContext& ctx, const std::string& name,
                                                const ParGenValues& values)
{
    // The dialog opens what it creates; here the caller's state stays.
    AppContext created = ctx;
    if (const std::optional<ProjectRefusal> refused = create_new_project(created, name))
        return refusal_text(ctx, *refused);
    const Status written = write_pargen_file(created.File_ParGen, values);
    if (written.ok())
        return std::nullopt;
    std::error_code ec;
    const std::filesystem::path folder = path_from_utf8(created.Proj_Dir);
    std::filesystem::remove(folder / std::string(bin_folder_name), ec);
    std::filesystem::remove(folder, ec);
    return written.message();
}

Status replace_settings(const Configuration& configuration, const ParGenValues& values)
{
    if (!read_pargen_file(configuration.pargen()).ok()) {
        const auto kept = keep_unreadable_pargen(configuration.pargen());
        if (!kept.ok())
            return kept.status();
    }
    return write_pargen_file(configuration.pargen(), values);
}

} // namespace trellan
