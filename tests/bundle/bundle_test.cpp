// The portable bundle end to end: cpack makes the .tar.gz, it is unpacked
// into a temporary folder, and the unpacked program is started on its own
// Xvfb display, shown, closed like a window manager's close box does, and
// checked for the folders and the settings file it leaves beside itself.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/xml_doc.h"
#include "context/app_context.h"
#include "context/settings_file.h"
#include "support/temp_dir.h"

// Last: Xlib defines macros (Status, None, True) that would clash above.
#include "support/x_close.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string program_name = "Trellan_wMBus_Ethernet";

std::optional<fs::path> find_in_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    return std::nullopt;
}

// A child process with its output in a log file, killed if still running
// when the test is done with it.
class Child {
public:
    struct Options {
        fs::path cwd;
        std::vector<std::pair<std::string, std::string>> env;
        int inherit_fd = -1; // left open across exec
    };

    Child(const std::vector<std::string>& argv, const fs::path& log, const Options& options)
        : log_(log)
    {
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        if (options.inherit_fd >= 0)
            ::fcntl(options.inherit_fd, F_SETFD, 0);
        for (const auto& [name, value] : options.env)
            ::setenv(name.c_str(), value.c_str(), 1);
        if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0)
            ::_exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ~Child()
    {
        // Politely first, so that Xvfb removes its lock file and socket.
        if (pid_ > 0 && !wait_for(0ms)) {
            ::kill(pid_, SIGTERM);
            if (!wait_for(3s)) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status (128 + signal for a killed child), or nothing if the
    // child is still running after `limit`.
    std::optional<int> wait_for(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!status_) {
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_)
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            else if (std::chrono::steady_clock::now() >= end)
                break;
            else
                std::this_thread::sleep_for(20ms);
        }
        return status_;
    }

    std::string output() const { return test::read_file(log_); }

private:
    pid_t pid_ = -1;
    fs::path log_;
    std::optional<int> status_;
};

struct RunResult {
    std::optional<int> status; // nothing: timed out and killed
    std::string output;
};

RunResult run(const std::vector<std::string>& argv, const fs::path& log,
              std::chrono::milliseconds limit, const Child::Options& options = {})
{
    Child child(argv, log, options);
    RunResult result;
    result.status = child.wait_for(limit);
    result.output = child.output();
    return result;
}

// Xvfb on a display number it picks itself, so parallel runs never collide.
class VirtualDisplay {
public:
    VirtualDisplay(const fs::path& xvfb, const fs::path& log)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        Child::Options options;
        options.inherit_fd = fds[1];
        server_.emplace(std::vector<std::string>{xvfb.string(), "-displayfd",
                                                 std::to_string(fds[1]), "-screen", "0",
                                                 "1024x768x24", "-nolisten", "tcp"},
                        log, options);
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        char c = 0;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            name_ = ":" + number;
    }

    // Empty when the server did not come up.
    const std::string& name() const { return name_; }

private:
    std::optional<Child> server_;
    std::string name_;
};

std::set<std::string> names_in(const fs::path& dir, const std::string& extension)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == extension)
            names.insert(entry.path().filename().string());
    return names;
}

TEST(Bundle, unpackedBundle_startsShowsWindowAndWritesSettingsBesideItself)
{
    const auto xvfb = find_in_path("Xvfb");
    const auto xdotool = find_in_path("xdotool");
    if (!xvfb || !xdotool)
        GTEST_SKIP() << "Xvfb or xdotool is missing; install them (scripts/install-deps.sh) "
                        "to run the bundle test";

    test::TempDir tmp;
    const fs::path packages = tmp / "packages";

    // Pack. cpack first brings the build up to date, which can take a while.
    const RunResult packed = run({TRELLAN_CPACK_COMMAND, "--config", TRELLAN_CPACK_CONFIG, "-G",
                                  "TGZ", "-B", packages.string()},
                                 tmp / "cpack.log", 600s);
    ASSERT_EQ(packed.status, 0) << packed.output;
    std::vector<fs::path> archives;
    for (const auto& entry : fs::directory_iterator(packages))
        if (entry.path().string().ends_with(".tar.gz"))
            archives.push_back(entry.path());
    ASSERT_EQ(archives.size(), 1u) << packed.output;

    // Unpack: one top folder, the program folder.
    const fs::path unpacked = tmp / "unpacked";
    fs::create_directory(unpacked);
    const RunResult untar = run({"/bin/tar", "-xzf", archives[0].string(), "-C", unpacked.string()},
                                tmp / "tar.log", 60s);
    ASSERT_EQ(untar.status, 0) << untar.output;
    std::vector<fs::path> tops;
    for (const auto& entry : fs::directory_iterator(unpacked))
        tops.push_back(entry.path());
    ASSERT_EQ(tops.size(), 1u);
    const fs::path dir = tops[0];
    EXPECT_EQ(dir.filename().string(), program_name + "-" + TRELLAN_VERSION);
    const fs::path program = dir / program_name;
    ASSERT_TRUE(fs::is_regular_file(program));
    EXPECT_TRUE(fs::is_regular_file(dir / "README.txt"));
    // The console program lies beside the window program and runs there
    // (--version leaves the folder to the window program's first start).
    ASSERT_TRUE(fs::is_regular_file(dir / "trellan"));
    const RunResult version =
        run({(dir / "trellan").string(), "--version"}, tmp / "trellan-version.log", 30s);
    EXPECT_EQ(version.status, 0) << version.output;
    const std::set<std::string> shipped = names_in(TRELLAN_LANGUAGES_DIR, ".lng");
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(names_in(dir / "LANGUAGE", ".lng"), shipped);
    EXPECT_EQ(names_in(dir / "LANGUAGE", ".bmp"), names_in(TRELLAN_LANGUAGES_DIR, ".bmp"));
    // The bundle must not lean on anything in the build tree.
    const RunResult libraries = run({"/usr/bin/ldd", program.string()}, tmp / "ldd.log", 30s);
    EXPECT_EQ(libraries.output.find("not found"), std::string::npos) << libraries.output;

    // Run it as a technician would: from another working folder, on a display.
    VirtualDisplay display(*xvfb, tmp / "xvfb.log");
    ASSERT_FALSE(display.name().empty()) << test::read_file(tmp / "xvfb.log");
    Child::Options run_options;
    run_options.cwd = tmp.path();
    run_options.env = {{"DISPLAY", display.name()}, {"QT_QPA_PLATFORM", "xcb"}};
    Child started({program.string()}, tmp / "program.log", run_options);

    Child::Options x_options;
    x_options.env = {{"DISPLAY", display.name()}};
    const RunResult found =
        run({xdotool->string(), "search", "--sync", "--onlyvisible", "--class", program_name},
            tmp / "xdotool.log", 60s, x_options);
    ASSERT_EQ(found.status, 0) << "no main window appeared\n" << started.output();
    const unsigned long window = std::strtoul(found.output.c_str(), nullptr, 10);
    ASSERT_NE(window, 0u) << found.output;

    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        EXPECT_TRUE(fs::is_directory(dir / folder)) << folder;
    EXPECT_EQ(names_in(dir / "LANGUAGE", ".lng"), shipped);
    EXPECT_FALSE(fs::exists(dir / "Trellan.xml")) << "settings are written only on close";

    ASSERT_TRUE(test::send_close_request(display.name().c_str(), window));
    const std::optional<int> exit_status = started.wait_for(20s);
    ASSERT_TRUE(exit_status.has_value()) << "the program did not end after its window closed";
    EXPECT_EQ(*exit_status, 0) << started.output();

    // A first run writes the default settings, and nowhere but beside itself.
    ASSERT_TRUE(fs::is_regular_file(dir / "Trellan.xml"));
    EXPECT_TRUE(XmlDocument::load_file(dir / "Trellan.xml").ok());
    AppContext defaults;
    defaults.Dir_App = (tmp / "no-such-folder").string();
    Load_Setting(defaults);
    EXPECT_EQ(test::read_file(dir / "Trellan.xml"), settings_document(defaults));
    EXPECT_FALSE(fs::exists(tmp / "Trellan.xml"));
}

} // namespace
} // namespace trellan
