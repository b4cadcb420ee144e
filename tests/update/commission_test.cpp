// One whole update run without windows, against real files: the updater's
// outcome (from a starter of the test's own), the check of the device at the
// address its settings give (a scripted echo: nothing is sent), the journal
// record, the report, the locks and the stages' events.
#include "update/update_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "comm/pargen_file.h"
#include "common/atomic_file.h"
#include "common/paths.h"
#include "context/app_context.h"
#include "i18n/language.h"
#include "support/counting_pump.h"
#include "support/fake_clock.h"
#include "support/scripted_echo.h"
#include "support/temp_dir.h"
#include "update/report.h"
#include "update/updater_command.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using test::ScriptedEcho;

// By default the list is a success with nothing in it, so no address counts as this computer's own
// until a test assigns adapters. The whole Result is replaceable, not just its contents.
class ListedAdapters final : public NetworkAdapters {
public:
    Result<std::vector<AdapterAddress>> addresses() override { return list; }
    Result<std::vector<AdapterAddress>> list = std::vector<AdapterAddress>{};
};

// The signal is left at its default. The killed case starts from this value and sets the signal
// afterwards, which gives an outcome with exit code 0 that is still no success.
LaunchOutcome ended(int code)
{
    LaunchOutcome o{LaunchOutcome::Kind::ended};
    o.exit_code = code;
    return o;
}

// A test scripts the echo, the adapters and the updater's outcome, calls run(), and then compares
// the returned result with what the run left on disk. Since the recorders are members, a test may
// run several updates and look at the calls they made together.
class Commission : public testing::Test {
protected:
    // The order matters: the configuration's paths are built from Dir_Projects, so the folders in
    // ctx are set first, and the request is complete before move_device_to() writes to the path it
    // gives.
    void SetUp() override
    {
        Set_Default_Lang(ctx);
        ctx.Dir_App = utf8_from_path(dir.path());
        ctx.Dir_Master = utf8_from_path(dir / "MASTER");
        ctx.Dir_Projects = utf8_from_path(dir / "PROJECTS");
        // The comma, ampersand and apostrophes are needed: the success test looks for their
        // escaped forms in the report. A plain name would let missing escaping pass.
        request.configuration = configuration_in(ctx.Dir_Projects, "Hall B & C, 'bay' 3");
        // This is where the updater finds the device, and it must differ from the address in the
        // settings. The lists of started parameters and asked hosts can then show which of the two
        // was used at which stage.
        request.device = "10.77.1.9";
        request.options.read_firm = false;
        request.dir_app = ctx.Dir_App;
        request.dir_master = ctx.Dir_Master;
        fs::create_directories(path_from_utf8(request.configuration.folder) / "bin");
        // The device moves to another address; the echo is scripted, so
        // nothing is sent to it.
        move_device_to({"10", "77", "1", "21"});
    }

    // Rewrites the settings file, so a test can call it between runs and the next run reads the
    // new address. Mask and gateway stay the same for every address: an 8-bit mask and a gateway
    // ending in .254.
    void move_device_to(std::array<std::string, 4> address)
    {
        ParGenValues v = pargen_defaults();
        // The success test expects this index to appear as mode T in the journal and the report.
        v.mode_index = 1;
        v.octets = {address[0], address[1], address[2], address[3], "255", "0",
                    "0",        "0",        "10",       "77",       "1",   "254"};
        v.gateway_enabled = true;
        // A failed write is recorded as a test failure but does not end the test, so later
        // failures in the same test may merely follow from this one.
        EXPECT_TRUE(write_pargen_file(request.configuration.pargen(), v).ok());
    }

    // Stands in for the updater process. What it receives goes into the fixture because the
    // starter itself lives for one run() call, while tests look at the arguments afterwards and
    // across runs.
    class Starter final : public UpdaterStarter {
    public:
        explicit Starter(Commission& test) : test_(test) {}
        LaunchOutcome start_updater(const std::string& program, const std::string& parameter,
                                    const LaunchOptions& options) override
        {
            test_.programs.push_back(program);
            test_.parameters.push_back(parameter);
            // With a wait callback set, the loop below calls it at 0, 10, 20 and so on to 2500,
            // which is 251 calls, without moving the fake clock. The success test expects three
            // progress events from them, so the thinning must go by the milliseconds passed in.
            test_.options.push_back(options);
            // The wait's own pace: two and a half seconds of polls.
            if (options.waiting)
                for (std::uint32_t ms = 0; ms <= 2500; ms += 10)
                    options.waiting(ms);
            return test_.outcome;
        }

    private:
        Commission& test_;
    };

    // The bound limits the check of the device, not the updater. It is in milliseconds, while the
    // sentences and the journal give whole seconds, so 3000 is shown as 3.
    CommissionResult run(LaunchOutcome launch, std::uint32_t bound_ms = 5000)
    {
        // Must be set before run_update(), because the starter returns this member when it is
        // called.
        outcome = launch;
        // Just the events are reset, so event_trace() describes the latest run. Programs,
        // parameters, options and launched keep growing over the runs of a test, and tests rely on
        // that to show that several runs started nothing.
        events.clear();
        Starter starter(*this);
        const UpdateServices services{starter, echo, clock, pump, adapters};
        return run_update(ctx, request, services, bound_ms, [&](const UpdateEvent& e) {
            events.push_back(e);
            if (e.stage == UpdateStage::verification && e.kind == UpdateEvent::Kind::started)
                verifying_at = e.subject;
            // The kind comes from the scripted outcome, not from the event, so an entry here shows
            // that the updater's finished event arrived.
            if (e.stage == UpdateStage::updater && e.kind == UpdateEvent::Kind::finished)
                launched.push_back(outcome.kind);
        });
    }

    // The stages as the events gave them: "started checks", "progress
    // updater", ...
    std::vector<std::string> event_trace() const
    {
        // Both tables are indexed by the enumerators' numeric values. A change to the order of
        // either enum, or a new value in it, needs the same change here, or the trace shows wrong
        // words or reads past the end.
        static const char* kinds[] = {"started", "progress", "finished"};
        static const char* stages[] = {"image", "checks", "updater", "verification", "record"};
        std::vector<std::string> out;
        for (const UpdateEvent& e : events)
            out.push_back(std::string(kinds[static_cast<int>(e.kind)]) + " " +
                          stages[static_cast<int>(e.stage)]);
        return out;
    }

    std::vector<JournalRecord> journal()
    {
        const auto contents = read_journal(request.configuration.folder);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. After a failed read the caller gets an empty list.
        EXPECT_TRUE(contents) << contents.message();
        return contents ? contents->records : std::vector<JournalRecord>{};
    }
    std::string report()
    {
        const auto html = read_file(path_from_utf8(report_path(request.configuration.folder)));
        // An unreadable report becomes an empty string, on which a search for expected text fails.
        return html ? *html : std::string();
    }

    test::TempDir dir;
    AppContext ctx;
    UpdateRequest request;
    test::FakeClock clock;
    // The echo is constructed from the clock, so the clock has to stay declared above it.
    ScriptedEcho echo{clock};
    test::CountingPump pump;
    ListedAdapters adapters;
    std::vector<std::string> programs, parameters;
    std::vector<LaunchOptions> options;
    LaunchOutcome outcome;
    std::vector<UpdateEvent> events;
    std::vector<LaunchOutcome::Kind> launched;
    std::string verifying_at;
};

// Follows a single successful run through its outputs: the updater's arguments, the host asked,
// the sentences, the events, the journal and the report. The other tests then look at what differs
// from this course.
TEST_F(Commission, SuccessAndAnAnswerAtTheNewAddress_isCommissionedAndRecorded)
{
    echo.reply = EchoReply{EchoReply::Kind::reply, 9};
    const CommissionResult r = run(ended(0));

    // The updater as Execute has always started it.
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(programs[0], utf8_from_path(dir / "TCP_48213_Update.exe"));
    // The expected text is built by the same function, so this checks which values are passed, not
    // how they are spelled. The second option is false because SetUp turns read_firm off.
    EXPECT_EQ(parameters[0],
              updater_parameter_text("10.77.1.9", UpdateOptions{true, false, true, true},
                                     ctx.Dir_Master, request.configuration.folder));
    EXPECT_EQ(launched, std::vector{LaunchOutcome::Kind::ended}) << "shown before the check";

    // Checked where the settings put the device, not where it was updated.
    EXPECT_EQ(echo.hosts, std::vector<std::string>{"10.77.1.21"});
    EXPECT_EQ(commission_verdict(r), Verdict::commissioned);
    // The second value is the time to the answer in whole seconds; a reply within the first second
    // gives 0, as the journal's seconds field also shows.
    EXPECT_EQ(commission_sentences(r),
              (std::vector<Sentence>{{Str::UpdaterSucceeded, {}},
                                     {Str::VerifyAnswered, {"10.77.1.21", "0"}}}));
    // The updater's output goes to the configuration's log.
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].output_log, request.configuration.updater_log());

    // Each stage starts and ends once, in order; the wait reports once a
    // second, not at every poll.
    EXPECT_EQ(event_trace(), (std::vector<std::string>{
                                 "started checks", "finished checks", "started updater",
                                 "progress updater", "progress updater", "progress updater",
                                 "finished updater", "started verification",
                                 "finished verification", "started record", "finished record"}));

    const auto records = journal();
    ASSERT_EQ(records.size(), 1u);
    const JournalRecord& j = records[0];
    EXPECT_EQ(j.device, "10.77.1.9");
    // The words keep the order of the option fields, and an option that is off leaves NO in its
    // place: true, false, true, true gives FW, NO, PW, PR.
    EXPECT_EQ(j.options, "FW NO PW PR");
    EXPECT_EQ(j.mode, "T");
    EXPECT_EQ(j.address, "10.77.1.21");
    EXPECT_EQ(j.mask, "255.0.0.0");
    EXPECT_EQ(j.gateway, "10.77.1.254");
    // A SHA-256 digest has 32 bytes, written as two hexadecimal digits each.
    EXPECT_EQ(j.image_sha256.size(), 64u);
    EXPECT_EQ(j.image_sha256, image_facts(request.configuration)->sha256);
    EXPECT_EQ(j.outcome, "ended");
    EXPECT_EQ(j.exit_code, "0");
    EXPECT_EQ(j.verification, "answered");
    EXPECT_EQ(j.seconds, "0");
    EXPECT_FALSE(j.host.empty());
    // The length fits a local time with its offset: 10 characters of date, a T, 8 of time and 6 of
    // offset make 25.
    EXPECT_EQ(j.time.size(), 25u) << j.time;

    // The report holds the name escaped, and the record.
    const std::string html = report();
    EXPECT_NE(html.find("Hall B &amp; C, &#39;bay&#39; 3"), std::string::npos);
    // Finding the escaped name is not enough, since the report could also hold it raw in a second
    // place.
    EXPECT_EQ(html.find("B & C"), std::string::npos);
    EXPECT_NE(html.find(j.image_sha256), std::string::npos);
    EXPECT_NE(html.find("Settings: mode T, address 10.77.1.21/8, gateway 10.77.1.254"),
              std::string::npos);
}

// Each way the updater can end, as the window and the journal tell it; no
// check follows anything but exit code 0.
TEST_F(Commission, EveryOutcomeOfTheUpdaterHasItsVerdictAndRecord)
{
    LaunchOutcome not_started{LaunchOutcome::Kind::not_started};
    not_started.reason = "Permission denied";
    // An empty file is enough, because the scripted starter never executes it. It has to exist so
    // that the not-started case gives the system's reason instead of reporting a missing updater.
    test::write_file(dir / "TCP_48213_Update.exe", "");
    // Exit code 0 together with a signal is the telling case: a decision made on the exit code
    // alone would take this for success and go on to check the device.
    LaunchOutcome signalled = ended(0);
    signalled.signal = 9;
    struct Case {
        const char* what;
        LaunchOutcome outcome;
        Sentence first;
        Verdict verdict;
        const char* word;
        const char* exit_code;
    };
    // A timeout differs from the failures in its verdict: the updater was still running when the
    // wait ended, so its result is unknown.
    const Case cases[] = {
        {"failed", ended(3), {Str::UpdaterFailed, {"3"}}, Verdict::failed, "ended", "3"},
        {"killed",
         signalled,
         {Str::UpdaterKilled, {"9"}},
         Verdict::failed,
         "ended by signal",
         "signal 9"},
        {"not started",
         not_started,
         {Str::UpdaterNotStarted,
          {utf8_from_path(dir / "TCP_48213_Update.exe"), "Permission denied"}},
         Verdict::failed,
         "not started",
         ""},
        {"timed out",
         LaunchOutcome{LaunchOutcome::Kind::still_running},
         {Str::UpdaterStillRunning, {"150"}},
         Verdict::unknown,
         "still running",
         ""},
    };
    // The cases share one configuration folder and the journal is appended to, so the first case
    // must leave one record, the second two, and so on.
    std::size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CommissionResult r = run(c.outcome);
        EXPECT_EQ(commission_verdict(r), c.verdict);
        EXPECT_EQ(commission_sentences(r), std::vector<Sentence>{c.first});
        const auto records = journal();
        ASSERT_EQ(records.size(), ++n) << "one record per Execute";
        EXPECT_EQ(records.back().outcome, c.word);
        EXPECT_EQ(records.back().exit_code, c.exit_code);
        EXPECT_EQ(records.back().verification, "not run");
    }
    // Hosts are not cleared between runs, so one look after the loop covers the four cases.
    EXPECT_TRUE(echo.hosts.empty()) << "a failed update was checked";

    // A missing updater is named as missing, not as refused.
    fs::remove(dir / "TCP_48213_Update.exe");
    // The outcome is the same as in the not-started case above; just the file's absence changes
    // the sentence.
    EXPECT_EQ(commission_sentences(run(not_started))[0],
              (Sentence{Str::UpdaterNotFound, {utf8_from_path(dir / "TCP_48213_Update.exe")}}));
}

// A device that stays silent: the bound is kept, the hint says why it may
// not answer; Stop (or a closed window) ends the check early.
TEST_F(Commission, SilentOrStoppedChecks)
{
    echo.reply = EchoReply{EchoReply::Kind::timeout, 0};
    // The adapter's 24-bit subnet covers 10.0.0.x, and the device's new address lies outside it.
    // That is what brings the hint as a third sentence.
    adapters.list = std::vector<AdapterAddress>{
        {"eth0", {Ipv4Address(10, 0, 0, 5), Ipv4Address::mask_of_prefix(24)}, false}};
    const CommissionResult silent = run(ended(0), 3000);
    EXPECT_EQ(commission_verdict(silent), Verdict::failed);
    EXPECT_EQ(verifying_at, "10.77.1.21");
    EXPECT_GE(silent.verify_ms, 3000u);
    const auto sentences = commission_sentences(silent);
    ASSERT_EQ(sentences.size(), 3u);
    EXPECT_EQ(sentences[1], (Sentence{Str::VerifySilent, {"10.77.1.21", "3"}}));
    EXPECT_EQ(sentences[2].id, Str::HintNoAdapterInSubnet);
    EXPECT_EQ(journal().back().verification, "no answer");
    EXPECT_EQ(journal().back().seconds, "3");

    // Counted from the calls so far, because the silent run has already used the same pump. The 50
    // further calls must be reached before the 3000 ms bound, or the check would end as silent
    // instead of stopped.
    pump.abandon_at = pump.calls + 50;
    const CommissionResult stopped = run(ended(0), 3000);
    // A check cut short proves nothing about the device, so the verdict is unknown, whereas
    // silence up to the bound is a failure.
    EXPECT_EQ(commission_verdict(stopped), Verdict::unknown);
    EXPECT_EQ(commission_sentences(stopped)[1].id, Str::VerifyStopped);
    EXPECT_LT(stopped.verify_ms, 3000u);
    EXPECT_EQ(journal().back().verification, "stopped");
}

// What cannot be written is said, and stops nothing: the report still comes
// when the journal cannot be appended to, and the other way round.
TEST_F(Commission, AJournalOrReportThatCannotBeWritten_isReportedNotFatal)
{
    echo.reply = EchoReply{EchoReply::Kind::reply, 9};
    const fs::path folder = path_from_utf8(request.configuration.folder);
    // A directory in the file's place makes the write fail whatever rights the test runs with; a
    // read-only file would not stop a privileged user.
    fs::create_directory(folder / "journal.csv");
    CommissionResult r = run(ended(0));
    EXPECT_FALSE(r.journal.ok());
    EXPECT_TRUE(r.report.ok());
    EXPECT_EQ(commission_verdict(r), Verdict::commissioned);
    auto sentences = commission_sentences(r);
    ASSERT_EQ(sentences.size(), 3u);
    EXPECT_EQ(sentences[2].id, Str::JournalNotWritten);
    EXPECT_EQ(sentences[2].values[0], journal_path(request.configuration.folder));

    fs::remove(folder / "journal.csv");
    // The first run wrote a real report here, and a directory cannot be created while a file has
    // its name.
    fs::remove(folder / "report.html");
    fs::create_directory(folder / "report.html");
    r = run(ended(0));
    EXPECT_TRUE(r.journal.ok());
    EXPECT_FALSE(r.report.ok());
    sentences = commission_sentences(r);
    EXPECT_EQ(sentences.back().id, Str::ReportNotWritten);
}

// A reply from this computer is never the device's: an address of one of its
// adapters, or of loopback, ends "not verified" without a request sent.
TEST_F(Commission, TheComputersOwnAddress_isNeverTheDevice)
{
    // The echo would answer, so a missing own-address test would show up as a commissioned device
    // instead of passing as silence.
    echo.reply = EchoReply{EchoReply::Kind::reply, 9};
    // This adapter accounts for the first address in the loop. The two others are not listed and
    // must be recognised as loopback, which is the whole 127 block and not just its best-known
    // address.
    adapters.list = std::vector<AdapterAddress>{
        {"eth0", {Ipv4Address(10, 77, 1, 5), Ipv4Address::mask_of_prefix(8)}, false}};
    for (const std::array<std::string, 4>& own :
         {std::array<std::string, 4>{"10", "77", "1", "5"},
          std::array<std::string, 4>{"127", "0", "0", "1"},
          std::array<std::string, 4>{"127", "8", "9", "10"}}) {
        SCOPED_TRACE(own[0] + "." + own[3]);
        move_device_to(own);
        const CommissionResult r = run(ended(0));
        EXPECT_EQ(r.verification, Verification::own_address);
        EXPECT_NE(commission_verdict(r), Verdict::commissioned);
        EXPECT_EQ(commission_sentences(r).back().id, Str::VerifyOwnAddress);
        EXPECT_EQ(journal().back().verification, "own address");
        // Said before the updater runs, too.
        const auto warnings = update_warnings(request.configuration, adapters);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].id, Str::FindingOwnAddress);
    }
    EXPECT_TRUE(echo.hosts.empty()) << "nothing is asked of this computer";
    // This address is in the adapter's 8-bit subnet but is not the adapter's own, so sharing a
    // subnet must not raise the warning.
    move_device_to({"10", "77", "1", "21"});
    EXPECT_TRUE(update_warnings(request.configuration, adapters).empty());
}

// Another update holding the configuration or the device: nothing starts,
// nothing is written, and the refusal names the holder.
TEST_F(Commission, AHeldConfigurationOrDevice_refusesAndWritesNothing)
{
    const std::string log = request.configuration.updater_log();
    // Known text in the log reveals a refused run that truncates or appends to it before it has
    // the locks.
    test::write_file(path_from_utf8(log), "the first update's output");
    struct Case {
        const char* what;
        std::string lock_file;
        LockHolder holder;
        Str refusal;
    };
    // The test takes the device lock itself, before a run has had the chance to create this
    // folder.
    fs::create_directories(path_from_utf8(device_locks_folder(ctx)));
    const Case cases[] = {
        {"configuration",
         request.configuration.lock_file(),
         {"console", "laptop-7", "4242", "2026-12-15T10:00:00+01:00", "Hall", ""},
         Str::UpdateConfigurationBusy},
        {"device",
         device_lock_file(device_locks_folder(ctx), Ipv4Address(10, 77, 1, 9).bits()),
         {"window", "laptop-7", "4243", "2026-12-15T10:05:00+01:00", "Other", "10.77.1.9"},
         Str::UpdateDeviceBusy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lock is held by this variable and is released at the end of each pass. Otherwise the
        // configuration lock of the first case would still refuse the second, which is meant to
        // reach the device lock.
        LockAttempt held = try_lock_file(c.lock_file, holder_text(c.holder));
        ASSERT_EQ(held.kind, LockAttempt::Kind::taken);
        const CommissionResult r = run(ended(0));
        ASSERT_EQ(r.refusal.size(), 1u);
        EXPECT_EQ(r.refusal[0].id, c.refusal);
        const std::string text = refusal_text(ctx, r);
        for (const std::string& part : {c.holder.host, c.holder.process, c.holder.since})
            EXPECT_NE(text.find(part), std::string::npos) << text;
        EXPECT_EQ(commission_verdict(r), Verdict::failed);
        // The list spans both passes, so a start in either case would be seen.
        EXPECT_TRUE(programs.empty()) << "nothing was started";
        EXPECT_EQ(test::read_file(path_from_utf8(log)), "the first update's output");
        EXPECT_FALSE(fs::exists(path_from_utf8(request.configuration.journal())));
        EXPECT_FALSE(fs::exists(path_from_utf8(request.configuration.report())));
    }
    // Any spelling of the device's address is one lock.
    LockAttempt held = try_lock_file(
        device_lock_file(device_locks_folder(ctx), Ipv4Address(10, 77, 1, 9).bits()), "");
    // Parsed as numbers, 001 equals 1, so this gives the same 32-bit value and the same lock file
    // as the lock held above. A lock named after the typed text would let two updates reach one
    // device.
    request.device = "10.77.001.9";
    EXPECT_EQ(run(ended(0)).refusal.at(0).id, Str::UpdateDeviceBusy);
    // Assigning an empty lock drops the held one, so the same request must now go through.
    held.lock = FileLock();
    EXPECT_TRUE(run(ended(0)).refusal.empty()) << "free again";
    // The refused runs added nothing; the single entry belongs to the run after the release.
    EXPECT_EQ(programs.size(), 1u);
}

// A lock that cannot even be made (a read-only program folder) refuses the
// update with the system's reason.
TEST_F(Commission, ALockThatCannotBeMade_refusesWithTheReason)
{
    // As with the journal, a directory at this path makes the failure independent of the user's
    // rights.
    fs::create_directory(path_from_utf8(request.configuration.lock_file()));
    const CommissionResult r = run(ended(0));
    ASSERT_EQ(r.refusal.size(), 1u);
    EXPECT_EQ(r.refusal[0].id, Str::LockUnavailable);
    EXPECT_EQ(r.refusal[0].values[0], request.configuration.lock_file());
    EXPECT_TRUE(programs.empty());
}

// Settings that cannot be read leave nothing to check, and say why.
TEST_F(Commission, UnreadableSettings_noCheckAndTheReason)
{
    // Replaces the valid settings written by SetUp with a text that is not well-formed XML. The
    // updater is still run and the record still written, but there is no address to check and no
    // image hash to record.
    test::write_file(path_from_utf8(request.configuration.pargen()), "<Par_Gen><unclosed>");
    const CommissionResult r = run(ended(0));
    EXPECT_EQ(r.verification, Verification::no_address);
    EXPECT_EQ(commission_verdict(r), Verdict::unknown);
    EXPECT_TRUE(echo.hosts.empty());
    const auto sentences = commission_sentences(r);
    ASSERT_EQ(sentences.size(), 2u);
    EXPECT_EQ(sentences[1].id, Str::VerifyNoAddress);
    EXPECT_EQ(sentences[1].values[0], request.configuration.pargen());
    // Just the presence of a reason is required, so the parser's wording can change without
    // breaking the test.
    EXPECT_FALSE(sentences[1].values[1].empty());
    EXPECT_EQ(journal().back().image_sha256, "");
}

// Needs no fixture, because it works on text and touches no files.
TEST(UpdateRequestText, OptionWordsAndTheParameterTextFromTheRequest)
{
    UpdateRequest r;
    r.configuration = configuration_in("P", "a b");
    r.device = "10.0.0.2";
    // Alternating values make a swap of neighbouring options visible in the words below.
    r.options = {false, true, false, true};
    r.dir_master = "M";
    EXPECT_EQ(option_words(r.options), "NO FR NO PR");
    // The overload that takes a request must pick the same fields as the call with separate
    // arguments, with the configuration's folder last.
    EXPECT_EQ(updater_parameter_text(r),
              updater_parameter_text("10.0.0.2", UpdateOptions{false, true, false, true}, "M",
                                     r.configuration.folder));
}

} // namespace
} // namespace trellan
