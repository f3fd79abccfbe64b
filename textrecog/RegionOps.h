#pragma once
// The image operations on an inclusive rectangle of the window capture.
#include "textrecog/WindowCapture.h"
#include "textrecog/ImageOps.h"

// CountColor of the rectangle.
int CountColorInRegion(const WindowCapture& source, COLORREF color, int left, int top, int right, int bottom,
                       int tolerance);

// FindTemplate in the rectangle; `centre` in source coordinates.
bool FindTemplateInRegion(const WindowCapture& source, const PixelImage& needle, int left, int top, int right,
                          int bottom, ImagePoint& centre);

// FindTemplateInRegion with the embedded picture `bitmapId` as the needle; false when there is none.
bool FindResourceTemplate(const WindowCapture& source, int bitmapId, int left, int top, int right, int bottom,
                          ImagePoint& centre);
