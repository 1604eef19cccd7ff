#include "link/result_codes.h"

#include <algorithm>
#include <array>

namespace tarvel {
namespace {
using enum ResultOutcome;

constexpr std::array<ResultInfo, 15> kResults{{
    {ResultOpenFileFailed, "ResultOpenFileFailed", "Open file fail !!", Failure},
    {ResultModelMismatch, "ResultModelMismatch", "Model is not correspondence !!", Failure},
    {ResultNotFound, "ResultNotFound", "Could not find the projector !!", NoDisplay},
    {ResultUpdateFailed, "ResultUpdateFailed", "Update AP error!!", Failure},
    {ResultApUpdated, "ResultApUpdated", "AP update successful !!", Success},
    {ResultWandNotDetected, "ResultWandNotDetected", "Cound not detect the wand !!", Failure},
    {ResultApNotDetected, "ResultApNotDetected", "Cound not detect the AP!!", Failure},
    {ResultApAlreadyUpdated, "ResultApAlreadyUpdated", "AP has been updated, skip download",
     Success},
    {ResultWandAlreadyUpdated, "ResultWandAlreadyUpdated", "Wand has been updated, skip download",
     Success},
    {ResultDeviceNotReady, "ResultDeviceNotReady", "USB device is not ready !!", Failure},
    {ResultChecksumError, "ResultChecksumError", "Reading checksum error !!", Failure},
    {ResultFlashStartError, "ResultFlashStartError", "Flash start address error !!", Failure},
    {ResultFlashEndError, "ResultFlashEndError", "Flash end address error !!", Failure},
    {ResultFlashUnsupported, "ResultFlashUnsupported", "Flash device does not be supported !!",
     Failure},
    {ResultSuccess, "ResultSuccess", "Complete firmware download, please wait...", Success},
}};

constexpr ResultInfo kUnknownResult{0, "", "Error !!", Failure};
}  // namespace

std::span<const ResultInfo> resultTable() {
    return kResults;
}

const ResultInfo& lookupResult(UpdateResult value) {
    auto it = std::find_if(kResults.begin(), kResults.end(),
                           [value](const ResultInfo& r) { return r.value == value; });
    return it == kResults.end() ? kUnknownResult : *it;
}

}  // namespace tarvel
