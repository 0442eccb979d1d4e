// The pipes and socket pairs that wake a poll or an event loop: both ends set up as
// asked, closed by their owner, and nothing left open when they cannot be made.
#include "platform/posix/descriptor_pair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Blocking = DescriptorPair::Blocking;
using Kind = DescriptorPair::Kind;

bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

struct Case {
    Kind kind;
    Blocking blocking;
};

class DescriptorPairTest : public testing::TestWithParam<Case> {};

TEST_P(DescriptorPairTest, BothEndsAreSetUpAndCarryBytesUntilClosed) {
    DescriptorPair pair;
    ASSERT_TRUE(pair.Open(GetParam().kind, GetParam().blocking));
    const bool nonBlocking = GetParam().blocking == Blocking::kNonBlocking;
    // Both ends must carry close-on-exec in every case, and O_NONBLOCK must be set on both exactly
    // when the non-blocking mode was asked for.
    for (const int end : {pair.ReadEnd(), pair.WriteEnd()}) {
        EXPECT_EQ(fcntl(end, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        EXPECT_EQ((fcntl(end, F_GETFL) & O_NONBLOCK) != 0, nonBlocking);
    }
    const char sent = 7;
    ASSERT_EQ(write(pair.WriteEnd(), &sent, 1), 1);
    char got = 0;
    ASSERT_EQ(read(pair.ReadEnd(), &got, 1), 1);
    EXPECT_EQ(got, sent);
    // With the single byte already taken, a non-blocking read of the empty pair returns -1 with
    // EAGAIN; the blocking cases skip this because the same read would hang.
    if (nonBlocking) {
        EXPECT_EQ(read(pair.ReadEnd(), &got, 1), -1);
        EXPECT_EQ(errno, EAGAIN);
    }

    // The numbers are saved before Close, because Close sets both ends back to -1 and the check
    // needs the old numbers.
    const int readEnd = pair.ReadEnd(), writeEnd = pair.WriteEnd();
    pair.Close();
    EXPECT_FALSE(IsOpen(readEnd));
    EXPECT_FALSE(IsOpen(writeEnd));
    EXPECT_EQ(pair.ReadEnd(), -1);
    EXPECT_EQ(pair.WriteEnd(), -1);
}

INSTANTIATE_TEST_SUITE_P(PipesAndSockets, DescriptorPairTest,
                         testing::Values(Case{Kind::kPipe, Blocking::kBlocking},
                                         Case{Kind::kPipe, Blocking::kNonBlocking},
                                         Case{Kind::kSockets, Blocking::kNonBlocking}));

TEST(DescriptorPair, TheOwnersEndClosesItAndOpeningAgainClosesTheFirstPair) {
    int first[2];
    {
        DescriptorPair pair;
        ASSERT_TRUE(pair.Open(Kind::kPipe, Blocking::kBlocking));
        first[0] = pair.ReadEnd();
        first[1] = pair.WriteEnd();
        // Opening a pair that is already open: the numbers of the first pair must then be closed,
        // unless the second pair was given the same numbers.
        ASSERT_TRUE(pair.Open(Kind::kSockets, Blocking::kNonBlocking));
        // The first pair's numbers may be taken again, by the second pair only.
        for (const int fd : first)
            EXPECT_TRUE(!IsOpen(fd) || fd == pair.ReadEnd() || fd == pair.WriteEnd());
        // The second pair's numbers replace the first ones, so the checks after the block show
        // that the destructor closed them.
        first[0] = pair.ReadEnd();
        first[1] = pair.WriteEnd();
    }
    EXPECT_FALSE(IsOpen(first[0]));
    EXPECT_FALSE(IsOpen(first[1]));
}

TEST(DescriptorPair, NoRoomForDescriptorsFailsWithTheReasonAndLeavesNothingOpen) {
    // Room for one more descriptor: a pair does not fit.
    const int lowestFree = dup(0);
    ASSERT_NE(lowestFree, -1);
    close(lowestFree);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree) + 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);

    for (const Kind kind : {Kind::kPipe, Kind::kSockets}) {
        DescriptorPair pair;
        // errno is cleared first so that EMFILE can only come from the failed Open.
        errno = 0;
        EXPECT_FALSE(pair.Open(kind, Blocking::kNonBlocking));
        EXPECT_EQ(errno, EMFILE);
        EXPECT_EQ(pair.ReadEnd(), -1);
        // The lowest free number must be closed again, so an end made before the failure was not
        // left open.
        EXPECT_FALSE(IsOpen(lowestFree));
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
}

} // namespace
