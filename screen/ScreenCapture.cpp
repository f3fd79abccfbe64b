#include "screen/ScreenCapture.h"

#include "engine/CExtBitmap.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

bool CaptureScreenRect(Desktop& desktop, CExtBitmap& bitmap, const Rect& rect, int& bitsPerPixel)
{
    const Rect raised{std::max(rect.left, 0), std::max(rect.top, 0), std::max(rect.right, 0),
                      std::max(rect.bottom, 0)};
    if (rect.IsEmpty() || raised.Width() <= 0 || raised.Height() <= 0) {
        bitmap.Clear();
        return false;
    }
    bitsPerPixel = desktop.ColorDepth();

    // The previous capture's memory is reused when the size stays (it does, cycle after cycle).
    if (bitmap.IsEmpty() || !bitmap.m_bOwnsBits ||
        bitmap.GetSize() != std::make_pair(raised.Width(), raised.Height()))
        bitmap.Create(raised.Width(), raised.Height(), 0);
    if (bitmap.IsEmpty()) return false;
    // The engine image is bottom-up with the same byte order: the copy lands in place, row by
    // row from the last one, with no second copy.
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(raised.Width()) * 4;
    std::uint8_t* topRow = bitmap.m_pBits + std::ptrdiff_t(raised.Height() - 1) * rowBytes;
    if (!desktop.Capture(raised, topRow, -rowBytes)) {
        bitmap.Clear();
        return false;
    }
    return true;
}

bool CaptureWindowArea(Desktop& desktop, WindowId window, WindowCapture& capture, Rect* capturedRect,
                       Rect* part)
{
    WindowInfo info;
    const bool found = desktop.GetWindowInfo(window, info);
    capture.Clear();
    if (!found) return false;
    if (capturedRect) *capturedRect = info.rect;
    // One more column and row than the window.
    Rect copied{0, 0, info.rect.Width() + 1, info.rect.Height() + 1};
    if (part) {
        copied = {std::max(copied.left, part->left), std::max(copied.top, part->top),
                  std::min(copied.right, part->right), std::min(copied.bottom, part->bottom)};
        *part = copied;
        if (copied.IsEmpty()) return false;
    }
    capture.Set(CaptureRect(desktop, info.rect.left + copied.left, info.rect.top + copied.top,
                            info.rect.left + copied.right - 1, info.rect.top + copied.bottom - 1));
    return true;
}

namespace {

// An 8-bit display's picture: its colours (at most 256 of them) become the palette.
PixelImage ToPaletted(int width, int height, const std::vector<std::uint8_t>& bgrx)
{
    std::vector<COLORREF> palette;
    std::unordered_map<COLORREF, int> indexOf;
    std::vector<int> indices(std::size_t(width) * height, 0);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint8_t* p = &bgrx[i * 4];
        const COLORREF color = COLORREF(p[0]) << 16 | COLORREF(p[1]) << 8 | p[2];
        auto [it, added] = indexOf.try_emplace(color, int(palette.size()));
        if (added) {
            if (palette.size() == 256) { // more colours than the display has: keep entry 0
                it->second = 0;
            } else {
                palette.push_back(color);
            }
        }
        indices[i] = it->second;
    }
    PixelImage image = PixelImage::Paletted(width, height, 8, palette);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetIndex(x, y, indices[std::size_t(y) * width + x]);
    return image;
}

} // namespace

PixelImage CaptureRect(Desktop& desktop, int left, int top, int right, int bottom)
{
    // In 64 bits, so edges at the ends of the int range cannot overflow.
    const std::int64_t wide = std::int64_t(right) - left + 1, high = std::int64_t(bottom) - top + 1;
    const std::int64_t most = CExtBitmap::kMaxPixels;
    if (wide <= 0 || high <= 0 || wide > most || high > most || wide * high > most || right == INT_MAX ||
        bottom == INT_MAX)
        return {};
    const int width = int(wide), height = int(high);
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 0);
    const std::ptrdiff_t stride = std::ptrdiff_t(width) * 4;
    if (!desktop.Capture({left, top, right + 1, bottom + 1}, pixels.data(), stride))
        std::fill(pixels.begin(), pixels.end(), std::uint8_t(0));
    if (desktop.ColorDepth() <= 8) return ToPaletted(width, height, pixels);
    return PixelImage::FromBgrx(width, height, pixels.data(), std::size_t(stride));
}
