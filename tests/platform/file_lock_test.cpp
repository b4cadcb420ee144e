// Locks between processes: held against a second opener, readable while
// held, taken over whatever a dead holder left in the file.
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include "common/paths.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

using Kind = LockAttempt::Kind;

TEST(FileLock, heldAgainstASecondOpener_andFreeOnceReleased)
{
    test::TempDir dir;
    const std::string path = utf8_from_path(dir.path() / "x.lock");
    LockAttempt first = try_lock_file(path, "program=window\n");
    ASSERT_EQ(first.kind, Kind::taken) << first.reason;
    EXPECT_TRUE(first.lock.held());

    // Each opening is a holder of its own, in this process too.
    const LockAttempt second = try_lock_file(path, "program=console\n");
    EXPECT_EQ(second.kind, Kind::busy);
    EXPECT_EQ(second.holder, "program=window\n");
    EXPECT_EQ(lock_holder_text(path), "program=window\n") << "readable while held";

    first.lock = FileLock();
    const LockAttempt third = try_lock_file(path, "program=console\n");
    EXPECT_EQ(third.kind, Kind::taken);
    EXPECT_EQ(lock_holder_text(path), "program=console\n");
}

// What a power cut or a crash leaves never blocks: the file's text does not
// decide the lock.
TEST(FileLock, whateverTheFileHolds_aFreeLockIsTaken)
{
    for (const std::string& left :
         {std::string(), std::string("\xff\x00garbage", 9), std::string(100000, 'x')}) {
        test::TempDir dir;
        const auto path = dir.path() / "x.lock";
        test::write_file(path, left);
        const LockAttempt attempt = try_lock_file(utf8_from_path(path), "mine");
        EXPECT_EQ(attempt.kind, Kind::taken) << attempt.reason;
        EXPECT_EQ(lock_holder_text(utf8_from_path(path)), "mine");
    }
}

TEST(FileLock, aFolderIsNeverOpened)
{
    test::TempDir dir;
    const LockAttempt attempt = try_lock_file(utf8_from_path(dir.path()), "mine");
    EXPECT_EQ(attempt.kind, Kind::refused);
    EXPECT_EQ(attempt.found, LockPathKind::folder);
}

TEST(FileLock, aMissingFolderIsRefusedWithTheSystemsReason)
{
    test::TempDir dir;
    const LockAttempt attempt = try_lock_file(utf8_from_path(dir.path() / "no" / "x.lock"), "mine");
    EXPECT_EQ(attempt.kind, Kind::refused);
    EXPECT_FALSE(attempt.reason.empty());
}

} // namespace
} // namespace trellan
