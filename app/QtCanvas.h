#pragma once
// The engine's canvas over a Qt image: the board panel's off-screen buffer. Masked blits follow
// the engine's rule pixel by pixel; text goes through a QPainter with the panel's small font.
// Coordinates are the panel's own pixels: on an image whose device pixel ratio is a whole
// factor (a dense screen), each engine pixel covers a factor x factor block of the image.
#include "engine/Canvas.h"

#include <QFont>
#include <QImage>

class QtCanvas final : public Canvas
{
  public:
    // Draws into `image` (32 bits a pixel, RGB32), which must outlive the canvas.
    explicit QtCanvas(QImage& image);

    void DrawMasked(int x, int y, const CExtBitmap& image, const MonoMask& mask, COLORREF text,
                    COLORREF back) override;
    void DrawText(int x, int y, std::string_view text, COLORREF color) override;

    // "MS Sans Serif" 8 points at 96 pixels per inch: any small sans face 11 pixels high.
    static QFont SmallFont();

  private:
    QImage& m_image;
    int m_nFactor;
};
