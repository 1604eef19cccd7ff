#include "wizard/url_opener.h"

#include <QDesktopServices>

namespace tarvel {

void DesktopUrlOpener::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

std::optional<QUrl> webAddressOf(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return url;
}

void openWebAddress(UrlOpener& opener, const QString& text) {
    if (const std::optional<QUrl> url = webAddressOf(text)) opener.openUrl(*url);
}

QString withoutScheme(const QString& address) {
    const qsizetype separator = address.indexOf(QLatin1String("://"));
    return separator < 0 ? address : address.mid(separator + 3);
}

}  // namespace tarvel
