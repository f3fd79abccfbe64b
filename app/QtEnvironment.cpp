#include "app/QtEnvironment.h"

#include <QByteArray>
#include <QtGlobal>

void PrepareQtEnvironment()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", QByteArray("0"));
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
}
