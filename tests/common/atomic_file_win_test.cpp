// Atomic saves and reads with the Win32 file functions: the old file survives
// every refusal, names in any script work, and only disk files are read.
#include "common/atomic_file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "common/paths.h"
#include "common/win_handle.h"
#include "common/win_text.h"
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

// Makes `link` a symbolic link to the folder `target`. Wine takes
// CreateSymbolicLinkW but makes nothing; there a link of the Linux side (which
// Wine shows as a reparse point) is made with its own ln. False when neither
// works here.
bool make_folder_link(const fs::path& link, const fs::path& target)
{
    ::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY |
                              SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (is_link(link))
        return true;
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (!unix_name)
        return false;
    const char* from = unix_name(target.c_str());
    const char* to = unix_name(link.c_str());
    if (!from || !to)
        return false;
    std::wstring command = L"ln -s \"" + to_utf16(from) + L"\" \"" + to_utf16(to) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &info))
        return false;
    ::WaitForSingleObject(info.hProcess, 10000);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    for (int i = 0; i < 50 && !is_link(link); ++i)
        ::Sleep(20);
    return is_link(link);
}

// A folder to save into that is a symbolic link (a reparse point) is refused,
// and nothing lands where it leads.
TEST(WindowsAtomicSave, folderThatIsASymbolicLink_isRefused_nothingWrittenThrough)
{
    test::TempDir dir;
    fs::create_directories(dir / "outside" / "bin");
    fs::create_directories(dir / "PROJECTS" / "Plant B");
    const fs::path conf_link = dir / "PROJECTS" / "Plant A";
    const fs::path bin_link = dir / "PROJECTS" / "Plant B" / "bin";
    if (!make_folder_link(conf_link, dir / "outside") ||
        !make_folder_link(bin_link, dir / "outside" / "bin"))
        GTEST_SKIP() << "no symbolic links can be made here";
    for (const fs::path& link : {conf_link, bin_link}) {
        EXPECT_TRUE(is_link(link)) << utf8_from_path(link);
        EXPECT_FALSE(is_real_folder(link)) << utf8_from_path(link);
    }
    EXPECT_TRUE(is_real_folder(dir / "PROJECTS" / "Plant B"));

    const Status through_conf = save_file_atomic(conf_link / "ParGen.xml", "new", {}, 1);
    ASSERT_FALSE(through_conf.ok());
    EXPECT_NE(through_conf.message().find("is a link"), std::string::npos)
        << through_conf.message();
    const Status through_bin = save_file_atomic(bin_link / "bank.bin", "new", {}, 2);
    ASSERT_FALSE(through_bin.ok());
    EXPECT_NE(through_bin.message().find("is a link"), std::string::npos) << through_bin.message();
    EXPECT_EQ(entries_in(dir / "outside"), 1u);
    EXPECT_EQ(entries_in(dir / "outside" / "bin"), 0u);
}

// A save killed half-way leaves its temporary file; the next save of that
// file removes it, but not the one a running save still holds open, nor a
// file that only looks alike.
TEST(WindowsAtomicSave, temporaryFileOfAKilledSave_isRemovedByTheNextSave)
{
    test::TempDir dir;
    const fs::path path = dir / "Trellan.xml";
    test::write_file(path, "old");
    test::write_file(dir / ".Trellan.xml.tmp-0123abcd", "torn");
    test::write_file(dir / ".Trellan.xml.tmp-notours!", "kept");
    const fs::path running = dir / ".Trellan.xml.tmp-89abcdef";
    const WinHandle held(::CreateFileW(running.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.valid());

    ASSERT_TRUE(save_file_atomic(path, "new").ok());
    EXPECT_EQ(test::read_file(path), "new");
    EXPECT_FALSE(fs::exists(dir / ".Trellan.xml.tmp-0123abcd"));
    EXPECT_TRUE(fs::exists(dir / ".Trellan.xml.tmp-notours!"));
    EXPECT_TRUE(fs::exists(running));
}

// Wine takes paths of any length, Windows only in the \\?\ form: this is the
// form every file function is handed.
TEST(WindowsLongPaths, longFullPathsTakeTheLongForm_othersStayAsTheyAre)
{
    const std::wstring name(120, L'n');
    const struct {
        std::wstring path;
        std::wstring want;
    } cases[] = {
        {L"C:\\short\\ParGen.xml", L"C:\\short\\ParGen.xml"},
        {L"C:\\" + name + L"/" + name + L"\\.\\x\\..\\bank.bin",
         L"\\\\?\\C:\\" + name + L"\\" + name + L"\\bank.bin"},
        {L"\\\\server\\share\\" + name + L"\\" + name,
         L"\\\\?\\UNC\\server\\share\\" + name + L"\\" + name},
        {L"\\\\?\\C:\\" + name + L"\\" + name, L"\\\\?\\C:\\" + name + L"\\" + name},
        {name + L"\\" + name + L"\\relative", name + L"\\" + name + L"\\relative"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win_path(c.path), c.want) << from_utf16(c.path);
}

// Removes a tree whatever the length of its paths.
void remove_deep(const fs::path& folder)
{
    for (const FolderEntry& entry : list_folder(folder)) {
        if (entry.folder)
            remove_deep(folder / entry.name);
        else
            ::DeleteFileW(win_path(folder / entry.name).c_str());
    }
    ::RemoveDirectoryW(win_path(folder).c_str());
}

// A program folder deeper than 260 characters: every save, read, listing and
// keeping still works, and messages show the path as the user knows it.
TEST(WindowsLongPaths, deepFolder_savesReadsListsAndKeeps)
{
    test::TempDir dir;
    fs::path deep = dir.path();
    while (deep.native().size() < 300) {
        deep /= std::wstring(40, L'd');
        ASSERT_TRUE(create_folder(deep).ok()) << utf8_from_path(deep);
    }
    const fs::path conf = deep / path_from_utf8("Plant \xC3\x84");
    ASSERT_TRUE(create_folder(conf).ok());
    ASSERT_TRUE(create_folder(conf / "bin").ok());
    EXPECT_TRUE(is_real_folder(conf));
    EXPECT_TRUE(is_folder(conf / "bin"));

    const fs::path image = conf / "bin" / "bank.bin";
    ASSERT_TRUE(save_file_atomic(image, std::string(2048, 'a'), {}, 2).ok());
    ASSERT_TRUE(save_file_atomic(image, std::string(2048, 'b'), {}, 2).ok());
    EXPECT_TRUE(trellan::is_regular_file(image));
    EXPECT_TRUE(is_readable_file(image));
    const auto back = read_file(image);
    ASSERT_TRUE(back) << back.message();
    EXPECT_EQ(*back, std::string(2048, 'b'));

    const auto listed = list_folder(deep);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(utf8_from_path(listed[0].name), "Plant \xC3\x84");
    EXPECT_TRUE(listed[0].folder);
    EXPECT_FALSE(listed[0].link);

    const auto kept = keep_beside(image, ".unreadable");
    ASSERT_TRUE(kept) << kept.message();
    EXPECT_EQ(read_file(*kept).value(), std::string(2048, 'b'));

    const Status refused = save_file_atomic(conf / "missing" / "f", "x");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.message().find("\\\\?\\"), std::string::npos) << refused.message();
    EXPECT_NE(refused.message().find(utf8_from_path(conf)), std::string::npos) << refused.message();
    remove_deep(dir.path() / std::wstring(40, L'd'));
}

} // namespace
} // namespace trellan
