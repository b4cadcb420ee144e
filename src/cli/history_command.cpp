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

class HistoryCommand : public Command {
public:
    std::string_view name() const override { return "history"; }
    std::string_view synopsis() const override
    {
        return "--dir FOLDER [--dir FOLDER ...] [--device ADDRESS]";
    }
    Str description() const override { return Str::CliHelpHistory; }
    bool owns_dir_option() const override { return true; }

    int run(CommandRun& run) const override
    {
        // --dir stands once for each folder, so the options are read here.
        std::vector<std::string> folders;
        std::string device;
        for (std::size_t i = 0; i < run.args.size(); ++i) {
            const std::string& arg = run.args[i];
            const std::size_t equals = arg.find('=');
            const std::string option = arg.substr(0, equals);
            if (option != "--dir" && option != "--device") {
                run.complain(Str::CliUnknownOption, {std::string(name()), arg});
                return exit_usage;
            }
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < run.args.size()) {
                value = run.args[++i];
            } else {
                run.complain(Str::CliMissingValue, {option});
                return exit_usage;
            }
            (option == "--dir" ? folders.emplace_back() : device) = value;
        }
        if (folders.empty())
            return wrong_use(run);
        if (!device.empty() && !is_device_name(device)) {
            run.complain(Str::CliBadValue, {device, "--device"});
            return exit_usage;
        }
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
        header.insert(header.end(), {"configuration", "computer", "chain_holds"});
        run.out << csv_record(header);
        for (const HistoryEntry& entry : history.entries) {
            std::vector<std::string> fields = journal_fields(entry.record);
            fields.insert(fields.end(), {entry.configuration, entry.computer,
                                         entry.chain_holds ? "true" : "false"});
            run.out << csv_record(fields);
        }
        run.out.flush();
        int status = exit_ok;
        for (const HistoryJournal& journal : history.journals) {
            if (!journal.problem.empty()) {
                run.complain(journal.path + ": " + journal.problem);
                status = exit_failed;
            } else if (!journal.chain.holds()) {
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
