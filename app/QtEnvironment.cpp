#include "app/QtEnvironment.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QtGlobal>

#include <cmath>

namespace {

// A factor above zero with nothing after its whole number.
bool IsWholeFactor(const QByteArray& text)
{
    bool ok = false;
    const double factor = text.trimmed().toDouble(&ok);
    return ok && factor >= 1 && std::floor(factor) == factor;
}

// QT_SCREEN_SCALE_FACTORS: "2;1" or "DP-1=2;HDMI-1=1", every factor whole.
bool AreWholeScreenFactors(const QByteArray& text)
{
    const QList<QByteArray> entries = text.split(';');
    for (const QByteArray& entry : entries) {
        if (entry.trimmed().isEmpty()) continue;
        const qsizetype equals = entry.lastIndexOf('=');
        if (!IsWholeFactor(equals < 0 ? entry : entry.mid(equals + 1))) return false;
    }
    return true;
}

void DropUnless(const char* name, bool (*keep)(const QByteArray&))
{
    if (qEnvironmentVariableIsSet(name) && !keep(qgetenv(name))) qunsetenv(name);
}

} // namespace

void PrepareQtEnvironment()
{
    // The policy Qt reads from the environment would win over the one set here.
    qunsetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
    qunsetenv("QT_USE_PHYSICAL_DPI");
    DropUnless("QT_SCALE_FACTOR", IsWholeFactor);
    DropUnless("QT_SCREEN_SCALE_FACTORS", AreWholeScreenFactors);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
}

bool IsWaylandClient()
{
    // "wayland", "wayland-egl" and the like.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
