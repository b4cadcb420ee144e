// `trellan journal NAME` and `trellan report NAME`: a configuration's
// journal as CSV, and its handover report written anew.
#include "cli/command.h"
#include "update/commission.h"
#include "update/journal.h"
#include "update/report.h"

namespace trellan {
namespace {

// Both commands here resolve their one operand with existing_configuration and work on the folder
// it gives: one prints the stored journal records, the other writes the report again and prints
// where it lies. Each returns exit_failed before touching the folder when no configuration comes
// back. On success each gives text to run.out and JSON to run.result.
class JournalCommand : public Command {
public:
    JournalCommand()
        : Command({.name = "journal",
                   .description = Str::CliHelpJournal,
                   .operands = {{.placeholder = "NAME"}}})
    {
    }

    int run(CommandRun& run, const CommandArgs& args) const override
    {
        const std::optional<Configuration> configuration =
            existing_configuration(run, args.operands[0]);
        if (!configuration)
            return exit_failed;
        const Result<JournalContents> journal = read_journal(configuration->folder);
        // The message puts the journal's path before the reason, and the return comes before any
        // output, so a failed read leaves no partial CSV.
        if (!journal) {
            run.complain_about(configuration->name,
                               journal_path(configuration->folder) + ": " + journal.message());
            return exit_failed;
        }
        // The records that read whole; a line torn by a crash is left out.
        run.out << journal_text(journal->records);
        // One JSON result per record, in the order read; a journal without records gives none and
        // still ends with exit_ok.
        for (const JournalRecord& record : journal->records)
            run.result(journal_json(record));
        return exit_ok;
    }
};

class ReportCommand : public Command {
public:
    ReportCommand()
        : Command({.name = "report",
                   .description = Str::CliHelpReport,
                   .operands = {{.placeholder = "NAME"}}})
    {
    }

    int run(CommandRun& run, const CommandArgs& args) const override
    {
        const std::optional<Configuration> configuration =
            existing_configuration(run, args.operands[0]);
        if (!configuration)
            return exit_failed;
        // Taken before the write because the failure message needs the path as much as the output
        // does.
        const std::string path = report_path(configuration->folder);
        if (const Status written = write_report(run.ctx, *configuration); !written.ok()) {
            run.complain_about(configuration->name,
                               str(run.ctx, Str::ReportNotWritten, {path, written.message()}));
            return exit_failed;
        }
        // Reached only after write_report succeeded, so a printed path names a report just
        // written.
        run.out << path << '\n';
        run.result(Json{{"name", configuration->name}, {"path", path}});
        return exit_ok;
    }
};

} // namespace

std::unique_ptr<Command> make_journal_command()
{
    return std::make_unique<JournalCommand>();
}

std::unique_ptr<Command> make_report_command()
{
    return std::make_unique<ReportCommand>();
}

} // namespace trellan
