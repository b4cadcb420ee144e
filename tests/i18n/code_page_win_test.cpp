// A language file without a byte-order mark on Windows is read in the
// system's ANSI code page. Registered to run under a Polish locale, where
// Wine's ANSI code page is Windows-1250.
#include <gtest/gtest.h>

#include <windows.h>

#include "i18n/language.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

TEST(LanguageFileCodePage, fileWithoutMark_isReadInTheAnsiCodePage)
{
    if (::GetACP() != 1250)
        GTEST_SKIP() << "the ANSI code page is " << ::GetACP() << ", not Windows-1250";
    test::TempDir dir;
    // Windows-1250: 0xB9 a with ogonek, 0xB3 l with stroke, 0x9C s with
    // acute, 0xB6 the pilcrow as in Windows-1252.
    test::write_file(dir / "Polski.lng", "STR0 = Pocz\xB9tek\r\n"
                                         "STR14 = Zamknij \xB3\x9C\r\n"
                                         "STR55 = \xB6 na \xB6\r\n");
    AppContext ctx;
    Set_Default_Lang(ctx);
    const LangFileReport report = Load_Lang_File(ctx, dir / "Polski.lng");
    EXPECT_TRUE(report.status.ok()) << report.status.message();
    EXPECT_EQ(report.applied, 3);
    EXPECT_EQ(ctx.Lang_Strings[0], "Pocz\xC4\x85tek");
    EXPECT_EQ(ctx.Lang_Strings[14], "Zamknij \xC5\x82\xC5\x9B");
    EXPECT_EQ(ctx.Lang_Strings[55], " na ");
}

} // namespace
} // namespace trellan
