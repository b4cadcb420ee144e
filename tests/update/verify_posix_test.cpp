// The check after an update against a device that stays silent: loopback in
// a network namespace of the test's own, echo replies switched off.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/icmp_echo.h"
#include "support/counting_pump.h"
#include "support/loopback.h"
#include "update/verify.h"

namespace trellan {
namespace {

TEST(VerifySilentDevice, NoAnswerUntilTheBoundWhileTheWindowIsServed)
{
    // A network namespace belongs to a thread, so the calling thread's own entry is opened.
    // Holding the descriptor is what makes the way back possible after unshare.
    const int original = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(original, 0) << std::strerror(errno);
    // Needs a privilege that ordinary users often lack, so a refusal skips the test.
    if (::unshare(CLONE_NEWNET) != 0) {
        ::close(original);
        GTEST_SKIP() << "cannot create a network namespace: " << std::strerror(errno);
    }
    // Setup failures are collected here, because skipping at once would return with the thread
    // still in the new namespace.
    std::string why;
    if (!test::bring_loopback_up()) {
        why = std::string("cannot bring lo up: ") + std::strerror(errno);
    } else {
        // Opened after unshare, so the setting changes the new namespace and not the host's.
        const int fd = ::open("/proc/sys/net/ipv4/icmp_echo_ignore_all", O_WRONLY | O_CLOEXEC);
        if (fd < 0 || ::write(fd, "1", 1) != 1)
            why = std::string("cannot switch echo replies off: ") + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
    }

    VerifyResult r;
    test::CountingPump pump;
    if (why.empty()) {
        const std::unique_ptr<EchoClient> echo = make_icmp_echo_client();
        r = verify_device(*echo, system_clock(), pump, "127.0.0.1", 2500, nullptr);
    }
    // Comes before the skip and the checks, so that later tests on this thread get the original
    // network back.
    ASSERT_EQ(::setns(original, CLONE_NEWNET), 0) << std::strerror(errno);
    ::close(original);
    if (!why.empty())
        GTEST_SKIP() << why;

    EXPECT_EQ(r.outcome, VerifyOutcome::silent);
    EXPECT_GE(r.elapsed_ms, 2500u);
    EXPECT_LT(r.elapsed_ms, 3500u);
    // 2500 ms at 10 ms would be about 250 calls; 100 leaves room for a slow machine.
    EXPECT_GT(pump.calls, 100) << "events every 10 ms while it waits";
}

} // namespace
} // namespace trellan
