// Configurations written as the dialogs write them: the new-configuration
// dialog's folders, then the settings dialog's ParGen.xml; and what such a
// write would change, worked out before anything is written.
#pragma once

#include <optional>
#include <string>

#include "cli/command.h"
#include "comm/pargen_file.h"
#include "common/result.h"
#include "context/app_context.h"
#include "context/configuration.h"
#include "context/configuration_lock.h"
#include "projects/project_folders.h"

namespace trellan {

// The refusal as one line: the dialog's message, and the system's reason
// after it when there is one.
std::string refusal_text(const AppContext& ctx, const ProjectRefusal& refusal);

// A writer's hold on a configuration's lock (hold_configuration), or the
// text of the refusal when another program holds it or it cannot be taken.
struct WriteHold {
    Hold hold;
    std::string refusal;
};
WriteHold hold_for_writing(const AppContext& ctx, const Configuration& configuration);

// Creates the configuration `name` (create_new_project's rules and
// refusals), takes its lock and writes its ParGen.xml with `values`
// (write_pargen_file). When the file cannot be written the folders just
// made are removed again, so a refusal leaves nothing behind. Nothing, or
// the text of the refusal.
std::optional<std::string> create_configuration(const AppContext& ctx, const std::string& name,
                                                const ParGenValues& values);

// Replaces an existing configuration's ParGen.xml with `values`, as OK in
// the settings dialog does: a file that cannot be read is first kept beside
// it (keep_unreadable_pargen). The caller holds the configuration's lock.
Status replace_settings(const Configuration& configuration, const ParGenValues& values);

// What giving a configuration these values does: create it, replace its
// settings, or nothing because its values are these already. Values are
// compared as values_json gives them, not as bytes: the file also carries
// the program's version, and "010" is the octet 10.
struct PlannedWrite {
    enum class Action { created, replaced, unchanged };
    // The name given, or the existing configuration's own spelling.
    std::string name;
    // The configuration it replaces; nothing for a new one.
    std::optional<Configuration> existing;
    // Its values now; nothing for a new one, or one whose ParGen.xml is
    // missing or cannot be read.
    std::optional<ParGenValues> before;
    ParGenValues after;
    Action action = Action::created;

    bool changed() const { return action != Action::unchanged; }
};
PlannedWrite plan_write(const std::string& name, const std::optional<Configuration>& existing,
                        const ParGenValues& values);

// Carries the plan out, holding the configuration's lock while it writes;
// nothing, or the text of the refusal (another program holding the lock
// among them).
std::optional<std::string> carry_out(const AppContext& ctx, const PlannedWrite& plan);

// The plan as the --json result of new and import: name, action, changed,
// before and after.
Json plan_json(const PlannedWrite& plan);

// The plan said for people: the configuration created, changed or
// unchanged; after --dry-run, what would be done and, for a change, each
// value before and after.
std::string plan_text(const AppContext& ctx, const PlannedWrite& plan, bool dry_run);

} // namespace trellan
