// The Windows program carries its icon as the resource Qt's Windows platform
// gives every window (title bar, taskbar): IDI_ICON1.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/paths.h"
#include "common/win_text.h"

namespace trellan {
namespace {

TEST(ProgramIcon, theExecutableHoldsIdiIcon1)
{
    const std::wstring exe = to_utf16(TRELLAN_PROGRAM_EXE);
    const HMODULE module = ::LoadLibraryExW(
        exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << TRELLAN_PROGRAM_EXE << ": " << win_error_text(::GetLastError());
    EXPECT_NE(::FindResourceW(module, L"IDI_ICON1", RT_GROUP_ICON), nullptr);
    ::FreeLibrary(module);
}

} // namespace
} // namespace trellan
