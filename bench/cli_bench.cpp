// The console program against yardsticks, each run as a child process the
// way a script runs it: `trellan list` over 10,000 configurations against
// `ls -1` of the same folder; `trellan import` of a 1,000-row sheet and
// `trellan image --all` against a minimal program writing the same files
// with the same flush-to-disk rule (bench/minimal_writer.cpp).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "comm/pargen_file.h"
#include "image/bin_image.h"
#include "support/temp_dir.h"

// POSIX leaves this declaration to the program; `run_quietly` passes it on so that children
// inherit the benchmark's environment.
extern char** environ;

namespace trellan {
namespace {

namespace fs = std::filesystem;

// Runs a program with its output sent to /dev/null; its exit status.
int run_quietly(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    // `posix_spawn` wants mutable pointers. They point into `args`, which must therefore stay
    // alive and unchanged until the spawn returns.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // There is no PATH search, so the first argument must be a path to the executable. Failure
    // comes back as the return value, not through `errno`.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, just like a failed spawn, so callers need only compare
    // with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string row_name(int i)
{
    // Starting at 10000 keeps the numbers at five digits: rows 0 to 9999 become "Device 10000" to
    // "Device 19999", so sorting by name is also sorting by row.
    return "Device " + std::to_string(10000 + i);
}

// A program folder with `count` configurations made by the program itself.
struct Fleet {
    test::TempDir dir;
    // Set by `import` and read by `plan_of`; it stays 0 in a fleet whose sheet is written without
    // `import`.
    int count = 0;

    std::string folder() const { return dir.path().string(); }
    fs::path projects() const { return dir / "PROJECTS"; }

    std::string sheet(int rows) const
    {
        std::string text = "name,mode,ip,mask,gateway\r\n";
        for (int i = 0; i < rows; ++i)
            text += row_name(i) + ",S,10.1." + std::to_string(i / 250) + "." +
                    std::to_string(i % 250 + 1) + ",255.255.0.0,10.1.0.254\r\n";
        return text;
    }
    bool import(int rows)
    {
        // Recorded before the child runs, so it holds the requested number even if the import
        // fails; callers must check the result before using it.
        count = rows;
        test::write_file(dir / "sheet.csv", sheet(rows));
        return run_quietly({TRELLAN_CLI_EXE, "--dir", folder(), "import",
                            (dir / "sheet.csv").string()}) == 0;
    }
};

// One folder of 10,000 configurations, made by the program, for both.
Fleet* list_fleet()
{
    static Fleet fleet;
    // The import runs once, on the first call from either list benchmark, outside the timed loop.
    // A failure is remembered too, and both benchmarks are then skipped.
    static const bool made = fleet.import(10000);
    return made ? &fleet : nullptr;
}

void BM_ListTrellan10000(benchmark::State& state)
{
    const Fleet* fleet = list_fleet();
    if (!fleet) {
        state.SkipWithError("import failed");
        return;
    }
    for (auto _ : state)
        if (run_quietly({TRELLAN_CLI_EXE, "--dir", fleet->folder(), "list"}) != 0)
            state.SkipWithError("list failed");
}

void BM_ListLs10000(benchmark::State& state)
{
    const Fleet* fleet = list_fleet();
    if (!fleet) {
        state.SkipWithError("import failed");
        return;
    }
    for (auto _ : state)
        if (run_quietly({"/bin/ls", "-1", fleet->projects().string()}) != 0)
            state.SkipWithError("ls failed");
}

// Shared by the import and image benchmarks, so the program and the minimal writer handle the same
// number of files.
constexpr int import_rows = 1000;

void BM_ImportTrellan1000(benchmark::State& state)
{
    Fleet fleet;
    test::write_file(fleet.dir / "sheet.csv", fleet.sheet(import_rows));
    for (auto _ : state) {
        state.PauseTiming();
        // An empty PROJECTS folder makes every import create all its folders anew; clearing it is
        // kept out of the measured time.
        fs::remove_all(fleet.projects());
        fs::create_directory(fleet.projects());
        state.ResumeTiming();
        if (run_quietly({TRELLAN_CLI_EXE, "--dir", fleet.folder(), "import",
                         (fleet.dir / "sheet.csv").string()}) != 0)
            state.SkipWithError("import failed");
    }
}

// The plan for the minimal writer: the files a run of the program wrote.
std::string plan_of(const Fleet& fleet, const std::string& subfolder, const std::string& file)
{
    std::string plan;
    for (int i = 0; i < fleet.count; ++i) {
        const fs::path folder = fleet.projects() / row_name(i);
        const std::string bytes = test::read_file(folder / subfolder / file);
        // The size in front of the bytes lets the writer cut each record exactly, even when the
        // contents hold line breaks.
        plan += (subfolder.empty() ? folder : folder / subfolder).string() + "\n" + file + "\n" +
                std::to_string(bytes.size()) + "\n" + bytes;
    }
    return plan;
}

void BM_ImportMinimalWriter1000(benchmark::State& state)
{
    Fleet fleet;
    if (!fleet.import(import_rows)) {
        state.SkipWithError("import failed");
        return;
    }
    // The plan must be built before the loop deletes the files it is read from. It lies beside
    // PROJECTS, so clearing that folder leaves it in place.
    test::write_file(fleet.dir / "plan", plan_of(fleet, "", "ParGen.xml"));
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(fleet.projects());
        fs::create_directory(fleet.projects());
        state.ResumeTiming();
        if (run_quietly({TRELLAN_MINIMAL_WRITER, (fleet.dir / "plan").string()}) != 0)
            state.SkipWithError("minimal writer failed");
    }
}

// Each round finds a different bank.bin (the two sets of settings take
// turns), so every image is written, never left as it was.
void BM_ImageAllTrellan1000(benchmark::State& state)
{
    Fleet fleet;
    if (!fleet.import(import_rows)) {
        state.SkipWithError("import failed");
        return;
    }
    const std::string sheets[2] = {fleet.sheet(import_rows), [&] {
                                       std::string s = fleet.sheet(import_rows);
                                       // Searching again from the same position is enough: the
                                       // changed cell no longer matches, so the search moves on to
                                       // the next row. Only the mode differs between the two
                                       // sheets.
                                       for (std::size_t at = s.find(",S,"); at != std::string::npos;
                                            at = s.find(",S,", at))
                                           s[at + 1] = 'T';
                                       return s;
                                   }()};
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The increment comes first, so round one uses the "T" sheet, unlike the "S" settings
        // imported above, and round two goes back to "S".
        test::write_file(fleet.dir / "sheet.csv", sheets[++turn % 2]);
        run_quietly({TRELLAN_CLI_EXE, "--dir", fleet.folder(), "import",
                     (fleet.dir / "sheet.csv").string(), "--replace"});
        state.ResumeTiming();
        if (run_quietly({TRELLAN_CLI_EXE, "--dir", fleet.folder(), "image", "--all"}) != 0)
            state.SkipWithError("image failed");
    }
}

void BM_ImageMinimalWriter1000(benchmark::State& state)
{
    Fleet fleet;
    // The images must exist before `plan_of` can read each bank.bin.
    if (!fleet.import(import_rows) ||
        run_quietly({TRELLAN_CLI_EXE, "--dir", fleet.folder(), "image", "--all"}) != 0) {
        state.SkipWithError("import or image failed");
        return;
    }
    test::write_file(fleet.dir / "plan", plan_of(fleet, "bin", "bank.bin"));
    // Nothing is reset between rounds: the writer does not compare contents, so it rewrites and
    // flushes every file even when the bytes are the same.
    for (auto _ : state)
        if (run_quietly({TRELLAN_MINIMAL_WRITER, (fleet.dir / "plan").string()}) != 0)
            state.SkipWithError("minimal writer failed");
}

// Real time is needed because the work happens in child processes, whose CPU time is not that of
// the benchmark itself.
BENCHMARK(BM_ListTrellan10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListLs10000)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed count also bounds the untimed preparation done in each round.
BENCHMARK(BM_ImportTrellan1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportMinimalWriter1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImageAllTrellan1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImageMinimalWriter1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
} // namespace trellan

BENCHMARK_MAIN();
