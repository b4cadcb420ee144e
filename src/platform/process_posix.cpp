// Program launch on Linux and a polled wait; see process.h. The parameter
// text is split into arguments here, as Windows programs split their command
// line, so that no shell ever reads it.
//
// The program does not run as our own child but under a small watching
// process forked from us (the warden). The warden makes itself a child
// subreaper, so every process the program starts and leaves behind becomes
// its child instead of init's, and ends only when the last of them has ended.
// Waiting for the warden is therefore waiting for the program and everything
// it started, and a warden still running means some of them still run. The
// warden also reads the program's output into the log, so that a program
// writing much never blocks on a pipe nobody reads.
//
// Between fork and exec only async-signal-safe calls are made: this program
// has other threads, and a lock one of them held at the fork stays held in
// the child for ever.
#include "platform/process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "common/unique_fd.h"

extern char** environ;

namespace trellan {

namespace {

// The last warden started, and whether it has not been seen to end yet.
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

// Wardens that outlived their time-out and could not get a reaper thread;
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

// The warden keeps running after we stop waiting, but its exit status must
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

// What the warden tells us, in one write each: first whether the program
// started, at the end how it ended.
struct WardenReport {
    enum Kind : int { started, not_started, ended } kind;
    // not_started: the errno of the exec; ended: the program's wait status.
    int value;
};

// --- From here on, what runs in the forked children: async-signal-safe
// --- calls only, no allocation, no locks, no exceptions.

void write_all(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void report(int fd, WardenReport::Kind kind, int value)
{
    const WardenReport r{kind, value};
    write_all(fd, &r, sizeof r);
}

// Closes every descriptor from `from` up, but those in `keep` (sorted).
void close_from(int from, const int* keep, std::size_t keep_count, int fallback_limit)
{
    int low = from;
    for (std::size_t i = 0; i <= keep_count; ++i) {
        const int high = i < keep_count ? keep[i] - 1 : -1; // -1: to the end
        if (high != -1 && high < low) {
            low = std::max(low, keep[i] + 1);
            continue;
        }
        const unsigned int last = high == -1 ? ~0u : static_cast<unsigned int>(high);
        if (::syscall(SYS_close_range, static_cast<unsigned int>(low), last, 0u) != 0) {
            // A kernel before 5.9: one by one, as far as descriptors can go.
            const int end = high == -1 ? fallback_limit : high + 1;
            for (int fd = low; fd < end; ++fd)
                ::close(fd);
        }
        if (i < keep_count)
            low = keep[i] + 1;
    }
}

struct ChildSetup {
    const char* program;
    char* const* argv;
    int output_write; // the program's standard output and error
    int exec_error; // close-on-exec; gets the errno when the exec fails
    int fallback_fd_limit;
};

[[noreturn]] void become_program(const ChildSetup& setup)
{
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd < 0 || ::dup2(null_fd, 0) < 0 || ::dup2(setup.output_write, 1) < 0 ||
        ::dup2(setup.output_write, 2) < 0) {
        const int error = errno;
        write_all(setup.exec_error, &error, sizeof error);
        ::_exit(127);
    }
    const int keep[] = {setup.exec_error};
    close_from(3, keep, 1, setup.fallback_fd_limit);
    ::execve(setup.program, setup.argv, environ);
    const int error = errno;
    write_all(setup.exec_error, &error, sizeof error);
    ::_exit(127);
}

// Copies what the program writes into the log, at most output_log_limit
// bytes, and reads the rest only to drop it.
void drain_output(int output_read, int log_fd)
{
    char buffer[4096];
    std::uint64_t logged = 0;
    for (;;) {
        const ssize_t n = ::read(output_read, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // every writer has closed its end
        if (log_fd >= 0 && logged < output_log_limit) {
            const auto take =
                static_cast<std::size_t>(std::min<std::uint64_t>(n, output_log_limit - logged));
            write_all(log_fd, buffer, take);
            logged += take;
        }
    }
}

struct WardenSetup {
    ChildSetup child;
    int exec_error_read;
    int output_read;
    int log_fd; // or -1
    int report_write;
    // Locks the warden holds for as long as it runs.
    const int* locks;
    std::size_t lock_count;
};

// The most lock descriptors one start may hand the warden.
constexpr std::size_t max_kept_locks = 8;

[[noreturn]] void run_warden(const WardenSetup& setup)
{
    // Our own group: a Ctrl+C or a hang-up meant for the window program
    // reaches neither the warden nor the program it runs.
    ::setpgid(0, 0);
    // Handlers and ignored signals of the window program are not ours.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        ::sigaction(sig, &default_action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Everything the program leaves behind becomes our child.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

    // Nothing of the window program's stays open here: not its standard
    // descriptors (a reader waiting for their end would wait for ours), not
    // its sockets and files.
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
    }
    std::array<int, 6 + max_kept_locks> keep{};
    keep.fill(-1);
    const int own[] = {setup.child.output_write, setup.child.exec_error, setup.exec_error_read,
                       setup.output_read,        setup.log_fd,           setup.report_write};
    std::copy(std::begin(own), std::end(own), keep.begin());
    std::copy(setup.locks, setup.locks + setup.lock_count, keep.begin() + std::size(own));
    std::sort(keep.begin(), keep.end());
    const int* first = std::upper_bound(keep.begin(), keep.end(), 2);
    close_from(3, first, static_cast<std::size_t>(keep.end() - first),
               setup.child.fallback_fd_limit);

    const pid_t program = ::fork();
    if (program == 0)
        become_program(setup.child);
    // Once the wait has given up, our last report finds no reader; the
    // write then fails quietly instead of raising SIGPIPE.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // Only the program and what it starts hold the write ends now, so the
    // reads below end when they do.
    ::close(setup.child.output_write);
    ::close(setup.child.exec_error);
    int exec_errno = 0;
    if (program < 0) {
        exec_errno = errno;
    } else {
        // The exec-error pipe closes on a successful exec; otherwise it
        // carries the reason first.
        ssize_t n;
        do {
            n = ::read(setup.exec_error_read, &exec_errno, sizeof exec_errno);
        } while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(sizeof exec_errno))
            exec_errno = 0;
    }
    ::close(setup.exec_error_read);
    if (exec_errno != 0) {
        if (program > 0)
            while (::waitpid(program, nullptr, 0) < 0 && errno == EINTR) {
            }
        report(setup.report_write, WardenReport::not_started, exec_errno);
        ::_exit(127);
    }
    report(setup.report_write, WardenReport::started, program);

    drain_output(setup.output_read, setup.log_fd);
    int program_status = 0;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(-1, &status, 0);
        if (r == program)
            program_status = status;
        else if (r < 0 && errno != EINTR)
            break; // ECHILD: the last one has ended
    }
    report(setup.report_write, WardenReport::ended, program_status);
    ::_exit(0);
}

// --- End of what runs in the forked children.

// Opens the log for a new run, or gives -1 when it is not a plain file of
// its own: a link could lead the truncation anywhere, and a FIFO or device
// would block or swallow the writes.
UniqueFd open_output_log(const std::string& path)
{
    if (path.empty())
        return UniqueFd();
    UniqueFd fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::ftruncate(fd.get(), 0) != 0)
        return UniqueFd();
    ::fcntl(fd.get(), F_SETFL, 0);
    return fd;
}

int fd_limit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 65536;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

bool read_report(int fd, WardenReport& out)
{
    ssize_t n;
    do {
        n = ::read(fd, &out, sizeof out);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof out);
}

LaunchOutcome ended_with(int status)
{
    LaunchOutcome outcome{LaunchOutcome::Kind::ended};
    if (WIFEXITED(status)) {
        outcome.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
        outcome.exit_code = 128 + outcome.signal;
    }
    return outcome;
}

LaunchOutcome not_started(int error)
{
    LaunchOutcome outcome{LaunchOutcome::Kind::not_started};
    outcome.reason = std::strerror(error);
    return outcome;
}

} // namespace

std::size_t program_path_limit()
{
    return PATH_MAX - 1;
}

LaunchOutcome start_program_and_wait(const std::string& program, const std::string& parameter,
                                     Clock& clock, std::uint32_t timeout_ms, std::uint32_t poll_ms,
                                     const LaunchOptions& options)
{
    collect_unreaped();
    if (program.empty()) {
        note_started(-1);
        return not_started(ENOENT);
    }

    // Everything the children need is made before the fork: they may not
    // allocate.
    std::vector<std::string> args = split_command_line(parameter);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const UniqueFd log_fd = open_output_log(options.output_log);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        note_started(-1);
        return not_started(errno);
    }
    UniqueFd output_read(fds[0]), output_write(fds[1]);
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        note_started(-1);
        return not_started(errno);
    }
    UniqueFd exec_error_read(fds[0]), exec_error_write(fds[1]);
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        note_started(-1);
        return not_started(errno);
    }
    UniqueFd report_read(fds[0]), report_write(fds[1]);

    WardenSetup setup{};
    setup.child = ChildSetup{program.c_str(), argv.data(), output_write.get(),
                             exec_error_write.get(), fd_limit()};
    setup.exec_error_read = exec_error_read.get();
    setup.output_read = output_read.get();
    setup.log_fd = log_fd.get();
    setup.report_write = report_write.get();
    // The locks stay with the warden: should this program end first, the
    // program it runs is still known to run.
    std::array<int, max_kept_locks> locks{};
    std::size_t lock_count = 0;
    for (const int fd : options.keep_descriptors)
        if (fd > 2 && lock_count < locks.size())
            locks[lock_count++] = fd;
    setup.locks = locks.data();
    setup.lock_count = lock_count;

    const pid_t warden = ::fork();
    if (warden < 0) {
        note_started(-1);
        return not_started(errno);
    }
    if (warden == 0)
        run_warden(setup);
    // The warden has its own copies; ours would keep its pipes from ending.
    output_write.reset();
    exec_error_write.reset();
    exec_error_read.reset();
    report_write.reset();
    output_read.reset();

    WardenReport first{};
    if (!read_report(report_read.get(), first) || first.kind != WardenReport::started) {
        while (::waitpid(warden, nullptr, 0) < 0 && errno == EINTR) {
        }
        note_started(-1);
        return not_started(first.kind == WardenReport::not_started ? first.value : ECHILD);
    }
    note_started(warden);

    const std::uint32_t t0 = clock.tick_ms();
    for (;;) {
        if (child_ended(warden)) {
            note_ended(warden);
            WardenReport last{};
            LaunchOutcome outcome{LaunchOutcome::Kind::ended};
            if (read_report(report_read.get(), last) && last.kind == WardenReport::ended)
                outcome = ended_with(last.value);
            else
                outcome.exit_code = -1; // the warden itself was killed
            clock.sleep_ms(poll_ms);
            return outcome;
        }
        if ((options.give_up && options.give_up->load()) ||
            static_cast<std::uint32_t>(clock.tick_ms() - t0) >= timeout_ms) {
            reap_in_background(warden);
            return LaunchOutcome{LaunchOutcome::Kind::still_running};
        }
        if (options.waiting)
            options.waiting(static_cast<std::uint32_t>(clock.tick_ms() - t0));
        clock.sleep_ms(poll_ms);
    }
}

bool named_job_running(const std::string&)
{
    return false;
}

bool last_started_program_running()
{
    collect_unreaped();
    const std::lock_guard lock(last_mutex);
    return last_running;
}

} // namespace trellan
