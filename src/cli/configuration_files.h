// Configurations written as the dialogs write them: the new-configuration
// dialog's folders, then the settings dialog's ParGen.xml.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "comm/pargen_file.h"
#include "common/result.h"
#include "context/app_context.h"
#include "context/configuration.h"
#include "projects/project_folders.h"

namespace trellan {

// The refusal as one line: the dialog's message, and the system's reason
// after it when there is one.
std::string refusal_text(const AppContext& ctx, const ProjectRefusal& refusal);

// Creates the configuration `name` (create_new_project's rules and
// refusals) and writes its ParGen.xml with `values` (write_pargen_file).
// With `taken_keys` (taken_folder_keys), PROJECTS is not listed again for
// each name. When the file cannot be written the folders just made are removed again,
// so a refusal leaves nothing behind. Nothing, or the text of the refusal.
std::optional<std::string> create_configuration(const AppContext& ctx, const std::string& name,
                                                const ParGenValues& values,
                                                std::set<std::string>* taken_keys = nullptr);

// Replaces an existing configuration's ParGen.xml with `values`, as OK in
// the settings dialog does: a file that cannot be read is first kept beside
// it (keep_unreadable_pargen).
Status replace_settings(const Configuration& configuration, const ParGenValues& values);

} // namespace trellan
