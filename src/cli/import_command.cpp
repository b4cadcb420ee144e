// `trellan import SHEET.csv [--replace]`: one configuration per row. Every
// row is checked first; a refused row changes nothing and is reported with
// its line, the others are created (or, with --replace, an existing one gets
// the row's settings).
#include <algorithm>
#include <map>
#include <set>

#include "cli/command.h"
#include "cli/configuration_files.h"
#include "cli/fleet_sheet.h"
#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "common/unicode_case.h"
#include "projects/project_folders.h"

namespace trellan {
namespace {

// Sheets are written by hand or by a spreadsheet program; anything this large
// is not one.
constexpr std::size_t max_sheet_size = 64 * 1024 * 1024;

class ImportCommand : public Command {
public:
    std::string_view name() const override { return "import"; }
    std::string_view synopsis() const override { return "SHEET.csv [--replace]"; }
    Str description() const override { return Str::CliHelpImport; }

    int run(CommandRun& run) const override
    {
        const std::optional<CommandArgs> args = parse(run, {}, {"--replace"});
        if (!args)
            return exit_usage;
        if (args->operands.size() != 1)
            return wrong_use(run);
        const std::string& sheet_path = args->operands[0];
        const bool replace = args->has("--replace");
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
        struct Accepted {
            const SheetRow* row;
            ParGenValues values;
            // The existing configuration's own spelling when the row
            // replaces its settings.
            std::optional<std::string> replaces;
        };
        std::vector<Accepted> accepted;
        std::vector<std::pair<int, std::string>> refused;
        // Names that differ only in case are one configuration.
        std::map<std::string, int> first_line;
        std::set<std::string> taken = taken_folder_keys(ctx.Dir_Projects);
        std::map<std::string, std::string> offered;
        if (replace)
            for (const std::string& name : Load_Existing_Configuration(ctx.Dir_Projects))
                offered.emplace(folder_name_key(name), name);
        for (const SheetRow& row : sheet.rows) {
            const std::string key = folder_name_key(row.name);
            const auto [earlier, fresh] = first_line.emplace(key, row.line);
            if (!fresh && !row.name.empty()) {
                refused.emplace_back(row.line, str(ctx, Str::CliSheetDuplicate,
                                                   {row.name, std::to_string(earlier->second)}));
                continue;
            }
            std::optional<std::string> replaces;
            if (const std::optional<ProjectRefusal> name_refused =
                    check_new_project_name(ctx, row.name, taken)) {
                const auto existing = offered.find(key);
                if (name_refused->message == Str::NameExists && existing != offered.end())
                    replaces = existing->second;
                if (!replaces) {
                    refused.emplace_back(row.line, refusal_text(ctx, *name_refused));
                    continue;
                }
            }
            const EntriesReading reading = values_from_entries(row.entries);
            if (!reading.values) {
                refused.emplace_back(row.line, sentences_text(ctx, std::span(&reading.refusal, 1)));
                continue;
            }
            accepted.push_back(Accepted{&row, *reading.values, replaces});
        }
        if (sheet.torn_line)
            refused.emplace_back(*sheet.torn_line, str(ctx, Str::CliSheetTorn));

        int created = 0;
        int replaced = 0;
        for (const Accepted& a : accepted) {
            if (a.replaces) {
                const Status written =
                    replace_settings(configuration_in(ctx.Dir_Projects, *a.replaces), a.values);
                if (written.ok())
                    ++replaced;
                else
                    refused.emplace_back(a.row->line, written.message());
            } else if (const std::optional<std::string> failed =
                           create_configuration(ctx, a.row->name, a.values, &taken)) {
                refused.emplace_back(a.row->line, *failed);
            } else {
                ++created;
            }
        }

        std::stable_sort(refused.begin(), refused.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [line, reason] : refused)
            run.complain(Str::CliSheetLine, {std::to_string(line), reason});
        run.out << str(ctx, Str::CliImportDone,
                       {std::to_string(created), std::to_string(replaced),
                        std::to_string(refused.size())})
                << '\n';
        return refused.empty() ? exit_ok : exit_failed;
    }
};

} // namespace

std::unique_ptr<Command> make_import_command()
{
    return std::make_unique<ImportCommand>();
}

} // namespace trellan
