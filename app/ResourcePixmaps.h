#pragma once
// The embedded bitmaps as Qt pictures.
#include <QIcon>
#include <QPixmap>

// Bitmap `id`; a null picture when there is none or it cannot be decoded.
QPixmap LoadBitmapPixmap(int id);
// Icon 128 at every size it is drawn at (16 to 256 pixels).
QIcon LoadAppIcon();
