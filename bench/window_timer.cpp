// Start-up and memory benchmark: starts two windowed programs alternately,
// each from a fresh copy of its program folder, and measures the time until
// its first top-level window is mapped on the X display and its peak resident
// memory (VmHWM) once the window is up. Prints the medians and the ratios.
//
//   trellan_window_timer [--rounds N] [--settle-ms M] [--goal R] PROGRAM BASELINE
//
// R is the start-up ratio the program may reach beside the baseline (1.15
// against a bare window; 1.02 against the previous build of the program).
//
// Runs on the display in DISPLAY (the benchmark script starts Xvfb for it).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace trellan {
namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

constexpr auto window_timeout = std::chrono::seconds(30);

struct Sample {
    double startup_ms = 0;
    long peak_kb = 0;
};

// A copy of the program's folder (the executable and its LANGUAGE folder, if
// there is one) in a new temporary folder, so that every start is a first
// start and nothing of a run stays behind.
class FreshFolder {
public:
    explicit FreshFolder(const fs::path& executable)
    {
        std::string pattern = (fs::temp_directory_path() / "trellan-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw fs::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        dir_ = pattern;
        executable_ = dir_ / executable.filename();
        fs::copy_file(executable, executable_);
        const fs::path languages = executable.parent_path() / "LANGUAGE";
        if (fs::is_directory(languages))
            fs::copy(languages, dir_ / "LANGUAGE", fs::copy_options::recursive);
    }
    ~FreshFolder()
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    FreshFolder(const FreshFolder&) = delete;
    FreshFolder& operator=(const FreshFolder&) = delete;

    const fs::path& dir() const { return dir_; }
    const fs::path& executable() const { return executable_; }

private:
    fs::path dir_;
    fs::path executable_;
};

long peak_resident_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

std::optional<unsigned long> window_pid(Display* display, Window window, Atom net_wm_pid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type,
                                      &format, &count, &remaining, &data);
    std::optional<unsigned long> pid;
    if (rc == Success && data && format == 32 && count == 1)
        pid = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return pid;
}

// A window can vanish between its MapNotify and our property read; that is
// no error for us.
int ignore_x_errors(Display*, XErrorEvent*)
{
    return 0;
}

class Harness {
public:
    explicit Harness(int settle_ms) : settle_ms_(settle_ms)
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
        XSetErrorHandler(ignore_x_errors);
        net_wm_pid_ = XInternAtom(display_, "_NET_WM_PID", False);
        // Without a window manager every top-level window is a child of the
        // root, so its mapping shows up here.
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~Harness() { XCloseDisplay(display_); }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    Sample run_once(const fs::path& executable)
    {
        FreshFolder folder(executable);
        XSync(display_, True); // drop what earlier runs left in the queue
        const auto start = steady::now();
        const pid_t pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            const int out =
                ::open((folder.dir() / "output.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            if (::chdir(folder.dir().c_str()) != 0)
                ::_exit(126);
            const std::string path = folder.executable().string();
            char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
            ::execv(path.c_str(), argv);
            ::_exit(127);
        }
        bool exited = false;
        const bool shown = wait_for_window(pid, start, exited);
        const auto mapped = steady::now();
        Sample sample;
        if (shown) {
            sample.startup_ms = std::chrono::duration<double, std::milli>(mapped - start).count();
            // Let the first paint happen before reading the peak.
            std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms_));
            sample.peak_kb = peak_resident_kb(pid);
        }
        if (!exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (!shown) {
            std::ifstream log(folder.dir() / "output.log");
            std::string text((std::istreambuf_iterator<char>(log)), {});
            throw std::runtime_error(executable.string() + " showed no window; its output:\n" +
                                     text);
        }
        return sample;
    }

private:
    bool wait_for_window(pid_t pid, steady::time_point start, bool& exited)
    {
        const int fd = ConnectionNumber(display_);
        while (steady::now() - start < window_timeout) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type != MapNotify || event.xmap.override_redirect)
                    continue;
                const auto owner = window_pid(display_, event.xmap.window, net_wm_pid_);
                if (owner && *owner == static_cast<unsigned long>(pid))
                    return true;
            }
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                exited = true;
                return false;
            }
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 50);
        }
        return false;
    }

    Display* display_ = nullptr;
    Atom net_wm_pid_ = None;
    int settle_ms_;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: trellan_window_timer [--rounds N] [--settle-ms M] [--goal R] PROGRAM "
                 "BASELINE\n");
    return 2;
}

int run(int argc, char* argv[])
{
    int rounds = 25;
    int settle_ms = 500;
    double goal = 1.15;
    std::vector<fs::path> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (arg == "--settle-ms" && i + 1 < argc)
            settle_ms = std::atoi(argv[++i]);
        else if (arg == "--goal" && i + 1 < argc)
            goal = std::atof(argv[++i]);
        else if (arg.rfind("--", 0) == 0)
            return usage();
        else
            programs.push_back(fs::absolute(arg));
    }
    if (programs.size() != 2 || rounds < 1 || settle_ms < 0 || !(goal > 0))
        return usage();

    Harness harness(settle_ms);
    // One unmeasured start of each warms the page cache for both alike.
    harness.run_once(programs[0]);
    harness.run_once(programs[1]);

    std::vector<double> time_a, time_b, time_ratio, peak_a, peak_b, peak_diff;
    for (int round = 1; round <= rounds; ++round) {
        // Alternate which goes first, so neither always runs on a warmer system.
        Sample a, b;
        if (round % 2) {
            a = harness.run_once(programs[0]);
            b = harness.run_once(programs[1]);
        } else {
            b = harness.run_once(programs[1]);
            a = harness.run_once(programs[0]);
        }
        std::printf("round %2d: %-8s %7.1f ms %7.1f MB | %-8s %7.1f ms %7.1f MB\n", round,
                    "program", a.startup_ms, a.peak_kb / 1024.0, "baseline", b.startup_ms,
                    b.peak_kb / 1024.0);
        time_a.push_back(a.startup_ms);
        time_b.push_back(b.startup_ms);
        time_ratio.push_back(a.startup_ms / b.startup_ms);
        peak_a.push_back(a.peak_kb / 1024.0);
        peak_b.push_back(b.peak_kb / 1024.0);
        peak_diff.push_back((a.peak_kb - b.peak_kb) / 1024.0);
    }
    std::printf("\nstart-up to window mapped (median of %d rounds)\n", rounds);
    std::printf("  program  %s: %.1f ms\n", programs[0].c_str(), median(time_a));
    std::printf("  baseline %s: %.1f ms\n", programs[1].c_str(), median(time_b));
    // The median of the pairs' ratios: each pair ran side by side, so a
    // busy moment weighs on both of its starts alike.
    const double ratio = median(time_ratio);
    std::printf("  ratio program/baseline: %.3f (goal <= %.2f: %s)\n", ratio, goal,
                ratio <= goal ? "met" : "not met");
    std::printf("peak resident memory, VmHWM %d ms after the window is mapped (median)\n",
                settle_ms);
    std::printf("  program:  %.1f MB\n", median(peak_a));
    std::printf("  baseline: %.1f MB\n", median(peak_b));
    std::printf("  program - baseline: %.1f MB (goal <= 15 MB)\n", median(peak_diff));
    return 0;
}

} // namespace
} // namespace trellan

int main(int argc, char* argv[])
{
    try {
        return trellan::run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trellan_window_timer: %s\n", e.what());
        return 1;
    }
}
