// `trellan import SHEET.csv [--replace] [--dry-run]`: one configuration per
// row. Every row is checked first; a refused row changes nothing and is
// reported with its line, the others are created (or, with --replace, an
// existing one gets the row's settings when they differ from its own).
#include <algorithm>
#include <map>
#include <set>

#include "cli/command.h"
#include "cli/configuration_files.h"
#include "cli/fleet_sheet.h"
#include "common/atomic_file.h"
#include "common/paths.h"
#include "projects/project_folders.h"

namespace trellan {
namespace {

// Sheets are written by hand or by a spreadsheet program; anything this large
// is not one.
constexpr std::size_t max_sheet_size = 64 * 1024 * 1024;

// The configurations there are, found by a row's name as every command
// finds them: the exact name first, else the one the case rule makes it.
class ExistingNames {
public:
    explicit ExistingNames(const AppContext& ctx) : ctx_(ctx)
    {
        if (!is_real_projects_folder(ctx.Dir_Projects))
            return;
        for (std::string& name : Load_Existing_Configuration(ctx.Dir_Projects)) {
            folded_.emplace(name, name);
            exact_.insert(std::move(name));
        }
    }

    std::optional<Configuration> find(const std::string& name) const
    {
        if (exact_.contains(name))
            return configuration_in(ctx_.Dir_Projects, name);
        const auto found = folded_.find(name);
        if (found == folded_.end())
            return std::nullopt;
        return configuration_in(ctx_.Dir_Projects, found->second);
    }

private:
    const AppContext& ctx_;
    std::set<std::string, std::less<>> exact_;
    std::map<std::string, std::string, ConfigurationNameOrder> folded_;
};

struct RowOutcome {
    int line = 0;
    std::string name;
    std::optional<PlannedWrite> plan;
    // Why the row is refused; empty when it is not.
    std::string refusal;
};

class ImportCommand : public Command {
public:
    ImportCommand()
        : Command({.name = "import",
                   .description = Str::CliHelpImport,
                   .operands = {{.placeholder = "SHEET.csv"}},
                   .options = {{.name = "--replace", .help = Str::CliOptReplace},
                               {.name = "--dry-run", .help = Str::CliOptDryRun}}})
    {
    }

    int run(CommandRun& run, const CommandArgs& args) const override
    {
        const std::string& sheet_path = args.operands[0];
        const bool replace = args.has("--replace");
        const bool dry_run = args.has("--dry-run");
        const AppContext& ctx = run.ctx;

        const Result<std::string> bytes = read_file(path_from_utf8(sheet_path), max_sheet_size);
        if (!bytes) {
            run.complain(Str::CliSheetUnreadable, {sheet_path, bytes.message()});
            return exit_failed;
        }
        const SheetReading sheet = read_sheet(*bytes);
        if (sheet.no_name_column) {
            run.complain(Str::CliSheetNoName);
            return exit_failed;
        }

        // Every row is checked before anything is written.
        std::vector<RowOutcome> rows;
        const ExistingNames existing(ctx);
        std::map<std::string, int, ConfigurationNameOrder> first_line;
        for (const SheetRow& row : sheet.rows) {
            RowOutcome& outcome = rows.emplace_back(RowOutcome{row.line, row.name, {}, {}});
            const auto [earlier, fresh] = first_line.emplace(row.name, row.line);
            if (!fresh && !row.name.empty()) {
                outcome.refusal =
                    str(ctx, Str::CliSheetDuplicate, {row.name, std::to_string(earlier->second)});
                continue;
            }
            const std::optional<Configuration> configuration = existing.find(row.name);
            if (configuration && !replace) {
                outcome.refusal = str(ctx, Str::CliNameTaken, {configuration->name});
                continue;
            }
            if (!configuration) {
                if (const std::optional<ProjectRefusal> name_refused =
                        check_new_project_name(ctx, row.name)) {
                    outcome.refusal = refusal_text(ctx, *name_refused);
                    continue;
                }
            }
            const EntriesReading reading = values_from_entries(row.entries);
            if (!reading.values) {
                outcome.refusal = sentences_text(ctx, std::span(&reading.refusal, 1));
                continue;
            }
            outcome.plan = plan_write(row.name, configuration, *reading.values);
        }

        if (!dry_run) {
            run.make_program_folders();
            for (RowOutcome& row : rows) {
                if (!row.plan)
                    continue;
                if (const std::optional<std::string> failed = carry_out(ctx, *row.plan)) {
                    row.refusal = *failed;
                    row.plan.reset();
                }
            }
        }

        // What became of each row, in the sheet's order; the torn end last.
        int created = 0;
        int replaced = 0;
        int unchanged = 0;
        int refused = 0;
        std::string planned;
        for (const RowOutcome& row : rows) {
            if (!row.plan) {
                ++refused;
                run.complain_about(row.name, row.refusal, row.line);
                run.result(Json{{"line", row.line},
                                {"name", row.name},
                                {"action", "refused"},
                                {"changed", false},
                                {"before", nullptr},
                                {"after", nullptr}});
                continue;
            }
            Json result{{"line", row.line}};
            result.update(plan_json(*row.plan));
            run.result(std::move(result));
            planned += plan_text(ctx, *row.plan, dry_run);
            switch (row.plan->action) {
            case PlannedWrite::Action::created:
                ++created;
                break;
            case PlannedWrite::Action::replaced:
                ++replaced;
                break;
            case PlannedWrite::Action::unchanged:
                ++unchanged;
                break;
            }
        }
        if (sheet.torn_line) {
            ++refused;
            run.complain_about({}, str(ctx, Str::CliSheetTorn), *sheet.torn_line);
        }

        // The summary goes with the messages when a row was refused:
        // standard output holds results only when all went well.
        std::ostream& summary = refused == 0 || run.json_output() ? run.out : run.err;
        if (dry_run) {
            summary << planned;
        } else {
            summary << str(ctx, Str::CliImportDone,
                           {std::to_string(created), std::to_string(replaced),
                            std::to_string(refused)})
                    << '\n';
            if (unchanged > 0)
                summary << str(ctx, Str::CliImportUnchanged, {std::to_string(unchanged)}) << '\n';
        }
        return refused == 0 ? exit_ok : exit_failed;
    }
};

} // namespace

std::unique_ptr<Command> make_import_command()
{
    return std::make_unique<ImportCommand>();
}

} // namespace trellan
