// Configuration folders under PROJECTS.
#include "projects/project_folders.h"
#include "context/configuration.h"

#include <algorithm>
#include <filesystem>

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "i18n/str.h"
#include "platform/folder_names.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;

// Whether `name` inside `projects` is a configuration: a real folder, no
// link. A link could lead anywhere, and the saves refuse to write through one.
bool is_configuration_folder(const fs::path& projects, const std::string& name)
{
    return is_real_folder(projects / path_from_utf8(name));
}

// Whether a name found in PROJECTS comes back as the same folder from its
// UTF-8 text, as the settings file and the dialogs carry it: not so for bytes
// that are not UTF-8 on Linux, or a lone surrogate on Windows.
bool survives_as_text(const fs::path& entry)
{
    const std::string name = utf8_from_path(entry);
    return is_valid_utf8(name) && path_from_utf8(name) == entry;
}

} // namespace

bool is_plain_folder_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           system_accepts_folder_name(name);
}

std::optional<ProjectRefusal> check_new_project_name(const AppContext& ctx, const std::string& name)
{
    if (name.empty())
        return ProjectRefusal{Str::NameEmpty, {}};
    // Checked before the file system is asked anything: "." and ".." always
    // exist, and "a/b" could exist somewhere else entirely.
    // No double quote either: a configuration's path travels to the updater
    // between double quotes.
    if (!is_plain_folder_name(name))
        return ProjectRefusal{Str::NameNotValid, {}};

    const fs::path projects = path_from_utf8(ctx.Dir_Projects);
    // A PROJECTS that is a link would put the configuration wherever it leads.
    if (is_link(projects))
        return ProjectRefusal{Str::NameNotValid, str(ctx, Str::ProjectsNotAFolder)};
    const fs::path folder = projects / path_from_utf8(name);
    // Only a folder (or a link to one) means the name is taken; a plain file
    // or a broken link of that name makes the creation below fail instead.
    if (is_folder(folder))
        return ProjectRefusal{Str::NameExists, {}};
    // The updater is handed the image's path and opens it by its plain
    // name; on Windows such a path has a limit.
    const std::string project_dir = join_path(ctx.Dir_Projects, name);
    if (!system_accepts_file_path(configuration_at(project_dir).image()))
        return ProjectRefusal{Str::NameNotValid, {}};
    return std::nullopt;
}

std::optional<ProjectRefusal> create_new_project(AppContext& ctx, const std::string& name)
{
    if (std::optional<ProjectRefusal> refused = check_new_project_name(ctx, name))
        return refused;
    const fs::path projects = path_from_utf8(ctx.Dir_Projects);
    const fs::path folder = projects / path_from_utf8(name);
    const std::string project_dir = join_path(ctx.Dir_Projects, name);
    // Both are made inside the folder opened for them, never through a link
    // swapped in after the checks above.
    if (const Status made = create_folder_inside(projects, path_from_utf8(name)); !made)
        return ProjectRefusal{Str::NameNotValid, made.message()};

    // The image is written into bin later; if it cannot be made now, that
    // write fails and says so.
    (void)create_folder_inside(folder, path_from_utf8(std::string(bin_folder_name)));

    ctx.Proj_Name = name;
    ctx.Proj_Dir = project_dir;
    Set_Files(ctx);
    return std::nullopt;
}

bool is_real_projects_folder(const std::string& dir_projects)
{
    return is_real_folder(path_from_utf8(dir_projects));
}

bool projects_folder_replaced(const std::string& dir_projects)
{
    const fs::path projects = path_from_utf8(dir_projects);
    return is_link(projects) || trellan::is_regular_file(projects);
}

void Set_Files(AppContext& ctx)
{
    ctx.File_ParGen = ctx.Proj_Dir + path_separator + std::string(par_gen_file_name);
}

std::vector<std::string> Load_Existing_Configuration(const std::string& dir_projects)
{
    std::vector<std::string> names;
    const fs::path projects = path_from_utf8(dir_projects);
    if (!is_real_folder(projects))
        return names;
    for (const FolderEntry& entry : list_folder(projects)) {
        if (!survives_as_text(entry.name) || entry.link || !entry.folder)
            continue;
        const std::string name = utf8_from_path(entry.name);
        // Only what Open_Project opens: a folder made by hand under a name
        // the program would refuse is left out, not listed and then ignored.
        if (is_plain_folder_name(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return less_ignore_case(a, b); });
    return names;
}

int Search_Open_Conf(const std::vector<std::string>& sl, std::string_view snc)
{
    // The exact name first: with "Plant A" and "plant a" both listed, the
    // open one must not lose to the other spelling.
    for (std::size_t i = 0; i < sl.size(); ++i)
        if (sl[i] == snc)
            return static_cast<int>(i);
    for (std::size_t i = 0; i < sl.size(); ++i)
        if (equals_ignore_ascii_case(sl[i], snc))
            return static_cast<int>(i);
    return -1;
}

std::string current_project_name(const AppContext& ctx)
{
    const std::string prefix = ctx.Dir_Projects + path_separator;
    if (ctx.Proj_Dir.size() <= prefix.size() || ctx.Proj_Dir.compare(0, prefix.size(), prefix) != 0)
        return {};
    return ctx.Proj_Dir.substr(prefix.size());
}

int preselect_index(const std::vector<std::string>& sl, const AppContext& ctx)
{
    const int found = Search_Open_Conf(sl, current_project_name(ctx));
    if (found != -1)
        return found;
    return sl.empty() ? -1 : 0;
}

void Open_Project(AppContext& ctx, const std::string& name_conf)
{
    ctx.Proj_Name = name_conf;
    ctx.Proj_Dir =
        is_plain_folder_name(name_conf) ? join_path(ctx.Dir_Projects, name_conf) : std::string();
    Set_Files(ctx);
}

bool reopen_last_project(AppContext& ctx)
{
    if (is_plain_folder_name(ctx.Proj_Name) && is_real_projects_folder(ctx.Dir_Projects) &&
        is_configuration_folder(path_from_utf8(ctx.Dir_Projects), ctx.Proj_Name)) {
        ctx.Proj_Dir = join_path(ctx.Dir_Projects, ctx.Proj_Name);
        return true;
    }
    ctx.Proj_Dir.clear();
    return false;
}

} // namespace trellan
