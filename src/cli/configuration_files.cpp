// Configurations written as the dialogs write them; see configuration_files.h.
#include "cli/configuration_files.h"

#include <filesystem>

#include "common/paths.h"
#include "i18n/lock_messages.h"
#include "update/update_run.h"

namespace trellan {
namespace {

// These words become the "action" value of plan_json, so changing one changes the JSON that
// scripts read.
const char* action_word(PlannedWrite::Action action)
{
    switch (action) {
    case PlannedWrite::Action::created:
        return "created";
    case PlannedWrite::Action::replaced:
        return "replaced";
    case PlannedWrite::Action::unchanged:
        return "unchanged";
    }
    return "";
}

} // namespace

std::string refusal_text(const AppContext& ctx, const ProjectRefusal& refusal)
{
    std::string text = str(ctx, refusal.message);
    if (!refusal.reason.empty())
        text += " " + refusal.reason;
    return text;
}

// An empty refusal is the sign that the hold was taken; callers test that and nothing else. The
// returned WriteHold has to stay in scope for as long as the files are being written.
WriteHold hold_for_writing(const AppContext& ctx, const Configuration& configuration)
{
    const HoldAttempt attempt = hold_configuration(configuration);
    if (attempt.kind == LockAttempt::Kind::taken)
        return WriteHold{attempt.hold, {}};
    const Sentence refusal = hold_refusal(ctx, attempt, configuration);
    return WriteHold{{}, sentences_text(ctx, std::span(&refusal, 1))};
}

std::optional<std::string> create_configuration(const AppContext& ctx, const std::string& name,
                                                const ParGenValues& values)
{
    // The dialog opens what it creates; here the caller's state stays.
    AppContext created = ctx;
    // Returning here skips the cleanup further down, so a refused name never leads to removing a
    // folder that this call did not create.
    if (const std::optional<ProjectRefusal> refused = create_new_project(created, name))
        return refusal_text(ctx, *refused);
    const Configuration configuration = configuration_at(created.Proj_Dir, name);
    // Declared outside the block because the cleanup needs it after the hold itself has ended.
    bool locked = false;
    Status written = Status::failure({});
    {
        const WriteHold hold = hold_for_writing(ctx, configuration);
        locked = hold.refusal.empty();
        written = locked ? write_pargen_file(configuration.pargen(), values)
                         : Status::failure(hold.refusal);
    }
    if (written.ok())
        return std::nullopt;
    // Nothing of it stays: its bin folder, its lock file (released above, so
    // that every system lets it go) and the folder.
    std::error_code ec;
    // Each remove takes a file or an empty directory, never a tree, so the contents go before the
    // folder, and a folder that still holds something stays. Errors land in ec and are ignored:
    // the caller gets the reason the write failed.
    const std::filesystem::path folder = path_from_utf8(configuration.folder);
    std::filesystem::remove(folder / std::string(bin_folder_name), ec);
    // Without the hold, the lock file may belong to another holder, so it is left alone.
    if (locked)
        std::filesystem::remove(path_from_utf8(configuration.lock_file()), ec);
    std::filesystem::remove(folder, ec);
    return written.message();
}

// Expects the caller to hold the configuration, as carry_out does. A settings file that cannot be
// read is kept first, and if that fails nothing is written over it.
Status replace_settings(const Configuration& configuration, const ParGenValues& values)
{
    if (!read_pargen_file(configuration.pargen()).ok()) {
        const auto kept = keep_unreadable_pargen(configuration.pargen());
        if (!kept.ok())
            return kept.status();
    }
    return write_pargen_file(configuration.pargen(), values);
}

// Only reads, and takes no hold. An existing configuration gives the plan its own spelling: asked
// for "site" where the folder is "Site", the plan says "Site".
PlannedWrite plan_write(const std::string& name, const std::optional<Configuration>& existing,
                        const ParGenValues& values)
{
    PlannedWrite plan;
    plan.name = existing ? existing->name : name;
    plan.existing = existing;
    plan.after = values;
    if (!existing)
        return plan;
    const auto read = read_pargen_file(existing->pargen());
    if (read.ok() && *read)
        plan.before = pargen_values_from(**read);
    // Compared as JSON, so files that differ only in their bytes count as unchanged. With no
    // readable earlier values, before is empty and the action is replaced.
    plan.action = plan.before && values_json(*plan.before) == values_json(values)
                      ? PlannedWrite::Action::unchanged
                      : PlannedWrite::Action::replaced;
    return plan;
}

// Nothing returned means success; otherwise the text is the refusal or error. A replaced plan must
// have existing set, which plan_write ensures.
std::optional<std::string> carry_out(const AppContext& ctx, const PlannedWrite& plan)
{
    switch (plan.action) {
    case PlannedWrite::Action::created:
        return create_configuration(ctx, plan.name, plan.after);
    case PlannedWrite::Action::replaced: {
        // Lives to the end of this case's braces, so it covers the whole of replace_settings.
        const WriteHold hold = hold_for_writing(ctx, *plan.existing);
        if (!hold.refusal.empty())
            return hold.refusal;
        if (const Status written = replace_settings(*plan.existing, plan.after); !written.ok())
            return written.message();
        return std::nullopt;
    }
    case PlannedWrite::Action::unchanged:
        return std::nullopt;
    }
    return std::nullopt;
}

Json plan_json(const PlannedWrite& plan)
{
    return Json{{"name", plan.name},
                {"action", action_word(plan.action)},
                {"changed", plan.changed()},
                {"before", plan.before ? values_json(*plan.before) : Json(nullptr)},
                {"after", values_json(plan.after)}};
}

// Only a dry run of a replacement whose earlier values could be read lists the differences; every
// other plan gives a single line.
std::string plan_text(const AppContext& ctx, const PlannedWrite& plan, bool dry_run)
{
    switch (plan.action) {
    case PlannedWrite::Action::created:
        return str(ctx, dry_run ? Str::CliWouldCreate : Str::CliCreated, {plan.name}) + "\n";
    case PlannedWrite::Action::unchanged:
        return str(ctx, Str::CliUnchanged, {plan.name}) + "\n";
    case PlannedWrite::Action::replaced:
        break;
    }
    std::string text = str(ctx, dry_run ? Str::CliWouldReplace : Str::CliReplaced, {plan.name});
    text += '\n';
    if (!dry_run || !plan.before)
        return text;
    // Each value that changes, under its column's name in a sheet.
    const Json before = values_json(*plan.before);
    const Json after = values_json(plan.after);
    const auto shown = [&](const Json& value) {
        const std::string shown_text = value.get<std::string>();
        return shown_text.empty() ? str(ctx, Str::CliNoGateway) : shown_text;
    };
    for (const auto& [key, value] : after.items())
        if (before[key] != value)
            text += "  " + key + ": " + shown(before[key]) + " -> " + shown(value) + "\n";
    return text;
}

} // namespace trellan
