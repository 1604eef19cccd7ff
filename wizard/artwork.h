#pragma once
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tarvel {

// Bitmap resource ids of the artwork.
inline constexpr int kAppIconBitmap = 128;
inline constexpr int kBulletDoneBitmap = 139;
inline constexpr int kBulletFailedBitmap = 150;
inline constexpr int kBulletCurrentBitmap = 152;
inline constexpr int kBulletAfterFailureBitmap = 153;
inline constexpr int kLogoBitmap = 156;
inline constexpr int kRs232CableBitmap = 159;
inline constexpr int kPowerCordBitmap = 160;
inline constexpr int kAboutLogoBitmap = 180;
inline constexpr int kComputerDisplayBitmap = 190;

// The bitmap's renderings, made from its drawing when the program is built (at the pixel
// ratios that matter, and the icon at every icon size): ":/art/<name>@<ratio>x.png".
// Empty for an unknown id.
QStringList artworkPaths(int bitmapId);
// The bitmap's own size in pixels (empty for an unknown id).
QSize artworkSize(int bitmapId);
// The artwork drawn at its own size, sharp at the given device pixel ratio. A missing or
// unreadable file gives a blank (transparent) picture of the right size.
QPixmap renderArtwork(int bitmapId, qreal devicePixelRatio);
QIcon applicationIcon();

}  // namespace tarvel
