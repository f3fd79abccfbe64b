#pragma once
// Colour-tolerant pixel operations on 24-bit images. A pixel is near a colour within tolerance t
// when each of its red, green and blue bytes differs from the colour's by at most t.
#include "textrecog/PixelImage.h"

#include <cstdint>

struct ImagePoint
{
    int x = 0;
    int y = 0;
    bool operator==(const ImagePoint&) const = default;
};

// Tolerance of FindTemplate and FindColor on 24-bit images; 0 at rest. Callers that want a
// tolerant search set it just before the call and put 0 back afterwards (see below).
extern std::int32_t MatchTolerance;

// Sets MatchTolerance for one search and puts 0 back when it goes out of scope.
class MatchToleranceScope
{
public:
    explicit MatchToleranceScope(std::int32_t tolerance) { MatchTolerance = tolerance; }
    ~MatchToleranceScope() { MatchTolerance = 0; }
    MatchToleranceScope(const MatchToleranceScope&) = delete;
    MatchToleranceScope& operator=(const MatchToleranceScope&) = delete;
};

inline bool IsNearColor(COLORREF pixel, COLORREF color, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int(pixel >> shift & 0xFF);
        const int b = int(color >> shift & 0xFF);
        if (a - b > tolerance || b - a > tolerance) return false;
    }
    return true;
}

// Number of pixels near `color`; 0 for an empty image.
int CountColor(const PixelImage& image, COLORREF color, int tolerance);

// `result` becomes a 24-bit image of the same size holding exactly keepColor where the input is
// near keepColor and exactly otherColor elsewhere. True when some pixel was near keepColor;
// false, with `result` empty, for an empty input.
bool Binarise(const PixelImage& image, COLORREF keepColor, COLORREF otherColor, int tolerance,
              PixelImage& result);

// First pixel near `color` (within MatchTolerance; exact on paletted images) in columns
// [left, right) and rows [top, bottom), rows scanned from the top or from the bottom, each row
// from the left. A rectangle starting outside the image returns false and leaves `point`;
// otherwise `point` is (-1, -1) unless a pixel is found.
bool FindColor(const PixelImage& image, COLORREF color, int left, int top, int right, int bottom,
               bool fromBottom, ImagePoint& point);

// First place, in raster order of its top-left corner, where every pixel of `needle` lies within
// MatchTolerance of the haystack (exact when either image is paletted). `centre` is that
// corner plus half the needle's size (integer division); unchanged when not found.
bool FindTemplate(const PixelImage& haystack, const PixelImage& needle, ImagePoint& centre);

// FindTemplate on the inclusive rectangle of `haystack` without cutting it out; `centre` in
// haystack coordinates. False when the rectangle does not lie wholly inside the haystack.
bool FindTemplateInRect(const PixelImage& haystack, const PixelImage& needle, int left, int top, int right,
                        int bottom, ImagePoint& centre);
