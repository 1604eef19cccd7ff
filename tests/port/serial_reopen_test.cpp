// A port is exclusive only while it is open: discovery, the update and the results page
// each open and close it in turn, as any user.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "link/port/serial_posix.h"
#include "tests/support/pty_pair.h"

namespace tarvel {
namespace {

constexpr uid_t kUnprivilegedUser = 65534;  // nobody: the kernel lets root past exclusivity

enum ChildExit { Opened, FirstOpenFailed, SecondOpenFailed, ThirdOpenGotIn, NoUserSwitch };

// In a child process running as an ordinary user: opens the device, closes it, opens it
// again and, while holding it, tries a third open. The exit status tells how it went.
int reopenAsOrdinaryUser(const std::string& device) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgid(kUnprivilegedUser) != 0 || ::setuid(kUnprivilegedUser) != 0))
            ::_exit(NoUserSwitch);
        SystemClock clock;
        if (!openPosixPort(device, clock).port) ::_exit(FirstOpenFailed);
        OpenResult second = openPosixPort(device, clock);
        if (!second.port) ::_exit(SecondOpenFailed);
        if (openPosixPort(device, clock).port) ::_exit(ThirdOpenGotIn);
        ::_exit(Opened);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SerialReopen, ClosedPortOpensAgainForAnOrdinaryUserAndStaysExclusiveWhileOpen) {
    test::PtyPair pty;
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0666), 0);
    EXPECT_EQ(reopenAsOrdinaryUser(pty.slavePath()), Opened);
}

}  // namespace
}  // namespace tarvel

#endif  // _WIN32
