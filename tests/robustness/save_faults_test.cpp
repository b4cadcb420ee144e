// Every save of the program (Trellan.xml, ParGen.xml, bin/bank.bin) under the
// faults a user's machine can throw at it: no right to write, a folder where
// the file should be, a full disk, a crash half-way, a write that stops after
// N bytes. In each case the previous file must survive whole and the failure
// must say why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child_check.h"
#include "comm/pargen_file.h"
#include "common/atomic_file.h"
#include "context/settings_file.h"
#include "image/bin_image.h"
#include "projects/project_folders.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// One of the program's saves, in two versions whose bytes differ.
struct Saver {
    const char* name;
    // Where the file lands, relative to the folder it is saved into.
    const char* file;
    // The bytes of version 0 or 1, as the save writes them.
    std::function<std::string(int version)> bytes;
    // The save itself into `dir`; `scratch` is a folder outside the one under test.
    std::function<Status(const fs::path& dir, const fs::path& scratch, int version)> save;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const Saver& c, std::ostream* os)
{
    *os << c.name;
}

AppContext settings_version(const fs::path& dir, int version)
{
    AppContext ctx;
    ctx.Dir_App = dir.string();
    ctx.Proj_Name = version == 0 ? "Plant A" : "Plant B, second floor";
    ctx.Last_IP = version == 0 ? "10.0.0.7" : "10.0.0.8";
    ctx.En_Internet = version == 1;
    return ctx;
}

ParGenValues pargen_version(int version)
{
    ParGenValues v = pargen_defaults();
    using Address = std::array<std::string, octets_per_address>;
    const Address ip =
        version == 0 ? Address{"10", "0", "0", "7"} : Address{"172", "16", "200", "254"};
    std::copy(ip.begin(), ip.end(), v.octets.begin() + ip_offset);
    v.gateway_enabled = version == 1;
    return v;
}

BinImage image_version(const fs::path& scratch, int version)
{
    const std::string source = (scratch / ("source-" + std::to_string(version) + ".xml")).string();
    if (!is_regular_file(source) && !write_pargen_file(source, pargen_version(version)))
        throw std::runtime_error("cannot write " + source);
    BinImageBuilder builder;
    if (!builder.Create_Bin(source))
        throw std::runtime_error("cannot build from " + source);
    return builder.image();
}

// A folder for image sources that every child process can read.
const fs::path& shared_scratch()
{
    static TempDir dir;
    static const bool opened = [] {
        fs::permissions(dir.path(), fs::perms::all);
        return true;
    }();
    (void)opened;
    return dir.path();
}

const Saver savers[] = {
    {"settings", "Trellan.xml",
     [](int version) { return settings_document(settings_version("", version)); },
     [](const fs::path& dir, const fs::path&, int version) {
         return Save_Setting(settings_version(dir, version));
     }},
    {"pargen", "ParGen.xml", [](int version) { return pargen_document(pargen_version(version)); },
     [](const fs::path& dir, const fs::path&, int version) {
         return write_pargen_file((dir / "ParGen.xml").string(), pargen_version(version));
     }},
    {"bankImage", "bin/bank.bin",
     [](int version) {
         const BinImage image = image_version(shared_scratch(), version);
         return std::string(reinterpret_cast<const char*>(image.data()), image.size());
     },
     [](const fs::path& dir, const fs::path& scratch, int version) {
         BinImageBuilder builder;
         const std::string source =
             (scratch / ("source-" + std::to_string(version) + ".xml")).string();
         if (Status st = builder.Create_Bin(source); !st)
             return st;
         return builder.Save_Bin(dir.string());
     }},
};

// Files in `dir` other than the saved one: a failed save must not leave its
// temporary file behind.
std::string leftovers(const fs::path& dir, const fs::path& saved)
{
    std::string found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path() != saved && entry.path().filename() != "bin")
            found += entry.path().filename().string() + " ";
    return found;
}

class SaveFault : public ::testing::TestWithParam<Saver> {
protected:
    void SetUp() override
    {
        // The image sources exist before any child needs them.
        for (int version : {0, 1})
            old_and_new_[version] = GetParam().bytes(version);
        ASSERT_NE(old_and_new_[0], old_and_new_[1]);
    }

    // A folder holding version 0 of the file, ready for a save of version 1.
    fs::path prepared(const fs::path& dir) const
    {
        fs::create_directories(dir / "bin");
        const Status st = GetParam().save(dir, shared_scratch(), 0);
        if (!st)
            throw std::runtime_error("first save failed: " + st.message());
        return dir / GetParam().file;
    }

    std::string old_and_new_[2];
};

TEST_P(SaveFault, folderWithoutWritePermission_keepsOldFile_andSaysWhy)
{
    TempDir tmp;
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
    const fs::path file = prepared(tmp.path());
    const fs::path folder = file.parent_path();
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);

    // CI runs as root, whom permissions do not stop; the save runs as "nobody".
    const bool refused = test::run_unprivileged([&] {
        const Status st = GetParam().save(tmp.path(), shared_scratch(), 1);
        return !st.ok() && st.message().find(std::strerror(EACCES)) != std::string::npos;
    });
    EXPECT_TRUE(refused) << "the save went through or gave no reason";
    EXPECT_EQ(test::read_file(file), old_and_new_[0]);
    EXPECT_EQ(leftovers(folder, file), "");
}

TEST_P(SaveFault, targetThatIsAFolder_isRefusedWithReason_andStaysAFolder)
{
    TempDir tmp;
    fs::create_directories(tmp / "bin");
    const fs::path target = tmp / GetParam().file;
    fs::create_directory(target);
    test::write_file(target / "inside.txt", "kept");

    const Status st = GetParam().save(tmp.path(), shared_scratch(), 1);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.message().find(std::strerror(EISDIR)), std::string::npos) << st.message();
    EXPECT_EQ(test::read_file(target / "inside.txt"), "kept");
}

// Mounts a 64 KiB file system in a mount namespace of the child's own, so
// the mount is gone with the child whatever happens.
void mount_small_tmpfs(const fs::path& at)
{
    if (::unshare(CLONE_NEWNS) != 0)
        throw test::CannotCheckHere{std::string("no mount namespace: ") + std::strerror(errno)};
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        throw test::CannotCheckHere{std::string("cannot mount a tmpfs: ") + std::strerror(errno)};
}

// Writes until the file system has no byte left.
void fill_up(const fs::path& filler)
{
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

TEST_P(SaveFault, fullFileSystem_keepsOldFile_andSaysWhy)
{
    TempDir tmp;
    const fs::path mount_point = tmp / "small";
    fs::create_directory(mount_point);
    EXPECT_CHILD_CHECK_PASSES([&]() -> std::string {
        mount_small_tmpfs(mount_point);
        const fs::path file = prepared(mount_point);
        fill_up(mount_point / "filler");
        const Status st = GetParam().save(mount_point, shared_scratch(), 1);
        if (st.ok())
            return "the save claimed success on a full file system";
        if (st.message().find(std::strerror(ENOSPC)) == std::string::npos)
            return "no reason given: " + st.message();
        if (test::read_file(file) != old_and_new_[0])
            return "the old file was damaged";
        if (const std::string left = leftovers(file.parent_path(), file);
            left != "" && left != "filler ")
            return "left behind: " + left;
        return "";
    });
}

TEST_P(SaveFault, killedWhileSaving_leavesOldOrNewFile_neverAStub)
{
    TempDir tmp;
    const fs::path file = prepared(tmp.path());
    std::mt19937 random(12345);
    constexpr int rounds = 40;
    // The kills spread over a few saves' time, however slow the machine (a
    // sanitizer build, other work beside it): a new save then and the old
    // file back before the rounds start.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(GetParam().save(tmp.path(), shared_scratch(), 1).ok());
    ASSERT_TRUE(GetParam().save(tmp.path(), shared_scratch(), 0).ok());
    const auto save_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count() /
        2;
    const auto window_us = static_cast<unsigned>(std::max<long long>(15000, 4 * save_us));
    int saw_new = 0;
    for (int round = 0; round < rounds; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 1;; ++i)
                (void)GetParam().save(tmp.path(), shared_scratch(), i % 2);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % window_us));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended on its own";

        const std::string now = test::read_file(file);
        ASSERT_TRUE(now == old_and_new_[0] || now == old_and_new_[1])
            << "round " << round << ": " << now.size() << " bytes that are neither version";
        saw_new += now == old_and_new_[1];
    }
    // The kills must land at different moments, or the test proved nothing.
    EXPECT_GT(saw_new, 0);
    EXPECT_LT(saw_new, rounds);
}

TEST_P(SaveFault, writerStoppingAfterNBytes_keepsOldFile_andSaysWhy)
{
    TempDir tmp;
    const fs::path file = prepared(tmp.path());
    const std::string& bytes = old_and_new_[1];
    for (const std::size_t limit :
         {std::size_t{0}, std::size_t{1}, bytes.size() / 2, bytes.size() - 1}) {
        for (const int err : {ENOSPC, EIO}) {
            std::size_t written = 0;
            const WriteFn stops = [&](int fd, const void* data, std::size_t size) -> ssize_t {
                if (written >= limit) {
                    errno = err;
                    return -1;
                }
                // Short writes on the way, as a real device may give them.
                const std::size_t n = std::min({size, limit - written, std::size_t{7}});
                written += n;
                return ::write(fd, data, n);
            };
            const Status st = save_file_atomic(file, bytes, stops);
            ASSERT_FALSE(st.ok()) << "limit " << limit;
            EXPECT_NE(st.message().find(std::strerror(err)), std::string::npos) << st.message();
            EXPECT_EQ(test::read_file(file), old_and_new_[0]) << "limit " << limit;
            EXPECT_EQ(leftovers(file.parent_path(), file), "") << "limit " << limit;
        }
    }
}

// A read-only file is kept, whoever runs the program: root (the tests run as
// root) and a user facing another user's file, each in a folder that lets
// them replace it.
TEST_P(SaveFault, readOnlyFile_ofThisOrAnotherUser_isRefusedWithReason_andKept)
{
    TempDir tmp;
    fs::permissions(tmp.path(), fs::perms::all);
    const fs::path file = prepared(tmp.path());
    const fs::path folder = file.parent_path();
    fs::permissions(folder, fs::perms::all);

    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Status st = GetParam().save(tmp.path(), shared_scratch(), 1);
    ASSERT_FALSE(st.ok()) << "a read-only file was replaced";
    EXPECT_NE(st.message().find(std::strerror(EACCES)), std::string::npos) << st.message();
    EXPECT_NE(st.message().find(file.filename().string()), std::string::npos) << st.message();
    EXPECT_EQ(test::read_file(file), old_and_new_[0]);
    EXPECT_EQ(leftovers(folder, file), "");

    // Another user's file that only its owner may write (root's file, saved
    // as "nobody"; only root can make that user here).
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    if (test::running_as_root()) {
        const bool refused = test::run_unprivileged([&] {
            const Status other = GetParam().save(tmp.path(), shared_scratch(), 1);
            return !other.ok() && other.message().find(std::strerror(EACCES)) != std::string::npos;
        });
        EXPECT_TRUE(refused) << "another user's read-only file was replaced";
        EXPECT_EQ(test::read_file(file), old_and_new_[0]);
        EXPECT_EQ(leftovers(folder, file), "");
    }

    // Writable again: the next save goes through.
    ASSERT_TRUE(GetParam().save(tmp.path(), shared_scratch(), 1).ok());
    EXPECT_EQ(test::read_file(file), old_and_new_[1]);
}

// A save killed half-way leaves its temporary file; the next save of that
// file removes it, but never the temporary file of a save still running
// (it holds a lock) nor files that only look alike.
TEST_P(SaveFault, temporaryFileOfAKilledSave_isRemovedByTheNextSave)
{
    TempDir tmp;
    const fs::path file = prepared(tmp.path());
    const fs::path folder = file.parent_path();
    const std::string name = file.filename().string();

    // A real leftover: a child killed while it saves over and over, many
    // times so that one kill lands inside a save.
    std::mt19937 random(54321);
    for (int round = 0; round < 40 && leftovers(folder, file).empty(); ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 1;; ++i)
                (void)GetParam().save(tmp.path(), shared_scratch(), i % 2);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 5000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // Should no kill have left one, a file as a killed save leaves it.
    if (leftovers(folder, file).empty())
        test::write_file(folder / ("." + name + ".tmp-Ab12Cd"), "torn");

    const fs::path running = folder / ("." + name + ".tmp-Zz99Yy");
    test::write_file(running, "still being written");
    const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::vector<std::string> alike = {"." + name + ".tmp-notmine1", name + ".tmp-Ab12Cd",
                                            "." + name + ".tmp-Ab1"};
    for (const std::string& other : alike)
        test::write_file(folder / other, "not ours");

    ASSERT_TRUE(GetParam().save(tmp.path(), shared_scratch(), 1).ok());
    ::close(held);
    EXPECT_EQ(test::read_file(file), old_and_new_[1]);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path() != file && entry.path().filename() != "bin")
            left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> want = alike;
    want.push_back("." + name + ".tmp-Zz99Yy");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
}

// A new configuration on a file system that has no inode left: string 30
// comes with the system's reason, and the context stays as it was.
TEST(NewConfigurationFault, noFreeInodes_givesTheSystemsReason)
{
    TempDir tmp;
    const fs::path mount_point = tmp / "small";
    fs::create_directory(mount_point);
    EXPECT_CHILD_CHECK_PASSES([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0)
            throw test::CannotCheckHere{std::string("no mount namespace: ") + std::strerror(errno)};
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mount_point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=1m,nr_inodes=16") != 0)
            throw test::CannotCheckHere{std::string("cannot mount a tmpfs: ") +
                                        std::strerror(errno)};
        AppContext ctx;
        ctx.Dir_Projects = (mount_point / "PROJECTS").string();
        fs::create_directory(ctx.Dir_Projects);
        for (int i = 0; i < 64; ++i) {
            std::error_code ec;
            fs::create_directory(mount_point / ("filler" + std::to_string(i)), ec);
        }
        const auto refused = create_new_project(ctx, "Plant A");
        if (!refused)
            return "created on a file system without free inodes";
        if (refused->message != Str::NameNotValid || refused->reason != std::strerror(ENOSPC))
            return "wrong message or reason: " + refused->reason;
        if (ctx.project_open())
            return "the configuration was opened";
        return "";
    });
}

INSTANTIATE_TEST_SUITE_P(EverySave, SaveFault, ::testing::ValuesIn(savers),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
} // namespace trellan
