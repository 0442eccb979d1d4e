/*
 * Opens and closes the two-descriptor pair: Open makes the pipe or socket pair, then sets each end
 * close-on-exec and, when asked, non-blocking, closing both ends on any failure.
 */
#include "platform/posix/descriptor_pair.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
bool SetUp(int fd, DescriptorPair::Blocking blocking) {
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        return false;
    if (blocking == DescriptorPair::Blocking::kBlocking)
        return true;
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != -1;
}
} // namespace

DescriptorPair::~DescriptorPair() {
    Close();
}

bool DescriptorPair::Open(Kind kind, Blocking blocking) {
    Close();
    int fds[2];
    const int made = kind == Kind::kPipe ? pipe(fds) : socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    if (made != 0)
        return false;
    ends_[0] = fds[0];
    ends_[1] = fds[1];
    if (SetUp(ends_[0], blocking) && SetUp(ends_[1], blocking))
        return true;
    // Close calls close(), which can change errno, so errno is saved and restored to keep the
    // setup failure's cause for the caller.
    const int error = errno;
    Close();
    errno = error;
    return false;
}

void DescriptorPair::Close() {
    for (int& end : ends_) {
        if (end != -1)
            close(end);
        end = -1;
    }
}
