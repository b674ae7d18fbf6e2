#include "app/web_site.h"

#include <QDesktopServices>
#include <QUrl>

QString WebSite::address()
{
    return QStringLiteral("https://torvik.example.com");
}

bool WebSite::canOpen(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

bool WebSite::open() const
{
    return canOpen(address()) && QDesktopServices::openUrl(QUrl(address()));
}
