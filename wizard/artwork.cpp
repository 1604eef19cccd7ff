#include "wizard/artwork.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <map>

namespace tarvel {

namespace {

struct Artwork {
    const char* file;
    QSize size;
};

const std::map<int, Artwork>& artworkTable() {
    static const std::map<int, Artwork> table = {
        {kAppIconBitmap, {"app_icon", {64, 64}}},
        {kBulletDoneBitmap, {"bullet_done", {168, 50}}},
        {kBulletFailedBitmap, {"bullet_failed", {168, 50}}},
        {kBulletCurrentBitmap, {"bullet_current", {168, 50}}},
        {kBulletAfterFailureBitmap, {"bullet_after_failure", {168, 50}}},
        {kLogoBitmap, {"logo", {180, 62}}},
        {kRs232CableBitmap, {"rs232_cable", {369, 136}}},
        {kPowerCordBitmap, {"power_cord", {369, 136}}},
        {kAboutLogoBitmap, {"about_logo", {130, 40}}},
        {kComputerDisplayBitmap, {"computer_display", {384, 138}}},
    };
    return table;
}

}  // namespace

QStringList artworkPaths(int bitmapId) {
    const auto it = artworkTable().find(bitmapId);
    if (it == artworkTable().end()) return {};
    const QString name = QLatin1String(it->second.file);
    QStringList paths;
    for (const QString& file : QDir(QStringLiteral(":/art")).entryList({name + "@*.png"}))
        paths << QStringLiteral(":/art/") + file;
    return paths;
}

QSize artworkSize(int bitmapId) {
    const auto it = artworkTable().find(bitmapId);
    return it == artworkTable().end() ? QSize() : it->second.size;
}

namespace {

// The smallest rendering at least as wide as wanted, else the widest there is.
QString closestRendering(int bitmapId, int wantedWidth) {
    QString chosen;
    int chosenWidth = 0;
    for (const QString& path : artworkPaths(bitmapId)) {
        const int width = QImageReader(path).size().width();
        const bool better = chosen.isEmpty() || (chosenWidth < wantedWidth
                                                     ? width > chosenWidth
                                                     : width >= wantedWidth && width < chosenWidth);
        if (better) {
            chosen = path;
            chosenWidth = width;
        }
    }
    return chosen;
}

}  // namespace

QPixmap renderArtwork(int bitmapId, qreal devicePixelRatio) {
    const QSize size = artworkSize(bitmapId);
    if (size.isEmpty()) return {};
    const QSize wanted = size * devicePixelRatio;
    QImage image(closestRendering(bitmapId, wanted.width()));
    if (image.isNull()) {
        image = QImage(wanted, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else if (image.size() != wanted) {
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon applicationIcon() {
    QIcon icon;
    for (const QString& path : artworkPaths(kAppIconBitmap)) icon.addFile(path);
    return icon;
}

}  // namespace tarvel
