// The support library: each entry point opens one of the maker's web pages in the user's
// browser. It runs inside the program's process, on its GUI thread, so it uses the program's
// own Qt; called from anywhere else (no GUI application) it does nothing.
#include "resources/MakerInfo.h"
#include "support/QuorrelSupport.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace {

void OpenPage(const char* page, const QUrlQuery& query = {})
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QUrl url(QString::fromUtf8(maker::kHomePage) + QString::fromUtf8(page));
    if (!query.isEmpty()) url.setQuery(query);
    QDesktopServices::openUrl(url);
}

} // namespace

extern "C" {

void Forum(void)
{
    OpenPage("forum/");
}

void HelpFile(void)
{
    OpenPage("instructions/");
}

void RequestAFeature(void)
{
    OpenPage("feature-request/");
}

void BugReport(const char* origin, uint64_t window)
{
    // The page asks the user for the rest; it is told where the report came from and whether
    // the program had found the game, which is what a report without either lacks most.
    QUrlQuery query;
    if (origin && *origin) query.addQueryItem(QStringLiteral("origin"), QString::fromUtf8(origin));
    query.addQueryItem(QStringLiteral("game"),
                       window != 0 ? QStringLiteral("found") : QStringLiteral("none"));
    OpenPage("bug-report/", query);
}

} // extern "C"
