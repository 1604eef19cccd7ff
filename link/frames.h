#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel {

using Bytes = std::vector<std::uint8_t>;

// The loader's two short answers, exactly three bytes each.
inline constexpr std::array<std::uint8_t, 3> kAck{0x03, 0x0C, 0xF1};
inline constexpr std::array<std::uint8_t, 3> kNak{0x03, 0x0B, 0xF2};

// ---- Control protocol: 07 address operation L1 L2 L3 [value] 08, no checksum.
inline constexpr std::uint8_t kControlAddress = 0x01;
// "RPO", "POW", "PON", "MNA" queries: 7 bytes.
Bytes makeControlQuery(std::string_view letters, std::uint8_t address = kControlAddress);
// "POW" 1, "URT" 0, "RTP" 1 set frames: 8 bytes.
Bytes makeControlSet(std::string_view letters, std::uint8_t value,
                     std::uint8_t address = kControlAddress);

// ---- Loader protocol: L command params... checksum (zero sum over all L bytes).
Bytes makeLoaderFrame(std::uint8_t command, std::span<const std::uint8_t> params = {});

// 0xFC sub-commands.
inline constexpr std::uint8_t kSubMicroCode = 0x02;
inline constexpr std::uint8_t kVgaEdidBlock = 0x10;
inline constexpr std::uint8_t kDviEdidBlock = 0x11;
inline constexpr std::uint8_t kWriteFlashSubMicro = 0x01;
inline constexpr std::uint8_t kWriteFlashMcu = 0x04;
inline constexpr std::size_t kBlockDownloadSize = 134;
inline constexpr std::size_t kBlockDownloadPayload = 128;

// 86 FC sub offset-low offset-high 128 bytes checksum (offset low byte first).
Bytes makeBlockDownload(std::uint8_t subCommand, std::uint16_t offset,
                        std::span<const std::uint8_t, kBlockDownloadPayload> bytes);
// 08 FC sub count-low count-high sum-low sum-high checksum.
Bytes makeWriteFlash(std::uint8_t subCommand, std::uint16_t count, std::uint16_t sum);

// FirmwareBlockFrame: 03 10 ED, upper, lower address, N (4 bytes), data, CRC (4 bytes),
// all high byte first. 15 + N bytes, N from 1 to 4096.
inline constexpr std::size_t kMaxBlockData = 4096;
inline constexpr std::size_t kBlockFrameHeader = 11;  // 03 10 ED, upper, lower, N
inline constexpr std::size_t kBlockFrameOverhead = kBlockFrameHeader + 4;
inline constexpr std::size_t kBlockFrameCapacity = kBlockFrameOverhead + kMaxBlockData;  // 4111

// ---- Answer judges. An exact count is the number of bytes received.
bool isAck(std::span<const std::uint8_t> answer);              // exactly 03 0C F1
bool isNak(std::span<const std::uint8_t> answer);              // exactly 03 0B F2
bool beginsWithAck(std::span<const std::uint8_t> answer);      // at least 3 bytes, 03 0C F1 first
bool isEraseInfoAnswer(std::span<const std::uint8_t> answer);  // exactly 5 bytes, 05 1C first
bool isModelNameAnswer(std::span<const std::uint8_t> answer);  // exactly 20 bytes, 07 01 00 first

// An "RPO" answer found anywhere in what arrived: 07 address 00 'R' 'P' 'O' value.
struct RpoAnswer {
    bool poweredOn = false;  // value 0
    std::uint8_t address = 0;
};
std::optional<RpoAnswer> findRpoAnswer(std::span<const std::uint8_t> answer);
// A "POW" answer of at least 8 bytes: switched on when byte 6 is 1.
std::optional<bool> powAnswerPoweredOn(std::span<const std::uint8_t> answer);

// ---- The fixed loader frames the system sends.
// What a frame the host sends is, for people: "URT=0", "MNA?", "sync", "ISP record",
// "firmware block", "sub-micro block", "write flash", ...; "frame" when none of these.
std::string frameName(std::span<const std::uint8_t> frame);

namespace loader {
Bytes check();           // 03 0A F3
Bytes identify();        // 04 12 0D DD
Bytes restart();         // 04 20 01 DB
Bytes stay();            // 04 20 00 DC
Bytes sync();            // 03 09 F4
Bytes endOfIsp();        // 05 1D 05 00 D9
Bytes eraseInfo();       // 09 1C FF 00 00 20 00 00 BC
Bytes erase();           // 05 19 FF FF E4
Bytes finishSubMicro();  // 04 FC 03 FD
}  // namespace loader

}  // namespace tarvel
