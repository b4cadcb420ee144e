// Starting and ending where the field puts the program: a folder it cannot
// write to, a second copy on the same folder, a copy that crashed, and an end
// requested from outside while the settings cannot be written. Real folders,
// a read-only mount in a namespace of the test's own, real processes.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/main_window.h"
#include "app/program.h"
#include "common/paths.h"
#include "i18n/language.h"
#include "platform/file_lock.h"
#include "robustness/child_check.h"
#include "support/fake_services.h"
#include "support/temp_dir.h"
#include "view/form.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;

std::string folder_text(const test::TempDir& dir)
{
    return utf8_from_path(dir.path());
}

// How the message that the settings of the program folder `folder` were not
// saved begins, before the system's reason.
std::string settings_not_saved(const std::string& folder)
{
    return fill_placeholders(default_text(Str::SettingsNotSaved),
                             std::vector<std::string>{join_path(folder, "Trellan.xml"), ""});
}

TEST(ProgramStart, writableFolder_noMessage_andTheProgramRuns)
{
    test::TempDir dir;
    test::FakeServices fake;
    Program program(fake.services, folder_text(dir));
    EXPECT_TRUE(program.may_run());
    EXPECT_TRUE(fake.boxes.shown.empty());
    // The probe file is gone again; only the folder's lock stays while running.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.is_directory() || entry.path().filename() == folder_lock_name)
            << entry.path();
}

TEST(ProgramStart, readOnlyFolder_oneMessageNamingIt_andTheProgramRunsOn)
{
    test::TempDir dir;
    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        fs::create_directory(dir / folder);
    const std::string folder = folder_text(dir);
    // Root ignores permission bits, so the folder is made read-only by a
    // mount, in a namespace of the child's own.
    EXPECT_CHILD_CHECK_PASSES([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0)
            throw test::CannotCheckHere{std::string("no mount namespace: ") + std::strerror(errno)};
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
                0)
            throw test::CannotCheckHere{std::string("cannot mount read-only: ") +
                                        std::strerror(errno)};
        test::FakeServices fake;
        Program program(fake.services, folder);
        const std::vector<std::string> expected = {fill_placeholders(
            default_text(Str::ProgramFolderNotWritable), std::vector<std::string>{folder})};
        if (fake.boxes.errors() != expected)
            return fake.boxes.errors().empty() ? "no message"
                                               : "shown: " + fake.boxes.errors().front();
        if (!program.may_run())
            return "the program did not run on";
        // Its close cannot save the settings either; that is said from the
        // string table too.
        program.main_window().close();
        const std::string not_saved = settings_not_saved(folder);
        if (fake.boxes.errors().size() != 2 || !fake.boxes.errors()[1].starts_with(not_saved))
            return "at close: " + (fake.boxes.errors().size() == 2 ? fake.boxes.errors()[1]
                                                                   : std::string("no message"));
        return "";
    });
}

// Another process that holds the program folder as a running copy does.
// Killed, it leaves its lock file behind as a crash would; its system lock
// ends with it.
class FolderHolder {
public:
    explicit FolderHolder(const fs::path& dir)
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            const LockAttempt lock =
                try_lock_file(utf8_from_path(dir / folder_lock_name), "program=window\n");
            const char held = lock.kind == LockAttempt::Kind::taken ? '1' : '0';
            (void)!::write(ready[1], &held, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char held = '0';
        (void)!::read(ready[0], &held, 1);
        ::close(ready[0]);
        if (held != '1')
            throw std::runtime_error("the other process could not take the folder");
    }
    ~FolderHolder() { crash(); }

    void crash()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

TEST(ProgramStart, secondCopyOnTheSameFolder_isToldAndMayNotRun_untilTheFirstIsGone)
{
    test::TempDir dir;
    FolderHolder first(dir.path());
    {
        test::FakeServices fake;
        Program second(fake.services, folder_text(dir));
        EXPECT_FALSE(second.may_run());
        const std::vector<std::string> expected = {fill_placeholders(
            default_text(Str::AlreadyRunning), std::vector<std::string>{folder_text(dir)})};
        EXPECT_EQ(fake.boxes.errors(), expected);
    }
    EXPECT_TRUE(fs::exists(dir / folder_lock_name)) << "the refused copy removed the other's lock";

    // A copy that crashed leaves its lock file; the next start takes it over.
    first.crash();
    ASSERT_TRUE(fs::exists(dir / folder_lock_name));
    test::FakeServices fake;
    Program next(fake.services, folder_text(dir));
    EXPECT_TRUE(next.may_run());
    EXPECT_TRUE(fake.boxes.shown.empty());
}

TEST(ProgramEnd, settingsThatCannotBeWritten_boxOnClose_standardErrorOnARequestFromOutside)
{
    for (const bool from_outside : {false, true}) {
        SCOPED_TRACE(from_outside ? "request from outside" : "close box");
        test::TempDir dir;
        test::FakeServices fake;
        Program program(fake.services, folder_text(dir));
        // A folder in the way fails the save for anyone, root included.
        fs::create_directory(dir / "Trellan.xml");
        TFTrellaneFirmWare& main = program.main_window();
        main.show();

        testing::internal::CaptureStderr();
        if (from_outside)
            main.close_on_request();
        else
            main.close();
        const std::string standard_error = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(main.isVisible());
        const std::string reason = std::strerror(EISDIR);
        const std::string not_saved = settings_not_saved(folder_text(dir));
        if (from_outside) {
            EXPECT_TRUE(fake.boxes.shown.empty()) << "a box no one answers holds up the end";
            EXPECT_NE(standard_error.find(reason), std::string::npos) << standard_error;
            EXPECT_NE(standard_error.find(not_saved), std::string::npos) << standard_error;
        } else {
            ASSERT_EQ(fake.boxes.errors().size(), 1u);
            EXPECT_NE(fake.boxes.errors()[0].find(reason), std::string::npos);
            EXPECT_TRUE(fake.boxes.errors()[0].starts_with(not_saved)) << fake.boxes.errors()[0];
            EXPECT_EQ(standard_error, "");
        }
    }
}

} // namespace
} // namespace trellan

namespace trellan {
namespace {

// A lock file left empty or garbled (a power cut in mid-write, an editor)
// whose system lock is free is taken over; the file then names this copy.
TEST(ProgramStart, emptyOrGarbledLockFileThatNobodyHolds_isTakenOver)
{
    for (const std::string& left : {std::string(), std::string("\0\xFF garbage", 10)}) {
        test::TempDir dir;
        test::write_file(dir / folder_lock_name, left);
        test::FakeServices fake;
        Program program(fake.services, folder_text(dir));
        EXPECT_TRUE(program.may_run());
        EXPECT_TRUE(fake.boxes.shown.empty());
        EXPECT_NE(test::read_file(dir / folder_lock_name).find("program=window"),
                  std::string::npos);
    }
}

// Where the lock belongs stands something that is not a file: it is never
// opened (a pipe would block, a link could lead anywhere); the program says
// what it found and where, and ends.
TEST(ProgramStart, lockPathThatIsNoRegularFile_isNamedAndTheProgramEnds)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&, const fs::path&)> make;
        Str found;
    };
    const Case cases[] = {
        {"pipe", [](const fs::path& lock, const fs::path&) { ::mkfifo(lock.c_str(), 0600); },
         Str::FoundFifo},
        {"folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); },
         Str::FoundFolder},
        {"link to a file",
         [](const fs::path& lock, const fs::path& outside) {
             test::write_file(outside, "outside");
             fs::create_symlink(outside, lock);
         },
         Str::FoundLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::TempDir elsewhere;
        const fs::path lock = dir / folder_lock_name;
        c.make(lock, elsewhere / "target");
        const auto before = fs::symlink_status(lock).type();
        test::FakeServices fake;
        Program program(fake.services, folder_text(dir));
        EXPECT_FALSE(program.may_run());
        const std::vector<std::string> expected = {fill_placeholders(
            default_text(Str::LockNotAFile),
            std::vector<std::string>{utf8_from_path(lock), default_text(c.found)})};
        EXPECT_EQ(fake.boxes.errors(), expected);
        EXPECT_EQ(fs::symlink_status(lock).type(), before) << "what stood there was changed";
        if (fs::exists(elsewhere / "target")) {
            EXPECT_EQ(test::read_file(elsewhere / "target"), "outside");
        }
    }
}

} // namespace
} // namespace trellan
