#pragma once

namespace tarvel {

// Every dialog of the wizard by its template id (resources/dialogs/<id>.json).
inline constexpr int kConfigurationPageId = 138;  // page 1, also the wizard frame
inline constexpr int kPowerPageId = 141;
inline constexpr int kCablePageId = 142;
inline constexpr int kReadyPageId = 146;
inline constexpr int kUpdatingPageId = 147;
inline constexpr int kResultsPageId = 148;
inline constexpr int kUpdateNoDisplayPageId = 149;
inline constexpr int kIncompatiblePageId = 150;
inline constexpr int kUpdateFailedPageId = 151;
inline constexpr int kConnectNoDisplayPageId = 153;
inline constexpr int kDiscoveryBoxId = 152;
inline constexpr int kAboutBoxId = 100;

// The pages page 1 creates and destroys, in the order they are closed at the end.
inline constexpr int kPageSlotIds[] = {
    kPowerPageId,        kCablePageId,        kReadyPageId,
    kUpdatingPageId,     kResultsPageId,      kUpdateNoDisplayPageId,
    kIncompatiblePageId, kUpdateFailedPageId, kConnectNoDisplayPageId,
};

}  // namespace tarvel
