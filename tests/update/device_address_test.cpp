// Splitting and checking a stored device address.
#include "update/device_address.h"

#include <gtest/gtest.h>

namespace trellan {
namespace {

// Two tables drive two functions. Valid_IP takes one string, gives a verdict and hands the four
// parts back as text; each of its rows becomes a test of its own through the parameterised
// fixture. device_address takes four separate fields and returns the finished address, or an empty
// string when a field is refused; its rows run in one loop inside a single test.
struct ValidIpCase {
    const char* name;
    const char* ip;
    bool valid;
    // The four parts handed back when valid.
    std::array<const char*, 4> parts;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const ValidIpCase& c, std::ostream* os)
{
    *os << c.name;
}

// Blanks around a part go but a tab is refused, and numbers stay as typed: "010" comes back as
// "010", and "$FF" is accepted without being converted.
const ValidIpCase valid_ip_cases[] = {
    {"plainAddress_splitsIntoFourParts", "192.168.2.205", true, {"192", "168", "2", "205"}},
    {"blanksAroundEveryPart_areTrimmed", "  10 . 0 .  0 . 1  ", true, {"10", "0", "0", "1"}},
    {"threeParts_rejected", "1.2.3", false, {}},
    {"fiveParts_rejectedNotTruncated", "1.2.3.4.5", false, {}},
    {"octetAbove255_rejected", "256.1.1.1", false, {}},
    {"letters_rejected", "a.b.c.d", false, {}},
    {"empty_rejected", "", false, {}},
    {"negativeOctet_rejected", "1.2.3.-1", false, {}},
    {"allZero_accepted", "0.0.0.0", true, {"0", "0", "0", "0"}},
    {"hexOctet_acceptedAsTyped", "1.2.3.$FF", true, {"1", "2", "3", "$FF"}},
    {"leadingZeros_keptNotNormalised", "010.001.2.3", true, {"010", "001", "2", "3"}},
    {"emptyPart_rejected", "1..2.3", false, {}},
    {"trailingDot_rejected", "1.2.3.", false, {}},
    {"tabIsNotABlank_rejected", "1.2.3.4\t", false, {}},
};

class ValidIpTest : public testing::TestWithParam<ValidIpCase> {};

TEST_P(ValidIpTest, checksAndSplits)
{
    const ValidIpCase& c = GetParam();
    std::string p1, p2, p3, p4;
    ASSERT_EQ(Valid_IP(c.ip, p1, p2, p3, p4), c.valid) << "\"" << c.ip << "\"";
    // Rejected rows leave parts as four null pointers, and building a std::string from null is
    // undefined, so the comparison must stay behind this check.
    if (c.valid) {
        EXPECT_EQ((std::array<std::string, 4>{p1, p2, p3, p4}),
                  (std::array<std::string, 4>{c.parts[0], c.parts[1], c.parts[2], c.parts[3]}));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ValidIpTest, testing::ValuesIn(valid_ip_cases),
                         [](const testing::TestParamInfo<ValidIpCase>& row) {
                             // gtest needs these names unique within the suite and made of
                             // letters, digits and underscores.
                             return std::string(row.param.name);
                         });

TEST(DeviceAddress, octetsAreConvertedAndWrittenInDottedDecimal)
{
    const struct {
        const char* fault;
        std::array<std::string, 4> fields;
        const char* want; // empty: the check fails at once
    } cases[] = {
        {"plainAddressChanged", {"192", "168", "2", "205"}, "192.168.2.205"},
        {"leadingZerosReadAsOctal", {"192", "168", "001", "010"}, "192.168.1.10"},
        {"zeroAloneDropped", {"0", "00", "000", "0"}, "0.0.0.0"},
        {"hexadecimalPassedAsTyped", {"$7F", "0x0", "x0", "0X01"}, "127.0.0.1"},
        {"leadingBlanksPassedToTheResolver", {" 10", "  0", "0", "1"}, "10.0.0.1"},
        {"letterSentToTheResolver", {"127", "0", "0", "O"}, ""},
        {"hostNameSentToTheResolver", {"localhost", "0", "0", "1"}, ""},
        {"trailingBlankAccepted", {"127", "0", "0", "1 "}, ""},
        {"emptyFieldAccepted", {"127", "0", "", "1"}, ""},
        {"octetAbove255Accepted", {"127", "0", "0", "256"}, ""},
        {"negativeOctetAccepted", {"127", "0", "0", "-1"}, ""},
        {"dotInTheLastFieldAccepted", {"127", "0", "0", "1.5"}, ""},
    };
    // "010" must give 10, where an octal reading would give 8. EXPECT_EQ lets the remaining rows
    // run after a failure, and the fault text tells which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(device_address(c.fields), c.want) << c.fault;
}

} // namespace
} // namespace trellan
