/*
 * Adapts the engine's Canvas to a QImage: colours are converted between the engine's 0x00BBGGRR
 * values and Qt's QRgb, and each engine pixel is written as a factor-by-factor block of image
 * pixels. Masked blits write scan lines directly, while text goes through a QPainter.
 */
#include "app/QtCanvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// 0x00BBGGRR to Qt's 0xAARRGGBB and back.
QRgb ToQt(COLORREF c)
{
    // Red sits in the low byte here, so 0x000000FF becomes opaque red 0xFFFF0000.
    return qRgb(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

COLORREF FromQt(QRgb c)
{
    return COLORREF(qBlue(c)) << 16 | COLORREF(qGreen(c)) << 8 | COLORREF(qRed(c));
}

} // namespace

// The ratio is rounded to a whole factor of at least 1: ratio 2 gives 2, and a ratio of 0 still
// gives 1.
QtCanvas::QtCanvas(QImage& image)
    : m_image(image), m_nFactor(std::max(1, int(std::lround(image.devicePixelRatio()))))
{
}

void QtCanvas::DrawMasked(int x, int y, const CExtBitmap& image, const MonoMask& mask, COLORREF text,
                          COLORREF back)
{
    const int f = m_nFactor;
    // Rows and columns stop at the smaller of the bitmap and the mask, and blocks falling outside
    // the image are skipped.
    for (int iy = 0; iy < image.m_nHeight && iy < mask.height; ++iy)
        for (int by = 0; by < f; ++by) {
            const int cy = (y + iy) * f + by;
            if (cy < 0 || cy >= m_image.height()) continue;
            auto* row = reinterpret_cast<QRgb*>(m_image.scanLine(cy));
            for (int ix = 0; ix < image.m_nWidth && ix < mask.width; ++ix) {
                const COLORREF src = image.GetPixel(ix, iy);
                const COLORREF m = mask.At(ix, iy) ? back : text;
                for (int bx = 0; bx < f; ++bx) {
                    const int cx = (x + ix) * f + bx;
                    if (cx < 0 || cx >= m_image.width()) continue;
                    // Each mask bit set in m keeps the destination's bit and each clear bit takes
                    // the source's: m = 0 copies src, m = 0xFFFFFF leaves the pixel as it was.
                    row[cx] = ToQt(((FromQt(row[cx]) ^ src) & m) ^ src);
                }
            }
        }
}

void QtCanvas::DrawText(int x, int y, std::string_view text, COLORREF color)
{
    QPainter painter(&m_image);
    painter.setFont(SmallFont());
    painter.setPen(QColor(ToQt(color)));
    // y is the text's top edge, so the baseline lies one ascent below it.
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()),
                     QString::fromUtf8(text.data(), qsizetype(text.size())));
}

QFont QtCanvas::SmallFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    return font;
}
