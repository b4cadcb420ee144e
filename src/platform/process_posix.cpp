// Program launch with posix_spawn and a polled wait; see process.h. The
// parameter text is split into arguments here, as Windows programs split
// their command line, so that no shell ever reads it.
#include "platform/process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace trellan {

namespace {

// The last child started, and whether it has not been seen to end yet.
std::mutex last_mutex;
pid_t last_pid = -1;
bool last_running = false;

void note_started(pid_t pid)
{
    const std::lock_guard lock(last_mutex);
    last_pid = pid;
    last_running = pid > 0;
}

void note_ended(pid_t pid)
{
    const std::lock_guard lock(last_mutex);
    if (pid == last_pid)
        last_running = false;
}

// Children that outlived their time-out and could not get a reaper thread;
// each later launch collects those that have ended since.
std::mutex unreaped_mutex;
std::vector<pid_t> unreaped;

void collect_unreaped()
{
    const std::lock_guard lock(unreaped_mutex);
    std::erase_if(unreaped, [](pid_t pid) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        const bool ended = r == pid || (r < 0 && errno == ECHILD);
        if (ended)
            note_ended(pid);
        return ended;
    });
}

// The child keeps running after we stop waiting, but its exit status must
// still be collected or it lingers as a zombie for the rest of our run. A
// blocking waitpid on its own pid cannot take another child's status, and
// the pid stays ours until that call returns, so there is no reuse race.
void reap_in_background(pid_t pid)
{
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            note_ended(pid);
        }).detach();
    } catch (const std::system_error&) {
        const std::lock_guard lock(unreaped_mutex);
        unreaped.push_back(pid);
    }
}

// Whether the child has ended; its status is collected when it has.
bool child_ended(pid_t pid)
{
    for (;;) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid)
            return true;
        if (r == 0)
            return false;
        if (errno == EINTR)
            continue;
        // ECHILD: someone set SIGCHLD to be ignored, so the system reaped it.
        return true;
    }
}

class SpawnSetup {
public:
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attr_);
    }
    ~SpawnSetup()
    {
        ::posix_spawnattr_destroy(&attr_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

} // namespace

std::size_t program_path_limit()
{
    return PATH_MAX - 1;
}

LaunchOutcome start_program_and_wait(const std::string& program, const std::string& parameter,
                                     Clock& clock, std::uint32_t timeout_ms, std::uint32_t poll_ms,
                                     bool hidden)
{
    // A program started from here has no window of ours to hide.
    (void)hidden;
    collect_unreaped();

    std::vector<std::string> args = split_command_line(parameter);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    // Descriptors that someone opened without O_CLOEXEC (a library, the
    // toolkit) must not leak into the updater, which may run for long after.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    ::posix_spawn_file_actions_addclosefrom_np(&setup.actions_, 3);
#endif
    // Ignored signals and a blocked mask are inherited through exec; the
    // updater should start as from a desktop, not with our dispositions.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&setup.attr_, &none);
    ::posix_spawnattr_setsigdefault(&setup.attr_, &all);
    ::posix_spawnattr_setflags(&setup.attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // glibc's posix_spawn waits until the exec has happened and returns its
    // error, so a missing or non-executable file shows up here.
    if (::posix_spawn(&pid, program.c_str(), &setup.actions_, &setup.attr_, argv.data(), environ) !=
        0) {
        note_started(-1);
        return LaunchOutcome::failed_to_start;
    }
    note_started(pid);

    const std::uint32_t t0 = clock.tick_ms();
    for (;;) {
        if (child_ended(pid)) {
            note_ended(pid);
            clock.sleep_ms(poll_ms);
            return LaunchOutcome::exited;
        }
        if (static_cast<std::uint32_t>(clock.tick_ms() - t0) >= timeout_ms) {
            reap_in_background(pid);
            return LaunchOutcome::timed_out;
        }
        clock.sleep_ms(poll_ms);
    }
}

bool last_started_program_running()
{
    collect_unreaped();
    const std::lock_guard lock(last_mutex);
    return last_running;
}

} // namespace trellan
