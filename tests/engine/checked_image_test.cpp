// What the update writes is the image that passed its check: the file replaced, cut short
// or deleted once the update is under way (for main firmware during the erase) changes
// nothing on the wire, and the simulated display's flash holds the checked image.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/hex_text.h"
#include "image/load_image.h"
#include "link/update_downloads.h"
#include "tests/support/tool_process.h"

#include "tests/engine/display_rig.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

namespace fs = std::filesystem;

enum class Change { Replaced, CutShort, Deleted };

// What a technician's `cp other.hex image.hex`, an interrupted copy or `rm` would leave.
void applyChange(const fs::path& file, Change change, const std::string& other) {
    switch (change) {
        case Change::Replaced: {
            const fs::path copy = file.string() + ".new";
            std::FILE* out = std::fopen(copy.string().c_str(), "wb");
            ASSERT_NE(out, nullptr);
            std::fwrite(other.data(), 1, other.size(), out);
            std::fclose(out);
            fs::copy_file(copy, file, fs::copy_options::overwrite_existing);
            break;
        }
        case Change::CutShort:
            fs::resize_file(file, 700);
            break;
        case Change::Deleted:
            fs::remove(file);
            break;
    }
}

// Main firmware: the file changes when the status line says the flash is being erased.
struct ChangeDuringErase : RecordingObserver {
    fs::path file;
    Change change = Change::Replaced;
    std::string other;
    void onStatus(const std::string& text) override {
        RecordingObserver::onStatus(text);
        if (text == "Erase flash...") applyChange(file, change, other);
    }
};

// Sub-micro and EDID images: the file changes as the update opens its port, where those
// sequences used to read it again.
class ChangeOnOpen final : public PortOpener {
  public:
    ChangeOnOpen(PortOpener& inner, fs::path file, Change change, std::string other)
        : inner_(inner), file_(std::move(file)), change_(change), other_(std::move(other)) {}
    OpenResult open(const std::string& portName, Clock& clock) override {
        if (!changed_) applyChange(file_, change_, other_);
        changed_ = true;
        return inner_.open(portName, clock);
    }

  private:
    PortOpener& inner_;
    fs::path file_;
    Change change_;
    std::string other_;
    bool changed_ = false;
};

const Change kChanges[] = {Change::Replaced, Change::CutShort, Change::Deleted};

std::string nameOf(Change change) {
    return change == Change::Replaced   ? "Replaced"
           : change == Change::CutShort ? "CutShort"
                                        : "Deleted";
}

// Identification and downloads: the downloads come from the very bytes the load
// identified, whatever has become of the file between the two.
const char* const kSamples[] = {"TVL5500_V105.hex", "TQR_V012.hex", "TVL5500_VGA.ddc"};

class ChangedAfterTheLoad : public ::testing::TestWithParam<Change> {};

TEST_P(ChangedAfterTheLoad, DownloadsAreThoseOfTheIdentifiedBytes) {
    for (const char* sample : kSamples) {
        SCOPED_TRACE(sample);
        TempDir dir;
        const std::string checked =
            readWhole(std::string(TARVEL_SOURCE_DIR "/resources/samples/") + sample);
        const fs::path file = dir.write("image", checked);
        UpdateSession session;
        session.settings.imageFolder = dir.folder();
        ASSERT_TRUE(loadImage(dir.folder(), "image", session.image).ok);
        // Another kind of image in its place: a main firmware file for the others.
        applyChange(file, GetParam(),
                    readWhole(TARVEL_SOURCE_DIR "/resources/samples/" +
                              std::string(sample == kSamples[0] ? kSamples[1] : kSamples[0])));

        const DownloadsOutcome built = buildDownloads(session);
        ASSERT_TRUE(built.ok()) << built.reason;
        auto bytes = ByteReader::fromBytes(
            {reinterpret_cast<const std::uint8_t*>(checked.data()), checked.size()});
        const DownloadsOutcome expected = buildDownloads(
            session.image.kind, *bytes,
            EdidStamp{session.edidYearIndex, session.edidWeek, session.edidSerialText});
        EXPECT_EQ(built.downloads.kind, session.image.kind);
        EXPECT_EQ(built.downloads.dataPhase(), expected.downloads.dataPhase());
        EXPECT_FALSE(built.downloads.dataPhase().empty());
        // The progress follows the checked file's positions, block by block.
        if (isMainFirmware(session.image.kind)) {
            EXPECT_EQ(built.downloads.fileSize, checked.size());
        }
        ASSERT_EQ(built.downloads.blockCalls.size(), expected.downloads.blockCalls.size());
        for (std::size_t i = 0; i < built.downloads.blockCalls.size(); ++i)
            EXPECT_EQ(built.downloads.blockCalls[i].filePosition,
                      expected.downloads.blockCalls[i].filePosition);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedAfterTheLoad, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return nameOf(info.param); });

class MainFirmwareChanged : public ::testing::TestWithParam<Change> {};

TEST_P(MainFirmwareChanged, DuringTheEraseTheCheckedImageIsWritten) {
    DisplayRig rig({{"start", "on"}, {"eraseMs", 500}});
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    const auto checked = patternBytes(3 * 4096, 7);
    rig.useImage(MainFirmwareA, mainFirmwareHex(0, checked));
    ASSERT_EQ(rig.discover(), DiscoveryFound);

    ChangeDuringErase observer;
    observer.file = rig.imagePath();
    observer.change = GetParam();
    observer.other = mainFirmwareHex(0, patternBytes(5 * 4096, 8));
    EXPECT_EQ(runUpdate(rig.session, rig.opener, rig.clock, observer), ResultSuccess);
    EXPECT_EQ(observer.statuses.back(), "Resset system...");
    rig.sim().stop();
    EXPECT_EQ(rig.sim().flashDump(), checked);
}

INSTANTIATE_TEST_SUITE_P(Changes, MainFirmwareChanged, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return nameOf(info.param); });

class SubMicroChanged : public ::testing::TestWithParam<Change> {};

TEST_P(SubMicroChanged, AfterTheCheckTheCheckedCodeIsWritten) {
    DisplayRig rig;
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    const auto checked = patternBytes(2100, 3);
    rig.useImage(McuBoard, hexImage(0, checked) + hexEnd(), "TQR Series");
    ASSERT_EQ(rig.discover(), DiscoveryFound);

    ChangeOnOpen opener(rig.opener, rig.imagePath(), GetParam(),
                        hexImage(0, patternBytes(900, 4)) + hexEnd());
    EXPECT_EQ(runUpdate(rig.session, opener, rig.clock, rig.observer), ResultSuccess);
    rig.sim().stop();
    EXPECT_EQ(rig.sim().summary()["subMicro"]["hex"].get<std::string>(),
              hexText(paddedToBlocks(checked), " "));
}

INSTANTIATE_TEST_SUITE_P(Changes, SubMicroChanged, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return nameOf(info.param); });

class EdidChanged : public ::testing::TestWithParam<Change> {};

TEST_P(EdidChanged, AfterTheCheckTheCheckedEdidIsWritten) {
    DisplayRig rig;
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    const auto checked = makeEdid(false, "TVL-5500", "FILESERIAL01", false);
    rig.useImage(VgaEdid, edidText(checked), "TVL-5500");
    rig.session.edidYearIndex = 3;
    rig.session.edidWeek = 45;
    rig.session.edidSerialText = "SN1";
    ASSERT_EQ(rig.discover(), DiscoveryFound);

    ChangeOnOpen opener(rig.opener, rig.imagePath(), GetParam(),
                        edidText(makeEdid(true, "OTHER", "OTHERSERIAL", true)));
    EXPECT_EQ(runUpdate(rig.session, opener, rig.clock, rig.observer), ResultSuccess);
    rig.sim().stop();
    auto expected = stampedEdid(checked, 3, 45, "SN1");
    expected.resize(128);  // no extension block
    EXPECT_EQ(rig.sim().summary()["edid"]["hex"].get<std::string>(), hexText(expected, " "));
}

INSTANTIATE_TEST_SUITE_P(Changes, EdidChanged, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace tarvel::test
