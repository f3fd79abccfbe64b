/*
 * Implements the pixel canvas: DrawMasked combines image and canvas pixel by pixel with the mask
 * rule, and DrawText only stores its arguments so they can be inspected later.
 */
#include "engine/Canvas.h"

PixelCanvas::PixelCanvas(int width, int height, COLORREF fill)
{
    m_image.Create(width, height, fill);
}

void PixelCanvas::DrawMasked(int x, int y, const CExtBitmap& image, const MonoMask& mask, COLORREF text,
                             COLORREF back)
{
    // Only the overlap of image and mask is drawn, and pixels that fall outside the canvas are
    // skipped before anything is read.
    for (int iy = 0; iy < image.m_nHeight && iy < mask.height; ++iy)
        for (int ix = 0; ix < image.m_nWidth && ix < mask.width; ++ix) {
            const int cx = x + ix, cy = y + iy;
            if (cx < 0 || cy < 0 || cx >= m_image.m_nWidth || cy >= m_image.m_nHeight) continue;
            const COLORREF src = image.GetPixel(ix, iy);
            const COLORREF dst = m_image.GetPixel(cx, cy);
            const COLORREF m = mask.At(ix, iy) ? back : text;
            m_image.SetPixel(cx, cy, (((dst ^ src) & m) ^ src) & 0x00FFFFFF);
        }
}

void PixelCanvas::DrawText(int x, int y, std::string_view text, COLORREF color)
{
    m_texts.push_back({x, y, std::string(text), color});
}
