// `trellan history --dir FOLDER --dir FOLDER ... [--device ADDRESS]`: the
// journals of several program folders (copies from several computers) as
// one timeline, as CSV: each record once, with its configuration, its
// computer and whether its journal's chain holds up to it.
#include "cli/command.h"
#include "common/atomic_file.h"
#include "common/csv.h"
#include "common/paths.h"
#include "update/history.h"

namespace trellan {
namespace {

// Merges the journals of the given folders and writes the timeline as CSV, with a JSON result for
// each record. The device and all the folders are checked before anything is merged or written, so
// a wrong argument yields no partial timeline. Journals with a problem or a broken chain are
// reported after the records, and they turn the exit status into a failure without holding back
// the output.
class HistoryCommand : public Command {
public:
    // --dir stands once for each folder; after the command's word it is the
    // command's, not the program's.
    HistoryCommand()
        : Command({.name = "history",
                   .description = Str::CliHelpHistory,
                   .options = {
                       {.name = "--dir",
                        .value = "FOLDER",
                        .help = Str::CliOptHistoryDir,
                        .required = true,
                        .repeatable = true},
                       {.name = "--device", .value = "ADDRESS", .help = Str::CliOptHistoryDevice}}})
    {
    }

    int run(CommandRun& run, const CommandArgs& args) const override
    {
        const std::vector<std::string> folders = args.all_values("--dir");
        const std::string device = args.value("--device").value_or("");
        // An empty --device is treated like an absent one, and the merge then receives an empty
        // device name.
        if (!device.empty() && !is_device_name(device)) {
            run.complain(Str::CliBadValue, {device, "--device"});
            if (!run.json_output())
                run.err << usage_text(run.ctx, &declaration()) << '\n';
            return exit_usage;
        }
        // Stops at the first folder that is missing or has no PROJECTS folder inside.
        for (const std::string& folder : folders) {
            if (!is_folder(path_from_utf8(folder))) {
                run.complain(Str::CliNoFolder, {folder});
                return exit_failed;
            }
            if (!is_folder(path_from_utf8(join_path(folder, "PROJECTS")))) {
                run.complain(Str::CliNoProjects, {folder});
                return exit_failed;
            }
        }

        const History history = merge_history(folders, device);
        std::vector<std::string> header(journal_columns.begin(), journal_columns.end());
        // These three names must stay in the order in which the loop below appends their values,
        // or cells end up under the wrong heading.
        header.insert(header.end(), {"configuration", "computer", "chain_holds"});
        run.out << csv_record(header);
        for (const HistoryEntry& entry : history.entries) {
            std::vector<std::string> fields = journal_fields(entry.record);
            fields.insert(fields.end(), {entry.configuration, entry.computer,
                                         entry.chain_holds ? "true" : "false"});
            run.out << csv_record(fields);
            // The JSON result is built from the same record, with the three added values under the
            // names the CSV header uses.
            Json result = journal_json(entry.record);
            result["configuration"] = entry.configuration;
            result["computer"] = entry.computer;
            result["chain_holds"] = entry.chain_holds;
            run.result(std::move(result));
        }
        run.out.flush();
        int status = exit_ok;
        // Goes through all the journals rather than stopping at the first bad one. Each gets at
        // most one complaint, and a problem with the journal takes precedence over the state of
        // its chain.
        for (const HistoryJournal& journal : history.journals) {
            if (!journal.problem.empty()) {
                run.complain(journal.path + ": " + journal.problem);
                status = exit_failed;
            } else if (!journal.chain.holds()) {
                // Kept in a named variable because the span below only points to it.
                const Sentence said = chain_sentence(journal.chain);
                run.complain(journal.path + ": " + sentences_text(run.ctx, std::span(&said, 1)));
                status = exit_failed;
            }
        }
        return status;
    }
};

} // namespace

std::unique_ptr<Command> make_history_command()
{
    return std::make_unique<HistoryCommand>();
}

} // namespace trellan
