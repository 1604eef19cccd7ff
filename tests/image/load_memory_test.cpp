// The memory a load takes follows what an update would send, never the file's size: a
// 2 GB file of zeros is refused within a few megabytes, and a main firmware image takes
// about its data. Measured in a child process, as the growth of its peak resident memory.
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>

#include "image/image_kind.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/sanitizers.h"

namespace tarvel::test {
namespace {

constexpr long kMiB = 1024;  // in KiB

// ThreadSanitizer's shadow of every byte touched would count in the peak; Windows has no
// fork, nor /proc to read a peak from.
#if defined(_WIN32)
constexpr bool kPeakIsShadowed = true;
#else
constexpr bool kPeakIsShadowed = kThreadSanitizer;
#endif

// Under AddressSanitizer a load that grows its buffers pays for every freed and padded
// block in full: the peak of a successful load says nothing there.
constexpr bool kFreedBlocksAreKept = kAddressSanitizer;

// A line of /proc/self/status, in KiB; -1 when missing.
long statusKib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return -1;
}

struct ChildLoad {
    bool ran = false;
    bool ok = false;
    long grownKib = 0;  // peak resident memory over what the child held before the load
};

ChildLoad loadInChild(const std::string& folder, const std::string& name) {
#if defined(_WIN32)
    (void)folder;
    (void)name;
    return {};
#else
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const long before = statusKib("VmRSS:");
        FirmwareImage image;
        const bool ok = loadImage(folder, name, image).ok;
        const long grown[2] = {ok ? 1 : 0, statusKib("VmHWM:") - before};
        const bool written = write(fds[1], grown, sizeof grown) == sizeof grown;
        _exit(written && before > 0 ? 0 : 1);
    }
    close(fds[1]);
    long grown[2] = {};
    const bool read = ::read(fds[0], grown, sizeof grown) == sizeof grown;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {read && WIFEXITED(status) && WEXITSTATUS(status) == 0, grown[0] == 1, grown[1]};
#endif
}

TEST(LoadMemory, TwoGigabytesOfZerosAreRefusedInAFewMegabytes) {
    if (kPeakIsShadowed) GTEST_SKIP() << "no peak memory to measure here";
    TempDir dir;
    std::filesystem::resize_file(dir.write("disk.img", ""), std::uintmax_t{2} << 30);
    const ChildLoad load = loadInChild(dir.folder(), "disk.img");
    ASSERT_TRUE(load.ran);
    EXPECT_FALSE(load.ok);
    EXPECT_LE(load.grownKib, 16 * kMiB);
}

TEST(LoadMemory, MainFirmwareTakesAboutItsData) {
    if (kPeakIsShadowed || kFreedBlocksAreKept) GTEST_SKIP() << "no peak memory to measure here";
    TempDir dir;
    constexpr std::size_t kData = 8 << 20;
    std::vector<std::uint8_t> data(kData);
    std::iota(data.begin(), data.end(), std::uint8_t{0});
    dir.write("MAIN_V100.hex", hexExtendedLinear(0x0060) + hexStartSegment(0x60) +
                                   hexImage(0x600000, data) + hexEnd());
    const ChildLoad load = loadInChild(dir.folder(), "MAIN_V100.hex");
    ASSERT_TRUE(load.ran);
    EXPECT_TRUE(load.ok);
    // The file is 2.8 times the data.
    EXPECT_LE(load.grownKib, static_cast<long>(kData * 12 / 10 / 1024) + 4 * kMiB);
}

}  // namespace
}  // namespace tarvel::test
