// The dialog's octet checks.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "comm/pargen_check.h"

namespace trellan {
namespace {

// A row lists just the octets that differ from the defaults, so the other fields stay valid and
// cannot cause the result. An empty expected means the check must pass.
struct CheckCase {
    const char* name;
    std::vector<std::pair<std::size_t, const char*>> edits; // octet field, new text
    bool gateway_enabled;
    std::optional<Str> expected;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

// Rows with two bad fields pin the order of the check. With "256" in the second IP octet and "abc"
// in the first mask octet, the answer must be Ip2Range, because the lower field index wins. Blanks
// are not treated alike: " 10" passes while "10 " fails. The hex forms "0x0A", "$0A" and "x0A"
// pass, and "$100" fails because it is 256.
const CheckCase check_cases[] = {
    {"defaults_pass", {}, false, std::nullopt},
    {"defaultsWithGateway_pass", {}, true, std::nullopt},
    {"ip2AndSm1Invalid_onlyIp2Reported",
     {{ip_offset + 1, "256"}, {mask_offset, "abc"}},
     false,
     Str::Ip2Range},
    {"sm1Invalid_reportedOnceIp2Fixed", {{mask_offset, "abc"}}, false, Str::Mask1Range},
    {"emptyIp4_fails", {{ip_offset + 3, ""}}, false, Str::Ip4Range},
    {"leadingBlank_passes", {{ip_offset, " 10"}}, false, std::nullopt},
    {"trailingBlank_fails", {{ip_offset, "10 "}}, false, Str::Ip1Range},
    {"hex0x_passes", {{ip_offset, "0x0A"}}, false, std::nullopt},
    {"hexDollar_passes", {{ip_offset + 1, "$0A"}}, false, std::nullopt},
    {"hexX_passes", {{ip_offset + 2, "x0A"}}, false, std::nullopt},
    {"leadingZero_isDecimalNotOctal", {{ip_offset + 3, "010"}}, false, std::nullopt},
    {"upperBound255_passes", {{mask_offset + 1, "255"}}, false, std::nullopt},
    {"above255_fails", {{mask_offset + 2, "256"}}, false, Str::Mask3Range},
    {"negative_fails", {{mask_offset + 3, "-1"}}, false, Str::Mask4Range},
    {"hexAbove255_fails", {{mask_offset, "$100"}}, false, Str::Mask1Range},
    {"lettersInGatewayUnticked_pass",
     {{gateway_offset, "abc"}, {gateway_offset + 3, "x y"}},
     false,
     std::nullopt},
    {"lettersInGatewayTicked_fail99",
     {{gateway_offset, "abc"}, {gateway_offset + 3, "x y"}},
     true,
     Str::Gateway1Range},
    {"gat4InvalidTicked_fails102", {{gateway_offset + 3, "300"}}, true, Str::Gateway4Range},
    {"ipFailureBeatsGateway",
     {{ip_offset + 2, "-5"}, {gateway_offset, "abc"}},
     true,
     Str::Ip3Range},
};

class ControlloDati : public testing::TestWithParam<CheckCase> {};

TEST_P(ControlloDati, FirstFailingFieldGivesItsMessage)
{
    const CheckCase& c = GetParam();
    ParGenValues v = pargen_defaults();
    v.gateway_enabled = c.gateway_enabled;
    // The field is a flat index over all three addresses, so ip_offset + 3 is the last IP octet.
    // It must stay below pargen_octet_count.
    for (const auto& [field, text] : c.edits)
        v.octets[field] = text;
    EXPECT_EQ(Controllo_Dati(v), c.expected);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which binds the name of any new row.
INSTANTIATE_TEST_SUITE_P(Cases, ControlloDati, testing::ValuesIn(check_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// Every field fails with its own message, the gateway's only while ticked.
TEST(ControlloDatiFields, EachFieldReportsItsOwnMessage)
{
    // Indexed by octet field, so the order must match the layout: IP, mask, then gateway.
    const Str messages[pargen_octet_count] = {
        Str::Ip1Range,      Str::Ip2Range,      Str::Ip3Range,      Str::Ip4Range,
        Str::Mask1Range,    Str::Mask2Range,    Str::Mask3Range,    Str::Mask4Range,
        Str::Gateway1Range, Str::Gateway2Range, Str::Gateway3Range, Str::Gateway4Range};
    for (std::size_t field = 0; field < pargen_octet_count; ++field) {
        SCOPED_TRACE(testing::Message() << "field " << field);
        ParGenValues v = pargen_defaults();
        // 256 is the first value above the range. The values are rebuilt on each pass, so exactly
        // one field is bad at a time.
        v.octets[field] = "256";
        v.gateway_enabled = true;
        EXPECT_EQ(Controllo_Dati(v), messages[field]);
        v.gateway_enabled = false;
        // With the box unticked, fields from gateway_offset on are skipped and the bad octet goes
        // unreported. The explicit std::optional gives both branches a common type.
        EXPECT_EQ(Controllo_Dati(v),
                  field < gateway_offset ? std::optional(messages[field]) : std::nullopt);
    }
}

} // namespace
} // namespace trellan
