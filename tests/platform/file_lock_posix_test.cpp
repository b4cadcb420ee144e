// Locks between processes on POSIX: what is not a regular file is never
// opened (a FIFO would hang the opener), and a holder's death frees the lock.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/paths.h"
#include "platform/file_lock.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

using Kind = LockAttempt::Kind;

TEST(FileLockPosix, whatIsNotARegularFileIsRefusedUnopened)
{
    test::TempDir dir;
    const auto fifo = dir.path() / "fifo.lock";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto target = dir.path() / "target";
    test::write_file(target, "keep");
    const auto link = dir.path() / "link.lock";
    // The target exists and holds text, so a refusal here comes from the link itself, and the read
    // after the loop shows whether something wrote through it.
    std::filesystem::create_symlink(target, link);
    const auto dangling = dir.path() / "dangling.lock";
    std::filesystem::create_symlink(dir.path() / "nowhere", dangling);

    const struct {
        std::filesystem::path path;
        LockPathKind found;
    } cases[] = {{fifo, LockPathKind::fifo},
                 {link, LockPathKind::link},
                 {dangling, LockPathKind::link},
                 {"/dev/null", LockPathKind::device}};
    for (const auto& c : cases) {
        const LockAttempt attempt = try_lock_file(c.path.string(), "mine");
        EXPECT_EQ(attempt.kind, Kind::refused) << c.path;
        EXPECT_EQ(attempt.found, c.found) << c.path;
        // Reading the holder has to refuse the same paths: opening the FIFO for reading would
        // block, since it has no writer.
        EXPECT_EQ(lock_holder_text(c.path.string()), "") << c.path;
    }
    EXPECT_EQ(test::read_file(target), "keep") << "a link's target is never written";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere")) << "nor created";
}

TEST(FileLockPosix, theHoldersDeathFreesTheLock)
{
    test::TempDir dir;
    const std::string path = utf8_from_path(dir.path() / "x.lock");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The lock lives in this local, which stays in scope through pause(), so the child holds
        // it until it is killed.
        const LockAttempt held = try_lock_file(path, "program=child\n");
        const char c = held.kind == Kind::taken ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    // Blocks until the child has tried the lock, so the parent's attempt cannot come first. With
    // the parent's write end closed, a child that dies early gives 0 bytes here instead of a hang.
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(c, 'y');

    const LockAttempt busy = try_lock_file(path, "program=parent\n");
    EXPECT_EQ(busy.kind, Kind::busy);
    EXPECT_EQ(busy.holder, "program=child\n");

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL runs no destructor, so the release is the kernel's doing; waitpid has returned by
    // now, so the child is gone before this attempt.
    EXPECT_EQ(try_lock_file(path, "program=parent\n").kind, Kind::taken);
}

} // namespace
} // namespace trellan
