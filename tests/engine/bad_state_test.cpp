// Bad local state around an update: the image file that page 1 loaded disappears or
// changes before the update starts, and the port the settings name maps to nothing, to a
// device that is gone, or to something that is not a serial line. Each gives its ending
// without a crash and without a frame reaching a display.
#include <gtest/gtest.h>

#include <filesystem>

#include "link/discovery.h"
#include "link/port/port_resolver.h"
#include "link/port/system_port_opener.h"
#include "link/port/tracing_port.h"
#include "link/update_worker.h"
#include "tests/support/hex_fixtures.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

namespace fs = std::filesystem;

// What happens to the loaded file between page 1 and the update.
enum class Change {
    Removed,
    Emptied,
    ReplacedByFolder,
    ReplacedByOtherKind,
    TruncatedHalfway,
    LeftWithoutData,  // only its address, start and end records remain
};

struct FileChangeCase {
    const char* name;
    ImageKind kind;
    Change change;
    UpdateResult expected;
};

std::string goodImage(ImageKind kind) {
    if (isEdid(kind)) return edidText(makeEdid(kind == DviEdid, "EDID-1", "SN1"));
    if (isSubMicroFamily(kind)) return hexImage(0, patternBytes(300)) + hexEnd();
    return mainFirmwareHex(0, patternBytes(5000));
}

// The content of another kind of file: a HEX file where an EDID dump was, and the other way.
std::string otherKindOf(ImageKind kind) {
    return isEdid(kind) ? goodImage(MainFirmwareA) : goodImage(VgaEdid);
}

void overwrite(const fs::path& file, const std::string& text) {
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

void applyChange(const fs::path& file, Change change, ImageKind kind) {
    switch (change) {
        case Change::Removed:
            fs::remove(file);
            break;
        case Change::Emptied:
            fs::resize_file(file, 0);
            break;
        case Change::ReplacedByFolder:
            fs::remove(file);
            fs::create_directory(file);
            break;
        case Change::ReplacedByOtherKind:
            overwrite(file, otherKindOf(kind));
            break;
        case Change::TruncatedHalfway:
            fs::resize_file(file, fs::file_size(file) / 2);
            break;
        case Change::LeftWithoutData:
            overwrite(file, hexExtendedLinear(0x60) + hexStartSegment(0x60) + hexEnd());
            break;
    }
}

// Counts the ports the engine opened; none may be, so no display is ever addressed.
class CountingOpener final : public PortOpener {
  public:
    OpenResult open(const std::string& portName, Clock&) override {
        ++opens;
        return {nullptr, OpenError::NotFound, portName + ": no such port in this test"};
    }
    int opens = 0;
};

class FileChangedBeforeUpdate : public ::testing::TestWithParam<FileChangeCase> {};

TEST_P(FileChangedBeforeUpdate, IsRefusedBeforeAnyPortOpens) {
    const FileChangeCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir.write("image.bin", goodImage(c.kind));
    UpdateSession session;
    session.settings.imageFolder = dir.folder();
    session.image.fileName = "image.bin";
    session.image.kind = c.kind;
    applyChange(file, c.change, c.kind);

    CountingOpener opener;
    SystemClock clock(0.001);
    EngineObserver observer;
    EXPECT_EQ(runUpdate(session, opener, clock, observer), c.expected);
    EXPECT_EQ(opener.opens, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FileChangedBeforeUpdate,
    ::testing::Values(
        FileChangeCase{"MainRemoved", MainFirmwareA, Change::Removed, ResultOpenFileFailed},
        FileChangeCase{"MainEmptied", MainFirmwareB, Change::Emptied, ResultUpdateFailed},
        FileChangeCase{"MainReplacedByFolder", MainFirmwareA, Change::ReplacedByFolder,
                       ResultOpenFileFailed},
        FileChangeCase{"MainReplacedByEdidDump", MainFirmwareA, Change::ReplacedByOtherKind,
                       ResultUpdateFailed},
        FileChangeCase{"MainTruncated", MainFirmwareA, Change::TruncatedHalfway,
                       ResultUpdateFailed},
        FileChangeCase{"MainLeftWithoutData", MainFirmwareA, Change::LeftWithoutData,
                       ResultOpenFileFailed},
        FileChangeCase{"SubMicroRemoved", SubMicroTqr, Change::Removed, ResultOpenFileFailed},
        FileChangeCase{"SubMicroEmptied", McuBoard, Change::Emptied, ResultOpenFileFailed},
        FileChangeCase{"SubMicroReplacedByEdidDump", SubMicroTqm, Change::ReplacedByOtherKind,
                       ResultOpenFileFailed},
        FileChangeCase{"SubMicroTruncated", SubMicroTqr, Change::TruncatedHalfway,
                       ResultOpenFileFailed},
        FileChangeCase{"EdidRemoved", VgaEdid, Change::Removed, ResultOpenFileFailed},
        FileChangeCase{"EdidReplacedByFolder", DviEdid, Change::ReplacedByFolder,
                       ResultOpenFileFailed},
        FileChangeCase{"EdidReplacedByHex", VgaEdid, Change::ReplacedByOtherKind,
                       ResultOpenFileFailed},
        FileChangeCase{"EdidTruncated", DviEdid, Change::TruncatedHalfway, ResultOpenFileFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the port the settings name leads.
struct PortCase {
    const char* name;
    std::uint8_t portIndex;
    std::string device;  // what COMn maps to; empty: the default table; see devicePath()
    // A device that exists but cannot be used is named to the user; one that is not there
    // (nor a TCP address nobody listens on) is simply not a display.
    bool failureReported;
};

class PortThatLeadsNowhere : public ::testing::TestWithParam<PortCase> {
  protected:
    void SetUp() override {
        session.settings.portIndex = GetParam().portIndex;
        session.portName = "\\\\.\\COM" + std::to_string(GetParam().portIndex);
        session.settings.imageFolder = files.folder();
        files.write("image.hex", goodImage(MainFirmwareA));
        session.image.fileName = "image.hex";
        files.write("not-a-tty", "plain text\n");
        fs::create_directory(files.path() / "folder");
    }
    // "FILE" and "FOLDER" stand for a regular file and a folder of the test's own.
    PortResolver resolver() const {
        const PortCase& c = GetParam();
        if (c.device.empty()) return PortResolver();
        std::string device = c.device;
        if (device == "FILE") device = (files.path() / "not-a-tty").string();
        if (device == "FOLDER") device = (files.path() / "folder").string();
        return PortResolver({{c.portIndex, device}});
    }
    TempDir files;
    UpdateSession session;
    SystemClock clock{0.001};
    EngineObserver observer;
    TraceLog trace;
};

TEST_P(PortThatLeadsNowhere, DiscoveryEndsWithNoDisplay) {
    SystemPortOpener system{resolver()};
    TracingPortOpener opener(system, trace);
    Discovery discovery(session, opener, clock, observer);
    EXPECT_EQ(discovery.run(), DiscoveryNotFound);
    EXPECT_EQ(session.identityState, IdentityPlaceholder);
    ASSERT_EQ(discovery.openFailures().size(), GetParam().failureReported ? 1u : 0u);
    if (GetParam().failureReported) {
        EXPECT_FALSE(discovery.openFailures()[0].reason.empty());
    }
}

TEST_P(PortThatLeadsNowhere, UpdateFailsWithoutWriting) {
    SystemPortOpener system{resolver()};
    TracingPortOpener opener(system, trace);
    EXPECT_EQ(runUpdate(session, opener, clock, observer), ResultUpdateFailed);
    for (const TraceEvent& e : trace.events()) EXPECT_NE(e.kind, TraceEvent::Kind::Write);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, PortThatLeadsNowhere,
    ::testing::Values(
        // COM97 to COM127 have no device in the default table; 44 is what a stored 300 becomes.
        PortCase{"ComNumberWithoutDevice", 100, "", false},
        PortCase{"MappedDeviceGone", 44, "/dev/tarvel-no-such-device", false},
        PortCase{"MappedToARegularFile", 7, "FILE", true},
        PortCase{"MappedToAFolder", 8, "FOLDER", true},
        PortCase{"MappedToAClosedTcpPort", 9, "tcp://127.0.0.1:1", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvel::test
