#include <gtest/gtest.h>

#include "common/text_to_int.h"

namespace trellan {
namespace {

struct Case {
    const char* text;
    std::int32_t expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class TextToInt : public ::testing::TestWithParam<Case> {};

TEST_P(TextToInt, ConvertsOrFallsBack)
{
    EXPECT_EQ(Text_To_Int(GetParam().text, -7), GetParam().expected)
        << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextToInt,
    ::testing::Values(
        Case{"10", 10}, Case{"  10", 10}, // leading blanks are allowed
        Case{"10 ", -7}, // a trailing blank is not
        Case{"\t10", -7}, // only spaces count as blanks
        Case{"+10", 10}, Case{"-10", -10}, Case{"- 10", -7}, Case{"010", 10}, // never octal
        Case{"$0A", 10}, Case{"x0A", 10}, Case{"X0a", 10}, Case{"0x0A", 10}, Case{"0X0a", 10},
        Case{"-$10", -16}, Case{"", -7}, Case{"   ", -7}, Case{"-", -7}, Case{"$", -7},
        Case{"0x", -7}, Case{"x", -7}, Case{"1a", -7}, Case{"$G", -7},
        Case{"2147483647", 2147483647}, Case{"-2147483648", INT32_MIN}, Case{"2147483648", -7},
        Case{"-2147483649", -7}, Case{"99999999999999999999", -7}, Case{"$7FFFFFFF", 2147483647},
        Case{"$FFFFFFFF", -1}, // eight hex digits are a 32-bit pattern
        Case{"0x80000000", INT32_MIN}, Case{"$100000000", -7}, // nine digits never fit
        Case{"$0000000A", 10}, Case{"1.5", -7},
        Case{"\xC2\xB9", -7})); // a non-ASCII digit is just another character

} // namespace
} // namespace trellan
