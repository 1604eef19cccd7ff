// Paths that name something other than a regular file: the load fails at once, as for a
// file that cannot be opened, instead of waiting on a pipe or reading a device forever.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "image/image_kind.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

TEST(SpecialFiles, OnlyARegularFileIsOpened) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir.path() / "pipe.hex").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "folder.hex");
    const std::pair<std::string, std::string> cases[] = {
        {dir.folder(), "pipe.hex"},  // no writer: opening it would block
        {dir.folder(), "folder.hex"},
        {"/dev/", "zero"},  // endless zero bytes, none of them a colon
        {"/dev/", "null"},
    };
    for (const auto& [folder, name] : cases) {
        if (!std::filesystem::exists(folder + name)) continue;
        FirmwareImage image;
        image.kind = McuBoard;
        LoadOutcome outcome = loadImage(folder, name, image);
        EXPECT_FALSE(outcome.ok) << name;
        EXPECT_EQ(image.kind, McuBoard) << name;
        EXPECT_EQ(image.fileName, name);
        EXPECT_TRUE(outcome.error.starts_with("cannot open " + folder + name + ": "))
            << outcome.error;
    }
}

}  // namespace
}  // namespace tarvel::test
