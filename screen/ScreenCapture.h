#pragma once
// The live captures: the game area as the engine's 32-bit image, the game window as the
// window capture the game search cuts from, and the desktop branch of CaptureRect.
#include "platform/Desktop.h"
#include "textrecog/PixelImage.h"
#include "textrecog/WindowCapture.h"

class CExtBitmap;

// Captures the screen rectangle (left, top inclusive; right, bottom exclusive) into `bitmap` as
// 32-bit pixels and stores the display's colour depth in `bitsPerPixel`. Negative edges are
// raised to 0 first, so a rectangle starting left of the screen is captured from column 0 and
// comes out narrower. False, with `bitmap` empty, for an empty rectangle, one wholly left of or
// above the screen, or a failed copy.
bool CaptureScreenRect(Desktop& desktop, CExtBitmap& bitmap, const Rect& rect, int& bitsPerPixel);

// Replaces `capture` with the window's outer rectangle plus one column and one row, and stores
// that rectangle (as read for this copy) in `capturedRect` when given. With `part` (window
// coordinates), only that part of it is copied, and `part` becomes the part copied. False, with
// `capture` empty, when the window is gone or the part lies outside it.
bool CaptureWindowArea(Desktop& desktop, WindowId window, WindowCapture& capture,
                       Rect* capturedRect = nullptr, Rect* part = nullptr);

// The live copy of the inclusive screen rectangle: (right - left + 1) x (bottom - top + 1)
// pixels, in the display's own format (paletted on an 8-bit display). A failed copy still gives
// an image of that size (black); a size that is not positive gives an empty image.
PixelImage CaptureRect(Desktop& desktop, int left, int top, int right, int bottom);
