// ICMP echo through the IP helper on Windows, against 127.0.0.1.
#include "platform/icmp_echo.h"

#include <gtest/gtest.h>

#include <chrono>

namespace trellan {
namespace {

// Sends three payloads of 0, 9 and 1000 bytes, so the byte count in the reply is checked against
// an empty, a short and a long request.
TEST(WindowsIcmpEcho, loopbackAnswers_withOurData)
{
    const auto client = make_icmp_echo_client();
    for (const std::string& data :
         {std::string(), std::string("127.0.0.1"), std::string(1000, 'x')}) {
        SCOPED_TRACE(data.size());
        const Result<EchoReply> reply = client->echo("127.0.0.1", data, 400);
        ASSERT_TRUE(reply) << reply.message();
        ASSERT_EQ(reply->kind, EchoReply::Kind::reply);
        EXPECT_EQ(reply->data_bytes, data.size());
    }
}

TEST(WindowsIcmpEcho, namesAreNeverLookedUp)
{
    const auto client = make_icmp_echo_client();
    // Several of these would reach loopback if handed to a lenient parser or a resolver:
    // "localhost" by lookup, "127.1" as short form.
    for (const char* host : {"localhost", "127.0.0.O", "127.1", "", "www.maker.invalid"}) {
        SCOPED_TRACE(host);
        const auto t0 = std::chrono::steady_clock::now();
        const Result<EchoReply> reply = client->echo(host, "x", 400);
        ASSERT_FALSE(reply);
        EXPECT_FALSE(reply.message().empty());
        // The bound is half the 400 ms limit given to echo, so a refusal that waited out its time
        // fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
    }
}

} // namespace
} // namespace trellan
