// The descriptor owner on real pipes: each descriptor closed once, by whoever
// owns it last, and never a number that has since been handed to someone else.
#include "common/unique_fd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <utility>

namespace trellan {
namespace {

bool is_open(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

// Both ends of a fresh pipe; whichever the test does not hand to an owner it
// closes itself.
struct Pipe {
    Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
    int read() const { return fds[0]; }
    int write() const { return fds[1]; }
    int fds[2] = {-1, -1};
};

TEST(UniqueFd, destructorClosesWhatItHolds)
{
    Pipe p;
    {
        const UniqueFd read(p.read());
        const UniqueFd write(p.write());
        EXPECT_TRUE(read.valid());
        EXPECT_EQ(read.get(), p.read());
    }
    EXPECT_FALSE(is_open(p.read()));
    EXPECT_FALSE(is_open(p.write()));
    EXPECT_FALSE(UniqueFd().valid());
}

// After an owner gives its descriptor up, the number may go to another file
// at once (the next open takes the lowest free one). The emptied owner must
// then leave that file alone when it ends.
TEST(UniqueFd, anOwnerThatGaveItsDescriptorUp_neverClosesTheNumberAgain)
{
    const struct {
        const char* how;
        std::function<void(UniqueFd& owner, UniqueFd& taker)> give_up;
        bool closed; // whether the descriptor itself is closed by giving it up
    } cases[] = {
        {"close", [](UniqueFd& owner, UniqueFd&) { EXPECT_EQ(owner.close(), 0); }, true},
        {"reset", [](UniqueFd& owner, UniqueFd&) { owner.reset(); }, true},
        {"release", [](UniqueFd& owner, UniqueFd& taker) { taker.reset(owner.release()); }, false},
        {"move construction",
         [](UniqueFd& owner, UniqueFd& taker) {
             UniqueFd moved(std::move(owner));
             taker = std::move(moved);
         },
         false},
        {"move assignment", [](UniqueFd& owner, UniqueFd& taker) { taker = std::move(owner); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Pipe p;
        const int number = p.read();
        UniqueFd taker;
        {
            UniqueFd owner(number);
            c.give_up(owner, taker);
            EXPECT_FALSE(owner.valid());
            EXPECT_EQ(is_open(number), !c.closed);
            EXPECT_EQ(taker.get(), c.closed ? -1 : number);
            // Someone else's file under the same number, when it is free.
            if (c.closed) {
                ASSERT_EQ(::dup2(p.write(), number), number);
            }
        }
        EXPECT_TRUE(is_open(number)) << "the emptied owner closed the number on its way out";
        if (c.closed)
            ::close(number);
        ::close(p.write());
    }
}

TEST(UniqueFd, takingAnotherDescriptor_closesTheOneHeld_butNotWhenItIsTheSame)
{
    Pipe p;
    UniqueFd owner(p.read());
    owner.reset(p.read());
    EXPECT_TRUE(is_open(p.read())) << "reset to the descriptor already held";

    UniqueFd other(p.write());
    owner = std::move(other);
    EXPECT_FALSE(is_open(p.read())) << "the descriptor replaced by a move";
    EXPECT_EQ(owner.get(), p.write());
    auto& self = owner; // through a reference: no self-move warning
    owner = std::move(self);
    EXPECT_TRUE(is_open(p.write())) << "a move onto itself";
}

// A save checks the result of close(2): a failed write-back may only show
// there.
TEST(UniqueFd, closeReportsWhatCloseSaid)
{
    {
        Pipe p;
        UniqueFd owner(p.read());
        EXPECT_EQ(owner.close(), 0);
        EXPECT_FALSE(is_open(p.read()));
        EXPECT_EQ(owner.close(), 0) << "nothing left to close";
        ::close(p.write());
    }
    {
        // Closed behind the owner's back: the failure reaches the caller.
        Pipe p;
        UniqueFd owner(p.read());
        ::close(p.read());
        errno = 0;
        EXPECT_EQ(owner.close(), -1);
        EXPECT_EQ(errno, EBADF);
        ::close(p.write());
    }
}

} // namespace
} // namespace trellan
