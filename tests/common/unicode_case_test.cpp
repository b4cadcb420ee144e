// Names compared as Windows compares folder names: each character mapped to
// its simple uppercase, from the table generated from UnicodeData.txt.
#include "common/unicode_case.h"

#include <gtest/gtest.h>

namespace trellan {
namespace {

TEST(FolderNameKey, NamesThatDifferOnlyInCaseAreOne)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"Plant A", "PLANT a", true},
        {"Ärger Ünd Öl", "ärger ünd öl", true},
        {"Привет", "ПРИВЕТ", true},
        {"Σίσυφος", "ΣΊΣΥΦΟΣ", true}, // final sigma ς maps to Σ as σ does
        {"ǆ", "ǅ", true}, // titlecase and lowercase digraphs map to Ǆ
        {"ı", "i", true}, // dotless i maps to I
        {"ſ", "s", true}, // long s maps to S
        {"ÿ", "Ÿ", true}, // across blocks: U+00FF to U+0178
        {"𐐨", "𐐀", true}, // Deseret, beyond the 16-bit range
        {"straße", "STRASSE", false}, // ß has no one-character uppercase
        {"ﬀ", "FF", false}, // nor has the ligature
        {"\xE2\x84\xAA", "k", false}, // the Kelvin sign is no lowercase k's uppercase
        {"İ", "i", false}, // I with dot is uppercase already; i maps to I
        {"Plant 1", "Plant 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(same_folder_name(c.a, c.b), c.same);
        EXPECT_EQ(folder_name_key(c.a) == folder_name_key(c.b), c.same);
    }
    EXPECT_EQ(folder_name_key("Café 水"), "CAFÉ 水");
    EXPECT_EQ(folder_name_key("a\xFF"), "a\xFF") << "bytes that are not UTF-8 stay";
}

TEST(UnicodeCategories, ControlAndFormatCharacters)
{
    for (const char32_t c : {0x00, 0x1F, 0x7F, 0x80, 0x85, 0x9F})
        EXPECT_TRUE(is_control_character(c)) << std::hex << static_cast<int>(c);
    for (const char32_t c : {0x20, 0xA0, 0x200E, 0xFEFF})
        EXPECT_FALSE(is_control_character(c)) << std::hex << static_cast<int>(c);
    for (const char32_t c :
         {0xAD, 0x200C, 0x200D, 0x200E, 0x200F, 0x202A, 0x202E, 0x2066, 0x2069, 0xFEFF, 0xE0001})
        EXPECT_TRUE(is_format_character(c)) << std::hex << static_cast<int>(c);
    for (const char32_t c : {0x41, 0x85, 0x2010, 0x2070, 0xFFFD})
        EXPECT_FALSE(is_format_character(c)) << std::hex << static_cast<int>(c);
    EXPECT_EQ(simple_uppercase(U'a'), U'A');
    EXPECT_EQ(simple_uppercase(U'A'), U'A');
    EXPECT_EQ(simple_uppercase(U'ß'), U'ß');
}

} // namespace
} // namespace trellan
