/*
 * Turns the embedded PNG bitmaps into pixmaps and gathers the application icon's sizes into one
 * QIcon.
 */
#include "app/ResourcePixmaps.h"

#include "resources/ResourceIds.h"
#include "resources/Resources.h"

#include <climits>

QPixmap LoadBitmapPixmap(int id)
{
    const auto bytes = res::FindBitmap(id);
    QPixmap pixmap;
    // A missing bitmap, or one too large for an int length, is left as a null pixmap.
    if (!bytes.empty() && bytes.size() <= std::size_t(INT_MAX))
        pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "PNG");
    return pixmap;
}

QIcon LoadAppIcon()
{
    QIcon icon;
    for (const int id : {res::IDB_APP_ICON_16, res::IDB_APP_ICON_32, res::IDB_APP_ICON_48,
                         res::IDB_APP_ICON_64, res::IDB_APP_ICON_128, res::IDB_APP_ICON_256})
        if (const QPixmap pixmap = LoadBitmapPixmap(id); !pixmap.isNull()) icon.addPixmap(pixmap);
    return icon;
}
