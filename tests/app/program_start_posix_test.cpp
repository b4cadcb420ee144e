// Starting and ending where the field puts the program: a folder it cannot
// write to, a second copy on the same folder, a copy that crashed, and an end
// requested from outside while the settings cannot be written. Real folders,
// a read-only mount in a namespace of the test's own, real processes.
#include <gtest/gtest.h>

#include <QLockFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/main_window.h"
#include "app/program.h"
#include "common/paths.h"
#include "i18n/language.h"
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
// Killed, it leaves its lock file behind as a crash would.
class FolderHolder {
public:
    explicit FolderHolder(const fs::path& dir)
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            QLockFile lock(qs(utf8_from_path(dir / folder_lock_name)));
            lock.setStaleLockTime(0);
            const char held = lock.tryLock(0) ? '1' : '0';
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
