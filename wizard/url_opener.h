#pragma once
#include <QString>
#include <QUrl>
#include <optional>

namespace tarvel {

// Hands a web address to the desktop's browser. Injected so that tests can record what
// would be opened.
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    virtual void openUrl(const QUrl& url) = 0;
};

class DesktopUrlOpener : public UrlOpener {
  public:
    void openUrl(const QUrl& url) override;  // failures are ignored
};

// The text as an http or https address, or nullopt. Only such addresses are ever opened:
// a link label's text must not be able to start a program or open a local file.
std::optional<QUrl> webAddressOf(const QString& text);
// Opens the text if it is a web address; anything else is ignored.
void openWebAddress(UrlOpener& opener, const QString& text);
// "http://host/path" -> "host/path", as the about box shows the product address.
QString withoutScheme(const QString& address);

}  // namespace tarvel
