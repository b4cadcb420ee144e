// The folders beside the program: where they are and making sure they exist.
#pragma once

#include <string>

#include "common/result.h"
#include "context/app_context.h"

namespace trellan {

// Fixes Dir_App (`dir_app` without a trailing separator) and the MASTER,
// PROJECTS and LANGUAGE folders beside it, creating each missing one (one
// level; a folder that cannot be made shows up later, when something is
// written into it). No configuration name is remembered yet: Proj_Name empty.
void set_program_folders(AppContext& ctx, const std::string& dir_app);

// set_program_folders without creating anything: for a program that only
// reads, a folder that is missing simply holds nothing.
void place_program_folders(AppContext& ctx, const std::string& dir_app);

// Creates each of MASTER, PROJECTS and LANGUAGE that is missing, as
// set_program_folders does.
void create_program_folders(const AppContext& ctx);

// Whether the program can write into `folder`, found out by creating a file
// of its own there and removing it again: permission bits tell nothing about
// a read-only mount, a share or the rights of an administrator. On failure the
// reason is returned.
Status check_folder_writable(const std::string& folder);

} // namespace trellan
