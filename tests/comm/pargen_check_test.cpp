// The dialog's octet checks and the full-stop order of its octet fields.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "comm/pargen_check.h"

namespace trellan {
namespace {

std::string& octet(ParGenValues& v, int field)
{
    auto& group = field < 4 ? v.ip : field < 8 ? v.sm : v.gat;
    return group[static_cast<std::size_t>(field % 4)];
}

struct CheckCase {
    const char* name;
    std::vector<std::pair<int, const char*>> edits; // octet field 0..11, new text
    bool gateway_enabled;
    std::optional<Str> expected;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

const CheckCase check_cases[] = {
    {"defaults_pass", {}, false, std::nullopt},
    {"defaultsWithGateway_pass", {}, true, std::nullopt},
    {"ip2AndSm1Invalid_onlyIp2Reported", {{1, "256"}, {4, "abc"}}, false, Str::Ip2Range},
    {"sm1Invalid_reportedOnceIp2Fixed", {{4, "abc"}}, false, Str::Mask1Range},
    {"emptyIp4_fails", {{3, ""}}, false, Str::Ip4Range},
    {"leadingBlank_passes", {{0, " 10"}}, false, std::nullopt},
    {"trailingBlank_fails", {{0, "10 "}}, false, Str::Ip1Range},
    {"hex0x_passes", {{0, "0x0A"}}, false, std::nullopt},
    {"hexDollar_passes", {{1, "$0A"}}, false, std::nullopt},
    {"hexX_passes", {{2, "x0A"}}, false, std::nullopt},
    {"leadingZero_isDecimalNotOctal", {{3, "010"}}, false, std::nullopt},
    {"upperBound255_passes", {{5, "255"}}, false, std::nullopt},
    {"above255_fails", {{6, "256"}}, false, Str::Mask3Range},
    {"negative_fails", {{7, "-1"}}, false, Str::Mask4Range},
    {"hexAbove255_fails", {{4, "$100"}}, false, Str::Mask1Range},
    {"lettersInGatewayUnticked_pass", {{8, "abc"}, {11, "x y"}}, false, std::nullopt},
    {"lettersInGatewayTicked_fail99", {{8, "abc"}, {11, "x y"}}, true, Str::Gateway1Range},
    {"gat4InvalidTicked_fails102", {{11, "300"}}, true, Str::Gateway4Range},
    {"ipFailureBeatsGateway", {{2, "-5"}, {8, "abc"}}, true, Str::Ip3Range},
};

class ControlloDati : public testing::TestWithParam<CheckCase> {};

TEST_P(ControlloDati, FirstFailingFieldGivesItsMessage)
{
    const CheckCase& c = GetParam();
    ParGenValues v = pargen_defaults();
    v.gateway_enabled = c.gateway_enabled;
    for (const auto& [field, text] : c.edits)
        octet(v, field) = text;
    EXPECT_EQ(Controllo_Dati(v), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlloDati, testing::ValuesIn(check_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(NextOctetField, FullStopWalksIpMaskGatewayAndStopsAtGat4)
{
    std::vector<int> visited;
    for (int f = 0; f != -1; f = next_octet_field(f))
        visited.push_back(f);
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(next_octet_field(3), 4) << "IP4 goes on to SM1";
    EXPECT_EQ(next_octet_field(-1), -1);
    EXPECT_EQ(next_octet_field(12), -1);
}

} // namespace
} // namespace trellan
