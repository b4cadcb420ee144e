// `trellan journal NAME` and `trellan report NAME`: a configuration's
// journal as CSV, and its handover report written anew.
#include "cli/command.h"
#include "update/commission.h"
#include "update/journal.h"
#include "update/report.h"

namespace trellan {
namespace {

class JournalCommand : public Command {
public:
    std::string_view name() const override { return "journal"; }
    std::string_view synopsis() const override { return "NAME"; }
    Str description() const override { return Str::CliHelpJournal; }

    int run(CommandRun& run) const override
    {
        int status = exit_ok;
        const std::optional<Configuration> configuration = only_configuration(run, status);
        if (!configuration)
            return status;
        const Result<JournalContents> journal = read_journal(configuration->folder);
        if (!journal) {
            run.complain(journal_path(configuration->folder) + ": " + journal.message());
            return exit_failed;
        }
        // The records that read whole; a line torn by a crash is left out.
        run.out << journal_text(journal->records);
        return exit_ok;
    }
};

class ReportCommand : public Command {
public:
    std::string_view name() const override { return "report"; }
    std::string_view synopsis() const override { return "NAME"; }
    Str description() const override { return Str::CliHelpReport; }

    int run(CommandRun& run) const override
    {
        int status = exit_ok;
        const std::optional<Configuration> configuration = only_configuration(run, status);
        if (!configuration)
            return status;
        const std::string path = report_path(configuration->folder);
        if (const Status written = write_report(run.ctx, *configuration); !written.ok()) {
            run.complain(Str::ReportNotWritten, {path, written.message()});
            return exit_failed;
        }
        run.out << path << '\n';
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
