// Stands in for a test that needs POSIX (pseudo-terminals, child processes, the display
// simulator) in a Windows build, so that the test list shows it was left out.
#include <gtest/gtest.h>

TEST(TARVEL_POSIX_ONLY_SUITE, SkippedInTheWindowsBuild) {
    GTEST_SKIP() << TARVEL_POSIX_ONLY_TEST << " needs POSIX and runs only in the Linux build";
}
