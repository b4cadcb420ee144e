// The real adapter list of the Windows build, as the system gives it.
#include <gtest/gtest.h>

#include "platform/network_adapters.h"

namespace trellan {
namespace {

TEST(SystemNetworkAdapters, ListsNamedIpv4Addresses)
{
    const auto listed = make_system_network_adapters()->addresses();
    ASSERT_TRUE(listed.ok()) << listed.message();
    for (const AdapterAddress& a : *listed) {
        EXPECT_FALSE(a.adapter.empty());
        EXPECT_TRUE(a.subnet.prefix_length()) << a.subnet.mask.text();
    }
}

} // namespace
} // namespace trellan
