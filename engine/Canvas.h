#pragma once
// Where the engine draws: the board panel in the application, a pixel buffer in tests and tools.
#include "engine/CExtBitmap.h"

#include <string>
#include <string_view>
#include <vector>

class Canvas
{
public:
    virtual ~Canvas() = default;

    // Combines `image` into the canvas with its top-left at (x, y), as a masked blit does:
    // each destination pixel becomes ((dst ^ src) & m) ^ src, where m is `back` where the
    // mask bit is set and `text` where it is clear. With the usual white back and black text
    // colours this keeps the destination under the mask and copies the image elsewhere.
    virtual void DrawMasked(int x, int y, const CExtBitmap& image, const MonoMask& mask, COLORREF text,
                            COLORREF back) = 0;
    virtual void DrawText(int x, int y, std::string_view text, COLORREF color) = 0;
};

// A canvas over a CExtBitmap; text is recorded, not rasterised.
class PixelCanvas : public Canvas
{
public:
    struct TextItem
    {
        int x;
        int y;
        std::string text;
        COLORREF color;
    };

    PixelCanvas(int width, int height, COLORREF fill);

    void DrawMasked(int x, int y, const CExtBitmap& image, const MonoMask& mask, COLORREF text,
                    COLORREF back) override;
    void DrawText(int x, int y, std::string_view text, COLORREF color) override;

    const CExtBitmap& Image() const { return m_image; }
    const std::vector<TextItem>& Texts() const { return m_texts; }

private:
    CExtBitmap m_image;
    std::vector<TextItem> m_texts;
};
