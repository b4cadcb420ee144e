/*
 * Checks saving, setting aside and reading whole files against real temporary folders. A save is
 * judged first by its Status and then by what is on disk: the content, the mode bits and the
 * number of entries, which would reveal a leftover temporary file. Failures are staged either with
 * a write function handed to the save or with folder permissions and an unprivileged run. The mode
 * tests take their cases from a table in which each row prepares what stands at the path before
 * the save.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/atomic_file.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

using test::TempDir;

// Counts direct children of any kind, folders included, without descending into them.
int entries(const std::filesystem::path& dir)
{
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

TEST(SaveFileAtomic, CreatesAndReplaces)
{
    TempDir dir;
    const auto path = dir / "f.bin";
    ASSERT_TRUE(save_file_atomic(path, "first").ok());
    EXPECT_EQ(test::read_file(path), "first");
    // The explicit length keeps the zero byte and what follows it; built from the literal alone,
    // the string would end after "a".
    ASSERT_TRUE(save_file_atomic(path, std::string("a\0b", 3)).ok());
    EXPECT_EQ(test::read_file(path), std::string("a\0b", 3));
    EXPECT_EQ(entries(dir.path()), 1) << "no temporary file is left behind";
}

TEST(SaveFileAtomic, WriterFailingPartWayKeepsTheOldFile)
{
    TempDir dir;
    const auto path = dir / "f.xml";
    test::write_file(path, "old content");
    std::size_t budget = 4;
    // Simulates a disk that fills up. Offered all 26 bytes, it takes 4 and reports a short write,
    // and the next call fails. The save must therefore go on after a short count instead of taking
    // it for success.
    WriteFn fails_after_4 = [&](int fd, const void* data, std::size_t size) -> ssize_t {
        if (budget == 0) {
            // The expected message text comes from errno, so it has to be set before returning -1.
            errno = ENOSPC;
            return -1;
        }
        const std::size_t n = std::min(size, budget);
        budget -= n;
        return ::write(fd, data, n);
    };
    const Status st = save_file_atomic(path, "new content that is longer", fails_after_4);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.message().find("No space left on device"), std::string::npos) << st.message();
    EXPECT_NE(st.message().find("f.xml"), std::string::npos);
    EXPECT_EQ(test::read_file(path), "old content");
    // A single entry means the partly written temporary file was removed.
    EXPECT_EQ(entries(dir.path()), 1);
}

TEST(SaveFileAtomic, TargetThatIsAFolderIsRefused)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "d");
    const Status st = save_file_atomic(dir / "d", "x");
    EXPECT_FALSE(st.ok());
    // The folder is empty, so removing it to make room would have been possible; it must still be
    // there.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "d"));
}

TEST(SaveFileAtomic, MissingFolderIsReported)
{
    TempDir dir;
    const Status st = save_file_atomic(dir / "nope" / "f", "x");
    EXPECT_FALSE(st.ok());
    // The save does not create missing parent folders.
    EXPECT_NE(st.message().find("No such file or directory"), std::string::npos) << st.message();
}

#ifndef _WIN32 // POSIX folder permissions
TEST(SaveFileAtomic, ReadOnlyFolderKeepsTheOldFile)
{
    TempDir dir;
    const auto path = dir / "f";
    test::write_file(path, "old");
    ::chmod(dir.path().c_str(), 0555);
    ::chmod(path.c_str(), 0666);
    // The file itself is writable by everybody, so the refusal can only come from the folder's
    // missing write bit. A save that wrote in place would succeed here and fail the test.
    const bool refused = test::run_unprivileged([&] {
        const Status st = save_file_atomic(path, "new");
        return !st.ok() && st.message().find("Permission denied") != std::string::npos;
    });
    EXPECT_TRUE(refused);
    EXPECT_EQ(test::read_file(path), "old");
}
#endif

#ifndef _WIN32 // POSIX file modes
TEST(SaveFileAtomic, KeepsThePermissionsOfTheReplacedFile)
{
    TempDir dir;
    const auto path = dir / "f";
    test::write_file(path, "old");
    ::chmod(path.c_str(), 0640);
    // The replacement is a new file, so it has 0640 only if the save carries the mode over; with
    // the common umask of 022 a plain new file would get 0644.
    ASSERT_TRUE(save_file_atomic(path, "new").ok());
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// What an atomic save replaces decides the new file's mode: only a regular
// file passes on its permission bits, and never the special ones. A link or a
// device is replaced itself, so what it points at says nothing.
struct ReplacedKind {
    const char* name;
    // Makes `path` (and whatever it points at) in `dir`.
    void (*make)(const std::filesystem::path& dir, const std::filesystem::path& path);
    bool keeps_0750; // true: the new file has 0750, else the default mode
};

void PrintTo(const ReplacedKind& c, std::ostream* os)
{
    *os << c.name;
}

// The umask can only be read by setting it, so it is set to 0 and put back at once. It belongs to
// the whole process, so no other thread may create files in between. A mask of 022 gives 0644.
mode_t default_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void make_setuid_program(const std::filesystem::path& path)
{
    // The mode is set after writing, because a write can clear the set-user-ID bit.
    test::write_file(path, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(path.c_str(), 04750), 0);
}

// The regular files start as 04750 and 03750, and both must end as 0750. The fifo is also created
// with 0750 but must not pass it on, so the kind of entry decides, not its bits. The makers return
// void because ASSERT_EQ leaves the function with a plain return.
const ReplacedKind replaced_kinds[] = {
    {"nothing_defaultMode", [](const auto&, const auto&) {}, false},
    {"regularFileWithSetUserId_keepsOnlyPermissionBits",
     [](const auto&, const auto& path) { make_setuid_program(path); }, true},
    {"regularFileWithSetGroupIdAndSticky_keepsOnlyPermissionBits",
     [](const auto&, const auto& path) {
         test::write_file(path, "old");
         ASSERT_EQ(::chmod(path.c_str(), 03750), 0);
     },
     true},
    {"linkToSetUserIdFile_defaultMode",
     [](const auto& dir, const auto& path) {
         make_setuid_program(dir / "program");
         std::filesystem::create_symlink(dir / "program", path);
     },
     false},
    {"linkToDevNull_defaultMode",
     [](const auto&, const auto& path) { std::filesystem::create_symlink("/dev/null", path); },
     false},
    {"fifo_defaultMode",
     [](const auto&, const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0750), 0); }, false},
};

class SaveFileAtomicMode : public ::testing::TestWithParam<ReplacedKind> {};

TEST_P(SaveFileAtomicMode, newFileModeComesOnlyFromAReplacedRegularFile)
{
    TempDir dir;
    const auto path = dir / "f";
    GetParam().make(dir.path(), path);
    struct stat dev_null_before {};
    ::stat("/dev/null", &dev_null_before);

    ASSERT_TRUE(save_file_atomic(path, "new").ok());

    struct stat st {};
    // lstat looks at the entry itself. With stat, a link left in place would pass for the regular
    // file it points at.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask 07777 includes the set-ID and sticky bits, so one carried over would show.
    EXPECT_EQ(st.st_mode & 07777, GetParam().keeps_0750 ? 0750u : default_file_mode());
    EXPECT_EQ(test::read_file(path), "new");
    // What a link pointed at is left alone.
    if (std::filesystem::exists(dir / "program")) {
        EXPECT_EQ(test::read_file(dir / "program"), "#!/bin/sh\n");
        struct stat program {};
        ::stat((dir / "program").c_str(), &program);
        EXPECT_EQ(program.st_mode & 07777, 04750u);
    }
    struct stat dev_null_after {};
    ::stat("/dev/null", &dev_null_after);
    // A mode change that followed the link would have altered the device for the whole system.
    EXPECT_EQ(dev_null_after.st_mode, dev_null_before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveFileAtomicMode, ::testing::ValuesIn(replaced_kinds),
                         [](const auto& param_info) { return std::string(param_info.param.name); });
#endif

// Keeping a file aside never replaces another one and never changes it.
TEST(KeepBeside, copiesExactly_underAFreeName_neverReplacing)
{
    TempDir dir;
    const auto path = dir / "ParGen.xml";
    // The length of 16 covers 9 bytes of tag, the zero byte, 0xFF and the 5 characters of " torn".
    const std::string bytes("<Par_Gen>\0\xFF torn", 16);
    test::write_file(path, bytes);
    test::write_file(dir / "ParGen.xml.unreadable", "older copy");

    // The plain name is taken, so numbering starts at 2. This call must not create the file, or
    // the keep_beside call after it would get -3.
    EXPECT_EQ(free_name_beside(path, ".unreadable"), dir / "ParGen.xml.unreadable-2");
    const auto kept = keep_beside(path, ".unreadable");
    ASSERT_TRUE(kept) << kept.message();
    EXPECT_EQ(*kept, dir / "ParGen.xml.unreadable-2");
    EXPECT_EQ(test::read_file(*kept), bytes);
    EXPECT_EQ(test::read_file(path), bytes);
    EXPECT_EQ(test::read_file(dir / "ParGen.xml.unreadable"), "older copy");
    EXPECT_EQ(keep_beside(path, ".unreadable").value(), dir / "ParGen.xml.unreadable-3");

    // Nothing there any more: nothing to keep, and nothing made.
    const auto none = keep_beside(dir / "gone.xml", ".unreadable");
    ASSERT_TRUE(none) << none.message();
    EXPECT_TRUE(none->empty());
    // The four are the original, the older copy and the copies numbered 2 and 3.
    EXPECT_EQ(entries(dir.path()), 4);
}

TEST(ReadFile, BoundsAndKinds)
{
    TempDir dir;
    test::write_file(dir / "f", "12345");
    EXPECT_EQ(read_file(dir / "f").value(), "12345");
    // A file of 5 bytes over a limit of 4 is an error, not a shortened result.
    EXPECT_FALSE(read_file(dir / "f", 4).ok());
    EXPECT_FALSE(read_file(dir / "missing").ok());
    EXPECT_FALSE(read_file(dir.path()).ok());
}

} // namespace
} // namespace trellan
