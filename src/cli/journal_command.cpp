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
    JournalCommand()
        : Command({.name = "journal",
                   .description = Str::CliHelpJournal,
                   .operands = {{.placeholder = "NAME"}},
                   .options = {
                       {.name = "--verify", .help = Str::CliOptJournalVerify},
                       {.name = "--report", .value = "FILE", .help = Str::CliOptJournalReport}}})
    {
    }

    int run(CommandRun& run, const CommandArgs& args) const override
    {
        const std::optional<std::string> report = args.value("--report");
        if (report && !args.has("--verify"))
            return wrong_use(run);
        const std::optional<Configuration> configuration =
            existing_configuration(run, args.operands[0]);
        if (!configuration)
            return exit_failed;
        const Result<JournalContents> journal = read_journal(configuration->folder);
        if (!journal) {
            run.complain_about(configuration->name,
                               journal_path(configuration->folder) + ": " + journal.message());
            return exit_failed;
        }
        if (!args.has("--verify")) {
            // The records that read whole; a line torn by a crash is left out.
            run.out << journal_text(journal->records);
            for (const JournalRecord& record : journal->records)
                run.result(journal_json(record));
            return exit_ok;
        }
        return verify(run, *configuration, *journal, report);
    }

private:
    // The chain, then the record the report names: what holds goes to
    // standard output, what does not to standard error.
    static int verify(const CommandRun& run, const Configuration& configuration,
                      const JournalContents& journal, const std::optional<std::string>& report)
    {
        const ChainCheck chain = check_chain(journal);
        const Sentence said = chain_sentence(chain);
        say(run, configuration, chain.holds(), said);
        if (!chain.newest_sha256.empty())
            run.out << str(run.ctx, Str::ReportNewestRecord) << ": " << chain.newest_sha256 << '\n';
        Json result{{"holds", chain.holds()},
                    {"first_bad", chain.first_bad > 0 ? Json(chain.first_bad) : Json(nullptr)},
                    {"reason", sentences_text(run.ctx, std::span(&said, 1))},
                    {"records", chain.records},
                    {"newest_sha256", chain.newest_sha256}};
        bool anchored = true;
        if (report) {
            const Result<std::string> html = read_file(path_from_utf8(*report), max_report_size);
            if (!html) {
                run.complain_about(configuration.name,
                                   str(run.ctx, Str::ReportUnreadable, {*report, html.message()}));
                return exit_failed;
            }
            const AnchorCheck anchor = check_anchor(journal, *html);
            const Sentence found = anchor_sentence(anchor, *report);
            anchored = anchor.holds();
            say(run, configuration, anchored, found);
            result["report"] =
                Json{{"holds", anchored},
                     {"record", anchor.record > 0 ? Json(anchor.record) : Json(nullptr)},
                     {"reason", sentences_text(run.ctx, std::span(&found, 1))}};
        }
        result["holds"] = chain.holds() && anchored;
        run.result(std::move(result));
        run.out.flush();
        return chain.holds() && anchored ? exit_ok : exit_failed;
    }

    static void say(const CommandRun& run, const Configuration& configuration, bool holds,
                    const Sentence& sentence)
    {
        const std::string text = sentences_text(run.ctx, std::span(&sentence, 1));
        if (holds)
            run.out << text << '\n';
        else
            run.complain_about(configuration.name, text);
    }

    // A report is small; anything larger is not one of ours.
    static constexpr std::size_t max_report_size = 64 * 1024 * 1024;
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
        const std::string path = report_path(configuration->folder);
        if (const Status written = write_report(run.ctx, *configuration); !written.ok()) {
            run.complain_about(configuration->name,
                               str(run.ctx, Str::ReportNotWritten, {path, written.message()}));
            return exit_failed;
        }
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
