// On Linux the accessibility bridge announces a note through its role: there
// is nothing for the program to raise itself.
#include <gtest/gtest.h>

#include "platform/announcer.h"

namespace trellan {
namespace {

TEST(Announcer, posixHasNoAnnouncementOfItsOwn)
{
    EXPECT_FALSE(announce_to_screen_reader(0, "Device answers"));
    EXPECT_FALSE(announce_to_screen_reader(0x1234, ""));
}

} // namespace
} // namespace trellan
