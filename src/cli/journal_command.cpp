// `trellan journal NAME [--verify [--report FILE]]` and `trellan report
// NAME`: a configuration's journal as CSV or the check of its chain (and of
// the record a handover report names), and its report written anew.
#include "cli/command.h"
#include "common/atomic_file.h"
#include "common/paths.h"
#include "update/commission.h"
#include "update/journal.h"
#include "update/journal_chain.h"
#include "update/report.h"

namespace trellan {
namespace {

class JournalCommand : public Command {
public:
    std::string_view name() const override { return "journal"; }
    std::string_view synopsis() const override { return "NAME [--verify [--report FILE]]"; }
    Str description() const override { return Str::CliHelpJournal; }

    int run(CommandRun& run) const override
    {
        const std::optional<CommandArgs> args = parse(run, {"--report"}, {"--verify"});
        if (!args)
            return exit_usage;
        const std::optional<std::string> report = args->value("--report");
        if (args->operands.size() != 1 || (report && !args->has("--verify")))
            return wrong_use(run);
        const std::optional<Configuration> configuration =
            existing_configuration(run, args->operands[0]);
        if (!configuration)
            return exit_failed;
        const Result<JournalContents> journal = read_journal(configuration->folder);
        if (!journal) {
            run.complain(journal_path(configuration->folder) + ": " + journal.message());
            return exit_failed;
        }
        if (!args->has("--verify")) {
            // The records that read whole; a line torn by a crash is left out.
            run.out << journal_text(journal->records);
            return exit_ok;
        }
        return verify(run, *journal, report);
    }

private:
    // The chain, then the record the report names: what holds goes to
    // standard output, what does not to standard error.
    static int verify(const CommandRun& run, const JournalContents& journal,
                      const std::optional<std::string>& report)
    {
        const ChainCheck chain = check_chain(journal);
        const Sentence said = chain_sentence(chain);
        say(run, chain.holds(), said);
        if (!chain.newest_sha256.empty())
            run.out << str(run.ctx, Str::ReportNewestRecord) << ": " << chain.newest_sha256 << '\n';
        bool anchored = true;
        if (report) {
            const Result<std::string> html = read_file(path_from_utf8(*report), max_report_size);
            if (!html) {
                run.complain(Str::ReportUnreadable, {*report, html.message()});
                return exit_failed;
            }
            const AnchorCheck anchor = check_anchor(journal, *html);
            const Sentence found = anchor_sentence(anchor, *report);
            anchored = anchor.holds();
            say(run, anchored, found);
        }
        run.out.flush();
        return chain.holds() && anchored ? exit_ok : exit_failed;
    }

    static void say(const CommandRun& run, bool holds, const Sentence& sentence)
    {
        const std::string text = sentences_text(run.ctx, std::span(&sentence, 1));
        if (holds)
            run.out << text << '\n';
        else
            run.complain(text);
    }

    // A report is small; anything larger is not one of ours.
    static constexpr std::size_t max_report_size = 64 * 1024 * 1024;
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
