#include "app/WebAddress.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

QUrl WebAddress(const std::string& text)
{
    // Strict parsing: spaces, control characters and broken escapes make the address invalid
    // rather than being mended into something else.
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme(); // Qt keeps schemes in lower case
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    return url;
}

bool OpenWebAddress(const std::string& text)
{
    const QUrl url = WebAddress(text);
    if (!url.isValid()) return false;
    // The platform's answer is not ours to act on: a browser that cannot show it says so.
    QDesktopServices::openUrl(url);
    return true;
}
