// The program's state at start, before any window: its folders, its
// settings, its language and the configuration that was open last. The
// window program and the console program start from the same state.
#pragma once

#include <string>

#include "context/app_context.h"

namespace trellan {

// What start_program_state does about a folder beside the program that is
// missing: the windows create them; a program that only reads leaves them.
enum class MissingFolders { create, leave };

// Empties the string table, fixes the folders beside `dir_app` (creating the
// missing ones unless told to leave them), reads the settings file, loads the
// chosen language, reopens the last configuration when its folder is still
// there, and sets the paths of its files. Nothing is shown and nothing is
// written but the folders. Returns whether the last configuration was
// reopened.
bool start_program_state(AppContext& ctx, const std::string& dir_app,
                         MissingFolders missing = MissingFolders::create);

} // namespace trellan
