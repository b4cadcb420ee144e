// The console's writers and the configuration's lock: while another process
// holds it (the window's settings dialog, an update), new --replace, import
// --replace and image are refused with who holds it; what only reads, and a
// write that changes nothing, go on.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_fixture.h"
#include "context/configuration_lock.h"
#include "i18n/language.h"
#include "platform/file_lock.h"

namespace trellan::test {
namespace {

namespace fs = std::filesystem;

// A process of its own that holds the lock at `path` as the window program
// would, until it is killed.
class OtherHolder {
public:
    // Returns only once the child has reported that it holds the lock, so a test can run a command
    // right after construction without racing the child.
    explicit OtherHolder(const std::string& path, const std::string& configuration)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            // These fields become the lock's holder text, and the refusals checked below quote
            // host, process number and time from it. The child puts in its own process number, the
            // same one the parent reads from pid().
            LockHolder holder;
            holder.program = "window";
            holder.host = "bench-7";
            holder.process = std::to_string(::getpid());
            holder.since = "2026-12-15T09:41:07+01:00";
            holder.configuration = configuration;
            const LockAttempt attempt = try_lock_file(path, holder_text(holder));
            const char held = attempt.kind == LockAttempt::Kind::taken ? '1' : '0';
            (void)!::write(ready[1], &held, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        // The parent has closed its write end, so a child that ends early gives end of file
        // instead of a hang, and the preset '0' then stands for failure.
        char held = '0';
        (void)!::read(ready[0], &held, 1);
        ::close(ready[0]);
        if (held != '1')
            throw std::runtime_error("the other process could not take the lock");
    }
    ~OtherHolder() { end(); }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

    pid_t pid() const { return pid_; }
    void end()
    {
        // After a first call pid_ is -1, and kill with -1 would signal every process this user may
        // reach. The guard also lets the destructor follow an explicit end().
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

class WriteLockTest : public CliTest {};

TEST_F(WriteLockTest, WritersAreRefusedWhileAnotherProgramHoldsTheConfiguration)
{
    ASSERT_EQ(cli({"new", "Plant A", "--ip", "10.0.0.1"}).status, 0);
    const std::string settings = pargen_of("Plant A");
    const std::string changed_row = sheet("name,ip\nPlant A,10.0.0.9\n");
    OtherHolder other(configuration("Plant A").lock_file(), "Plant A");
    // Built from the same values OtherHolder wrote, in the order the message takes them, so a
    // match shows that the console reads the holder text back.
    const std::string refusal = fill_placeholders(
        default_text(Str::UpdateConfigurationBusy),
        std::vector<std::string>{"Plant A", default_text(Str::LockHolderWindow), "bench-7",
                                 std::to_string(other.pid()), "2026-12-15T09:41:07+01:00"});

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> refused = {
        {{"new", "plant a", "--ip", "10.0.0.9", "--replace"}, "trellan: " + refusal + "\n"},
        {{"import", changed_row, "--replace"},
         "trellan: " +
             fill_placeholders(default_text(Str::CliSheetLine),
                               std::vector<std::string>{"2", refusal}) +
             "\n" +
             fill_placeholders(default_text(Str::CliImportDone),
                               std::vector<std::string>{"0", "0", "1"}) +
             "\n"},
        {{"image", "Plant A"}, "trellan: " + refusal + "\n"},
    };
    for (const Case& c : refused) {
        const CliOutcome r = cli(c.args);
        const std::string trace = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, 1) << trace;
        EXPECT_EQ(r.err, c.err) << trace;
        EXPECT_EQ(r.out, "") << trace;
    }
    // In JSON the reason is the bare refusal, without the "trellan: " prefix of the text form.
    const CliOutcome json = cli({"--json", "new", "Plant A", "--ip", "10.0.0.9", "--replace"});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(nlohmann::json::parse(json.out).at("errors")[0].at("reason"), refusal);
    // The refused writers must leave the settings byte for byte as they were, and no image may
    // appear.
    EXPECT_EQ(pargen_of("Plant A"), settings);
    EXPECT_FALSE(fs::exists(configuration("Plant A").image()));

    // Nothing to write, nothing to lock.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"new", "Plant A", "--ip", "10.0.0.1", "--replace"},
             {"new", "Plant A", "--ip", "10.0.0.9", "--replace", "--dry-run"},
             {"import", changed_row, "--replace", "--dry-run"},
             {"show", "Plant A"},
             {"export"}})
        EXPECT_EQ(cli(args).status, 0) << ::testing::PrintToString(args);

    // Once the other program has ended, the system has released its lock.
    other.end();
    // end() has also waited for the killed process, so the lock is released before this command
    // tries to take it.
    EXPECT_EQ(cli({"new", "Plant A", "--ip", "10.0.0.9", "--replace"}).status, 0);
    EXPECT_NE(pargen_of("Plant A"), settings);
    EXPECT_EQ(cli({"image", "Plant A"}).status, 0);
}

} // namespace
} // namespace trellan::test
