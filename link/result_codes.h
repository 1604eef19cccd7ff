#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace tarvel {

// The outcome of one update run, as the updating page and the command-line tool see it.
using UpdateResult = std::int32_t;

inline constexpr UpdateResult ResultOpenFileFailed = 1;
inline constexpr UpdateResult ResultModelMismatch = 2;
inline constexpr UpdateResult ResultNotFound = 0xFF01;      // 65281
inline constexpr UpdateResult ResultUpdateFailed = 0xFF02;  // 65282
inline constexpr UpdateResult ResultApUpdated = 0xFF03;
inline constexpr UpdateResult ResultWandNotDetected = 0xFF04;
inline constexpr UpdateResult ResultApNotDetected = 0xFF05;
inline constexpr UpdateResult ResultApAlreadyUpdated = 0xFF06;
inline constexpr UpdateResult ResultWandAlreadyUpdated = 0xFF07;
inline constexpr UpdateResult ResultDeviceNotReady = 0x80003;
inline constexpr UpdateResult ResultChecksumError = 0x82002;
inline constexpr UpdateResult ResultFlashStartError = 0x82005;
inline constexpr UpdateResult ResultFlashEndError = 0x82006;
inline constexpr UpdateResult ResultFlashUnsupported = 0x8200B;
inline constexpr UpdateResult ResultSuccess = 0x8200F;  // 532495

// What a result means for whoever ran the update: the wizard picks its next page by it, the
// command-line tool its exit status.
enum class ResultOutcome : std::uint8_t { Success, NoDisplay, Failure };

struct ResultInfo {
    UpdateResult value;
    std::string_view name;        // "ResultSuccess"; "" for the catch-all
    std::string_view statusText;  // shown in the status line, character for character
    ResultOutcome outcome;
};

// Every code the updating page knows, in ascending order of value.
std::span<const ResultInfo> resultTable();
// The table row of a code; codes outside the table get the "Error !!" failure row.
const ResultInfo& lookupResult(UpdateResult value);

}  // namespace tarvel
