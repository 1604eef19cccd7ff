// The tarvel-display-sim executable: started as a process, driven through its pty with
// hand-built frames the way discovery, the update worker and the results page send them.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "base/hex_text.h"
#include "link/isp_images.h"
#include "tests/sim/sim_frames.h"
#include "tests/support/sim_host_port.h"
#include "tests/support/sim_process.h"

namespace tarvel::sim::test {
namespace {

using std::chrono::milliseconds;
using tarvel::test::HostPort;
using tarvel::test::SimProcess;
using tarvel::test::TempDir;

const std::vector<std::string> kFast{"--time-scale", "0.02"};

TEST(SimProcess, LinkPointsAtTheSlaveAndGoesAwayOnExit) {
    TempDir dir;
    auto link = dir.path() / "display";
    std::filesystem::create_symlink("/nonexistent/stale", link);  // left by an earlier run
    SimProcess sim({"--link", link.string()});
    ASSERT_TRUE(sim.started()) << sim.startError();
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), sim.portPath());
    HostPort port(link.string(), kControl);
    EXPECT_EQ(port.exchange(makeControlQuery("RPO"), 8).size(), 8u);
    port.close();
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_EQ(sim.summary()["counts"]["frames"], 1);
}

TEST(SimProcess, RefusesToReplaceAFileThatIsNotASymlink) {
    TempDir dir;
    auto file = dir.write("display", "keep me");
    SimProcess sim({"--link", file.string()});
    EXPECT_FALSE(sim.started());
    EXPECT_EQ(sim.stop(), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST(SimProcess, BadScenarioIsRefusedBeforeAnyPortExists) {
    TempDir dir;
    auto scenario = SimProcess::writeScenario(dir, {{"start", "sleeping"}});
    SimProcess sim({"--scenario", scenario.string()});
    EXPECT_FALSE(sim.started());
    EXPECT_EQ(sim.stop(), 2);
}

TEST(SimProcess, ExitAfterEndsTheRunAndWritesTheDump) {
    SimProcess sim({"--exit-after", "0.2"});
    ASSERT_TRUE(sim.started()) << sim.startError();
    std::this_thread::sleep_for(milliseconds(400));
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_EQ(sim.summary()["mode"], "normal");
    EXPECT_TRUE(sim.flashDump().empty());
}

// The mains, off and on again by signal and on schedule: off, the display answers not even
// the power query; on again it has started afresh (here: switched on, as its scenario
// starts). The pty stays throughout.
TEST(SimProcess, MainsGoOffAndOnAgainBySignalAndOnSchedule) {
    const Bytes switchedOn{7, 1, 0, 'R', 'P', 'O', 0, 8};
    SimProcess bySignal({"--start", "on"});
    ASSERT_TRUE(bySignal.started()) << bySignal.startError();
    HostPort port(bySignal.portPath(), kControl);
    EXPECT_EQ(port.exchange(makeControlQuery("RPO"), 8), switchedOn);
    bySignal.switchMains(false);
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_TRUE(port.exchange(makeControlQuery("RPO"), 8, milliseconds(300)).empty());
    EXPECT_TRUE(port.exchange(makeControlQuery("POW"), 8, milliseconds(300)).empty());
    bySignal.switchMains(true);
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(port.exchange(makeControlQuery("RPO"), 8), switchedOn);
    port.close();
    EXPECT_EQ(bySignal.stop(), 0);
    EXPECT_EQ(bySignal.summary()["counts"]["mainsCycles"], 1);

    // Off from 0.6 s to 1.8 s after the start.
    const auto started = std::chrono::steady_clock::now();
    SimProcess scheduled({"--start", "on", "--mains-cycle", "0.6,1.2"});
    ASSERT_TRUE(scheduled.started()) << scheduled.startError();
    HostPort line(scheduled.portPath(), kControl);
    std::vector<std::size_t> answered;
    for (double at : {0.0, 1.2, 2.4}) {
        std::this_thread::sleep_until(started + std::chrono::duration<double>(at));
        answered.push_back(line.exchange(makeControlQuery("RPO"), 8, milliseconds(300)).size());
    }
    EXPECT_EQ(answered, (std::vector<std::size_t>{8, 0, 8}));
}

// ---- Three updates in a row against one display, each as its sequence sends it.

void expectAck(HostPort& port, const Bytes& frame, milliseconds wait = milliseconds(1000)) {
    EXPECT_EQ(port.exchange(frame, 3, wait), ackBytes()) << hexText(frame, " ");
}

// Discovery: loader check at 115200 (unheard by the control firmware), then the power
// query, switch-on and model name at 19200.
void discover(HostPort& port) {
    ASSERT_TRUE(port.reopen(kLoader));
    EXPECT_TRUE(port.exchange(loader::check(), 3, milliseconds(100)).empty());
    ASSERT_TRUE(port.reopen(kControl));
    EXPECT_EQ(port.exchange(makeControlQuery("RPO"), 8), (Bytes{7, 1, 0, 'R', 'P', 'O', 1, 8}));
    EXPECT_EQ(port.exchange(makeControlQuery("PON"), 200).size(), 8u);
    std::this_thread::sleep_for(milliseconds(60));  // boot: 2000 ms at the time scale
    EXPECT_TRUE(isModelNameAnswer(port.exchange(makeControlQuery("MNA"), 20)));
}

void enterLoader(HostPort& port) {
    ASSERT_TRUE(port.reopen(kControl));
    EXPECT_EQ(port.exchange(makeControlSet("URT", 0), 8).size(), 8u);
    ASSERT_TRUE(port.reopen(kLoader));
}

void sendMainFirmware(HostPort& port, std::uint32_t base, const Bytes& image) {
    enterLoader(port);
    expectAck(port, loader::sync());
    expectAck(port, loader::stay());
    auto isp = IspImageB();
    for (std::size_t off = 0; off < isp.size(); off += isp[off])
        expectAck(port, Bytes(isp.begin() + off, isp.begin() + off + isp[off]));
    expectAck(port, loader::endOfIsp());
    expectAck(port, loader::erase());
    // Blocks of up to 4096 bytes that never cross a change of the upper address.
    for (std::size_t off = 0; off < image.size();) {
        std::uint32_t address = base + static_cast<std::uint32_t>(off);
        std::size_t n =
            std::min<std::size_t>({4096, image.size() - off, 0x10000 - (address & 0xFFFF)});
        expectAck(port,
                  firmwareBlock(address, Bytes(image.begin() + off, image.begin() + off + n)));
        off += n;
    }
    expectAck(port, loader::restart());
}

void sendBlocks(HostPort& port, std::uint8_t subCommand, const Bytes& padded) {
    for (std::uint16_t off = 0; off < padded.size(); off += 128)
        expectAck(port,
                  makeBlockDownload(subCommand, off,
                                    std::span<const std::uint8_t, 128>(padded.data() + off, 128)));
}

void sendSubMicro(HostPort& port, const Bytes& padded) {
    enterLoader(port);
    sendBlocks(port, kSubMicroCode, padded);
    port.purge();
    port.write(makeWriteFlash(kWriteFlashSubMicro, static_cast<std::uint16_t>(padded.size()),
                              sum16(padded)));
    // The second ACK comes when the write has ended: on a busy machine later than a read's
    // usual 30 ms of quiet after the first.
    Bytes answers = port.read(6, milliseconds(1000), milliseconds(1000));
    EXPECT_EQ(answers, cat({ackBytes(), ackBytes()}));  // now, and when the write has ended
    expectAck(port, loader::finishSubMicro());
}

void sendEdid(HostPort& port, const Bytes& edid) {
    std::this_thread::sleep_for(milliseconds(30));  // restart: 500 ms at the time scale
    enterLoader(port);
    sendBlocks(port, kVgaEdidBlock, edid);
}

// The results page's power-on frames go out at 115200, which the display does not hear.
void powerOnAtTheLoaderSpeed(HostPort& port) {
    std::this_thread::sleep_for(milliseconds(30));  // the restart is over by then
    ASSERT_TRUE(port.reopen(kLoader));
    port.write(makeControlSet("POW", 1));
    std::this_thread::sleep_for(milliseconds(10));
    port.write(makeControlQuery("PON"));
    std::this_thread::sleep_for(milliseconds(30));
    port.close();
}

TEST(SimProcess, UpdatesInARowLeaveTheirImagesInTheDumps) {
    SimProcess sim(kFast);
    ASSERT_TRUE(sim.started()) << sim.startError();
    HostPort port(sim.portPath(), kControl);
    const std::uint32_t base = 0x0001F000;  // crosses into upper address 0x0002
    const Bytes image = pattern(9000, 3);
    Bytes code = pattern(300, 5);
    code.resize(384, 0xFF);
    const Bytes edid = pattern(256, 0x11);

    discover(port);
    sendMainFirmware(port, base, image);
    powerOnAtTheLoaderSpeed(port);
    sendSubMicro(port, code);
    sendEdid(port, edid);
    port.close();
    ASSERT_EQ(sim.stop(), 0);

    EXPECT_EQ(sim.flashDump(), image);
    auto summary = sim.summary();
    EXPECT_EQ(summary["flash"]["base"], base);
    EXPECT_EQ(summary["flash"]["upperAddresses"], nlohmann::json::array({1, 2}));
    EXPECT_EQ(summary["subMicro"]["hex"], hexText(code, " "));
    EXPECT_EQ(summary["subMicro"]["size"], 384);
    EXPECT_EQ(summary["subMicro"]["writeFlashCommand"], kWriteFlashSubMicro);
    EXPECT_EQ(summary["edid"]["hex"], hexText(edid, " "));
    EXPECT_EQ(summary["edid"]["subCommand"], kVgaEdidBlock);
    EXPECT_EQ(summary["counts"]["restarts"], 2);
    EXPECT_EQ(summary["counts"]["ispRecords"], 12);
    EXPECT_EQ(summary["counts"]["firmwareBlocks"], 3);  // 4096 to 0x20000, 4096, 808
    EXPECT_EQ(summary["counts"]["naks"], 0);
    EXPECT_EQ(summary["counts"]["powerOnFrames"], 1);
    EXPECT_EQ(summary["counts"]["powerOnFramesAtWrongSpeed"], 2);

    auto transcript = sim.transcript();
    ASSERT_FALSE(transcript.empty());
    EXPECT_EQ(transcript.front()["frame"], "noise");  // the loader check at 115200
    auto isAnswer = [](const nlohmann::json& line) { return line["dir"] == "tx"; };
    EXPECT_TRUE(std::any_of(transcript.begin(), transcript.end(), isAnswer));
    for (const auto& line : transcript) {
        ASSERT_TRUE(line.contains("t") && line.contains("hex") && line.contains("baud"));
    }
}

}  // namespace
}  // namespace tarvel::sim::test
