// Configurations: named folders under PROJECTS. Creating, listing, finding
// and opening them, and the file paths of the open one. The dialogs that
// drive these show the outcomes; nothing here talks to the user.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/app_context.h"
#include "context/configuration.h"
#include "i18n/str.h"

namespace trellan {

// Whether `name` can only ever name a folder directly inside its parent: not
// empty, no "/" or "\" (nor a NUL, which would cut the name short), and not
// "." or "..". Anything else could create or open a folder outside PROJECTS.
// It must also be a folder name that every system holds and lists (no
// reserved characters or device names, no full stop at the start, no blank or
// full stop at the end; see platform/folder_names.h).
bool is_plain_folder_name(std::string_view name);

// Why a new configuration was not created: the message to show and, when the
// system refused to make the folder, its reason, shown on a line of its own.
struct ProjectRefusal {
    Str message;
    std::string reason;

    bool operator==(Str other) const { return message == other; }
};

// Creates PROJECTS/`name` and its bin folder and makes it the open
// configuration (Proj_Name, Proj_Dir, File_ParGen). `name` is taken exactly as
// typed. On any failure the context is left as it was, and the result is the
// message to show: NameEmpty when nothing was typed, NameExists when a folder
// of that name is already in PROJECTS, NameNotValid when the name is not plain
// (is_plain_folder_name), when the updater's path to its image would be too
// long for the system, or when the folder cannot be made. The reason is the
// system's when the folder cannot be made, the text of ProjectsNotAFolder
// when PROJECTS is a link, and empty otherwise.
std::optional<ProjectRefusal> create_new_project(AppContext& ctx, const std::string& name);

// The refusals of create_new_project that come before the folder is made:
// whether `name` may become a new configuration now. Nothing is created.
std::optional<ProjectRefusal> check_new_project_name(const AppContext& ctx,
                                                     const std::string& name);

// Whether `dir_projects` is a real folder, not a link: configurations are
// listed, opened and created only in one.
bool is_real_projects_folder(const std::string& dir_projects);

// Whether something else stands where the PROJECTS folder belongs: a link
// (perhaps to the root of the disk) or a file. A missing PROJECTS is not
// that; it just holds no configuration.
bool projects_folder_replaced(const std::string& dir_projects);

// File_ParGen := Proj_Dir + separator + "ParGen.xml" (a bare name behind a
// separator while no configuration is open; it is not used then).
void Set_Files(AppContext& ctx);

// The configurations in `dir_projects`: its sub-folders whose names are plain
// (is_plain_folder_name), so that every one listed opens, without hidden ones
// (names beginning with "."), links (a link may lead anywhere) and names that
// the settings file cannot carry back (bytes that are not UTF-8). Sorted by
// name without regard to case, so the order does not depend on the file
// system. A PROJECTS that is a link, or a folder that cannot be listed, gives
// an empty list.
std::vector<std::string> Load_Existing_Configuration(const std::string& dir_projects);

// Index of the entry of `sl` that equals `snc` exactly; failing that, of the
// first entry equal to it when the letters a to z are compared without regard
// to case (every other character exactly); -1 when there is neither.
int Search_Open_Conf(const std::vector<std::string>& sl, std::string_view snc);

// The open configuration's name as its folder path shows it: Proj_Dir without
// the leading Dir_Projects and separator; empty when none is open.
std::string current_project_name(const AppContext& ctx);

// The entry the open dialog selects when shown: the open configuration if it
// is listed, else the first entry, else -1 for an empty list.
int preselect_index(const std::vector<std::string>& sl, const AppContext& ctx);

// Makes `name_conf`, chosen in the open dialog, the open configuration. An
// empty name, or one that is not plain, leaves no configuration open. The
// folder's existence is not checked again.
void Open_Project(AppContext& ctx, const std::string& name_conf);

// Reopens the configuration named in the settings at start: when Proj_Name is
// a plain name of a real folder (no link) in a real PROJECTS, Proj_Dir is set
// and the result is true. Otherwise Proj_Dir is empty and Proj_Name stays, so that it
// is written back and reopens once the folder is there again.
bool reopen_last_project(AppContext& ctx);

} // namespace trellan
