// The build refuses a malformed replacement ISP image: runs the build's own check script
// on broken copies of the embedded image and reads its message.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "link/checksum.h"
#include "link/isp_images.h"
#include "tests/support/hex_fixtures.h"

namespace tarvel {
namespace {

using Image = std::vector<std::uint8_t>;

struct CheckRun {
    int exitCode = -1;
    std::string output;
};

// Runs cmake -P on the check script with image A's rules; no shell involved.
CheckRun runCheck(const std::string& imagePath, const std::string& outputPath) {
    const std::vector<std::string> args = {
        "cmake",
        "-DISP_FILE=" + imagePath,
        "-DOUTPUT=" + outputPath,
        "-DFUNCTION=IspImageA",
        "-DSIZE=5442",
        "-DRECORDS=26",
        "-DCOMMAND=0x13",
        "-DADDRESS_BYTES=2",
        "-DFIRST_ADDRESS=0x0500",
        "-DLAST_ADDRESS=0x1910",
        "-DADDRESS_STEP=0",
        "-P",
        std::string(TARVEL_SOURCE_DIR) + "/cmake/embed_isp_image.cmake",
    };
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    CheckRun run;
    std::array<char, 512> chunk{};
    ssize_t got;
    while ((got = ::read(pipeFds[0], chunk.data(), chunk.size())) > 0)
        run.output.append(chunk.data(), got);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // CMake wraps long messages: join the lines again.
    std::string joined;
    for (char c : run.output) {
        if (c == '\n') {
            if (!joined.empty() && joined.back() != ' ') joined += ' ';
        } else if (c != ' ' || joined.empty() || joined.back() != ' ') {
            joined += c;
        }
    }
    run.output = joined;
    return run;
}

// Record offsets of the image: each record starts with its length.
std::vector<std::size_t> recordStarts(const Image& image) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < image.size(); at += image[at]) starts.push_back(at);
    return starts;
}

void resealRecord(Image& image, std::size_t start) {
    const std::size_t length = image[start];
    image[start + length - 1] = 0;
    image[start + length - 1] =
        zeroSum(std::span<const std::uint8_t>(image).subspan(start, length - 1));
}

struct BrokenImage {
    std::string rule;  // what the message must say
    std::function<void(Image&)> breakIt;
};

TEST(IspImageCheck, GoodImageIsEmbedded) {
    test::TempDir dir;
    const Image good(IspImageA().begin(), IspImageA().end());
    const auto path = dir.write("isp_image_a.bin", std::string(good.begin(), good.end()));
    const CheckRun run = runCheck(path.string(), (dir.path() / "out.cpp").string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out.cpp"));
}

TEST(IspImageCheck, BrokenImageStopsTheBuildNamingFileRecordAndRule) {
    const std::vector<BrokenImage> cases = {
        {"record 2 (offset 255): bytes sum to", [](Image& image) { image[300] ^= 0x01; }},
        {"record 3 (offset 510): command byte is 0x14, must be 0x13",
         [](Image& image) {
             image[511] = 0x14;
             resealRecord(image, 510);
         }},
        {"size is 5441 bytes, must be 5442", [](Image& image) { image.pop_back(); }},
        {"record 26 (offset 5215): length 228 runs past the end",
         [](Image& image) {
             const std::size_t last = recordStarts(image).back();
             image[last] += 1;
         }},
        {"record 2 (offset 255): load address 0x500 does not rise",
         [](Image& image) {
             image[257] = 0x05;
             image[258] = 0x00;
             resealRecord(image, 255);
         }},
    };
    test::TempDir dir;
    for (const BrokenImage& c : cases) {
        Image image(IspImageA().begin(), IspImageA().end());
        c.breakIt(image);
        const auto path = dir.write("isp_image_a.bin", std::string(image.begin(), image.end()));
        const CheckRun run = runCheck(path.string(), (dir.path() / "out.cpp").string());
        EXPECT_NE(run.exitCode, 0) << c.rule;
        EXPECT_NE(run.output.find(path.string()), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.rule), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace tarvel

#endif  // _WIN32
