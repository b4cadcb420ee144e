// Atomic saves and reads with the Win32 file functions: the old file survives
// every refusal, names in any script work, and only disk files are read.
#include "common/atomic_file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "common/paths.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;

std::size_t entries_in(const fs::path& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(WindowsAtomicSave, readOnlyTarget_isRefusedWithReason_oldFileAndFolderUnchanged)
{
    test::TempDir dir;
    const fs::path path = dir / "Trellan.xml";
    test::write_file(path, "old");
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    const Status st = save_file_atomic(path, "new");
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.message().find("Trellan.xml"), std::string::npos) << st.message();
    EXPECT_EQ(test::read_file(path), "old");
    EXPECT_EQ(entries_in(dir.path()), 1u) << "the temporary file is left behind";
}

TEST(WindowsAtomicSave, targetThatIsAFolder_isRefused_folderKept)
{
    test::TempDir dir;
    const fs::path path = dir / "ParGen.xml";
    fs::create_directory(path);
    EXPECT_FALSE(save_file_atomic(path, "new").ok());
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(WindowsAtomicSave, unicodeFolderAndName_roundTrip)
{
    test::TempDir dir;
    const fs::path folder =
        dir.path() / path_from_utf8("PROJECTS/\xC3\x89t\xC3\xA9 \xE6\xB0\xB4 \xF0\x9F\x94\xA7");
    fs::create_directories(folder);
    const fs::path path = folder / path_from_utf8("b\xC3\xA4nk.bin");
    ASSERT_TRUE(save_file_atomic(path, "first").ok());
    ASSERT_TRUE(save_file_atomic(path, std::string(2048, '\x5a')).ok());
    const auto back = read_file(path_from_utf8(utf8_from_path(path)));
    ASSERT_TRUE(back) << back.message();
    EXPECT_EQ(*back, std::string(2048, '\x5a'));
    EXPECT_EQ(entries_in(folder), 1u);
}

TEST(WindowsReadFile, onlyDiskFilesAreRead)
{
    test::TempDir dir;
    fs::create_directory(dir / "folder");
    for (const fs::path& path : {dir / "folder", dir / "NUL", dir / "CON", dir / "missing.xml"}) {
        SCOPED_TRACE(utf8_from_path(path));
        const auto r = read_file(path);
        EXPECT_FALSE(r);
        EXPECT_FALSE(trellan::is_regular_file(path));
    }
    test::write_file(dir / "big", std::string(100, 'x'));
    EXPECT_FALSE(read_file(dir / "big", 99));
    EXPECT_TRUE(read_file(dir / "big", 100));
}

} // namespace
} // namespace trellan
