#include "wizard/artwork.h"

#include <QPainter>
#include <QSvgRenderer>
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

QString artworkPath(int bitmapId) {
    const auto it = artworkTable().find(bitmapId);
    if (it == artworkTable().end()) return {};
    return QStringLiteral(":/art/%1.svg").arg(QLatin1String(it->second.file));
}

QSize artworkSize(int bitmapId) {
    const auto it = artworkTable().find(bitmapId);
    return it == artworkTable().end() ? QSize() : it->second.size;
}

QPixmap renderArtwork(int bitmapId, qreal devicePixelRatio) {
    const QSize size = artworkSize(bitmapId);
    if (size.isEmpty()) return {};
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(artworkPath(bitmapId));
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return pixmap;
}

QIcon applicationIcon() {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) icon.addPixmap(renderArtwork(kAppIconBitmap, ratio));
    return icon;
}

}  // namespace tarvel
