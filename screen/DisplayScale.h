#pragma once
// A game shown larger than its pixels: on a screen at 125-200 % the browser enlarges the page,
// smoothing it (a canvas kept at CSS pixels, drawn with bilinear filtering) or not (a page that
// draws each game pixel as a block at the device's resolution). DisplayScale says where the
// game's pixels lie on the device; Unscale brings device pixels back to the game's own.
#include "platform/Desktop.h"
#include "textrecog/PixelImage.h"

#include <cstddef>
#include <cstdint>

enum class ScaleFilter { Smooth, Sharp };

struct DisplayScale
{
    double factor = 1.0;
    ScaleFilter filter = ScaleFilter::Smooth;
    // Device coordinates (those of the captured image) of the game pixel (0, 0)'s top-left corner.
    double originX = 0.0;
    double originY = 0.0;

    bool IsUnit() const { return factor == 1.0; }
    // The device pixel that holds the centre of game pixel (x, y).
    int DeviceX(int gameX) const;
    int DeviceY(int gameY) const;
    // The device pixels wholly inside game pixels left..right (inclusive): an inclusive range,
    // never empty (the pixel holding the middle when the range is narrower than one pixel).
    void DeviceSpanX(int left, int right, int& first, int& last) const;
    void DeviceSpanY(int top, int bottom, int& first, int& last) const;
    // The device pixels that Unscale reads to bring back the game pixels `game`, whichever the
    // filter (both rectangles right and bottom exclusive).
    Rect DeviceReach(const Rect& game) const;
};

// Rows of three (blue, green, red) or four (blue, green, red, unused) bytes a pixel; row y
// starts at first + y * rowStep, so bottom-up images have a negative step.
struct PixelRows
{
    std::uint8_t* first = nullptr;
    std::ptrdiff_t rowStep = 0;
    int pixelBytes = 3;
    int width = 0;
    int height = 0;

    static PixelRows Of(PixelImage& image); // a 24-bit image
    static PixelRows Of(const PixelImage& image);
};

// Fills `game` (width x height) with the game pixels whose top-left one is (gameLeft, gameTop),
// read from `device`, whose (0, 0) lies at device coordinates (deviceLeft, deviceTop). Smooth
// pictures are undone exactly: the least-squares inverse of the bilinear enlargement, row by row
// and then column by column. Sharp ones are sampled at each game pixel's centre. Game pixels
// the device image does not show come out black.
void Unscale(const PixelRows& device, int deviceLeft, int deviceTop, const DisplayScale& scale, int gameLeft,
             int gameTop, const PixelRows& game);

// `image` enlarged by `factor` as a browser does: each device pixel the bilinear blend at its
// centre (Smooth), or the game pixel under its centre (Sharp); `phaseX/Y` shift the picture
// right and down by that fraction of a device pixel. Width and height are the device pixels
// whose centres lie on the picture.
PixelImage Enlarge(const PixelImage& image, double factor, ScaleFilter filter, double phaseX = 0.0,
                   double phaseY = 0.0);
