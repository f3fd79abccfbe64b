// Random pictures and rectangles through the glyph recogniser and the image operations: no crash,
// no read outside an image, and the answers keep their promises.
//
// Input: width, height, four rectangle bytes, tolerance, step, flags, then one byte a pixel (row
// by row, missing ones black): bit 7 set is a light pixel 255 - (low 5 bits) in every channel,
// clear a dark one (low 5 bits), so glyph-like pictures and colours near the tolerance edge
// are both common.
#include "textrecog/WindowCapture.h"
#include "textrecog/ImageOps.h"
#include "textrecog/RegionOps.h"
#include "textrecog/TextRecog.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 9) return 0;
    const int width = 1 + data[0] % 96, height = 1 + data[1] % 40;
    // Rectangle edges from a little before the picture to a little past it.
    const auto edge = [](std::uint8_t b, int extent) { return int(b) % (extent + 17) - 8; };
    const int left = edge(data[2], width), top = edge(data[3], height);
    const int right = edge(data[4], width), bottom = edge(data[5], height);
    const int tolerance = data[6];
    const int step = int(std::int8_t(data[7])) % 8;
    const std::uint8_t flags = data[8];
    data += 9;
    size -= 9;

    PixelImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            const std::uint8_t b = i < size ? data[i] : 0;
            const COLORREF level = b & 0x80 ? 255u - (b & 0x1F) : b & 0x1Fu;
            image.SetPixel(x, y, level * 0x010101u);
        }
    if (flags & 1) {
        // The same picture as a 1-bit paletted image.
        PixelImage paletted = PixelImage::Paletted(width, height, 1, {0x00000000, 0x00FFFFFF});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                paletted.SetIndex(x, y, image.GetPixel(x, y) >= 0x808080);
        image = paletted;
    }

    WindowCapture capture;
    capture.Set(image);
    TextRecog recog;
    recog.SetSource(capture, flags & 2 ? 77 : kBuiltInGlyphSet);
    const std::string text =
        recog.ReadText(left, top, right, bottom, 0x00FFFFFF, 0, tolerance, step, flags & 4);
    Check(text.size() <= std::size_t(width) / 2 + 1);
    for (const char c : text)
        Check(c == '.' || (c >= '0' && c <= '9'));
    (void)TextRecog::ToNumber(text);

    const char glyph =
        recog.RecogniseGlyph(CaptureRect(capture, left, top, right, bottom), 0x00FFFFFF, 0, tolerance);
    Check(glyph == '.' || (glyph >= '0' && glyph <= '9'));

    PixelImage mask;
    Binarise(image, 0x00FFFFFF, 0, tolerance, mask);
    const int start = TextRecog::FindGlyphStart(mask, width + left, height + top, right, 0x00FFFFFF);
    const int end = TextRecog::FindGlyphEnd(mask, width + left, height + top, right, 0x00FFFFFF);
    Check(start >= -1 && start < width && end >= -1 && end < width);

    ImagePoint point{-7, -7};
    MatchTolerance = flags & 8 ? tolerance : 0;
    if (FindColor(image, 0x00FFFFFF, std::max(left, 0), std::max(top, 0), right, bottom, flags & 16, point))
        Check(point.x >= 0 && point.x < width && point.y >= 0 && point.y < height);

    // A needle cut from inside the picture is always found, at or before where it was cut.
    const int nx = std::max(left, 0) % width, ny = std::max(top, 0) % height;
    const int nw = 1 + (right & 0xFF) % (width - nx), nh = 1 + (bottom & 0xFF) % (height - ny);
    const PixelImage needle = CropBitmap(image, nx, ny, nx + nw - 1, ny + nh - 1);
    ImagePoint centre;
    Check(FindTemplate(image, needle, centre));
    const int fx = centre.x - nw / 2, fy = centre.y - nh / 2;
    Check(fy < ny || (fy == ny && fx <= nx));

    // A region searched in place answers as its cut does.
    ImagePoint inPlace, inCut;
    const bool foundInPlace = FindTemplateInRegion(capture, needle, left, top, right, bottom, inPlace);
    const bool foundInCut = FindTemplate(CaptureRect(capture, left, top, right, bottom), needle, inCut);
    Check(foundInPlace == foundInCut &&
          (!foundInPlace || (inPlace.x == inCut.x + left && inPlace.y == inCut.y + top)));
    MatchTolerance = 0;
    return 0;
}
