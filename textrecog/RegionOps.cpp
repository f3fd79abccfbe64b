#include "textrecog/RegionOps.h"

int CountColorInRegion(const WindowCapture& source, COLORREF color, int left, int top, int right, int bottom,
                       int tolerance)
{
    return CountColor(CaptureRect(source, left, top, right, bottom), color, tolerance);
}

bool FindTemplateInRegion(const WindowCapture& source, const PixelImage& needle, int left, int top, int right,
                          int bottom, ImagePoint& centre)
{
    // A region inside the capture is searched in place; only one reaching outside is cut, so that
    // its outside reads black.
    const PixelImage& image = source.Image();
    if (left >= 0 && top >= 0 && left <= right && top <= bottom && right < image.Width() &&
        bottom < image.Height())
        return FindTemplateInRect(image, needle, left, top, right, bottom, centre);
    ImagePoint found;
    if (!FindTemplate(CaptureRect(source, left, top, right, bottom), needle, found)) return false;
    centre = {found.x + left, found.y + top};
    return true;
}

bool FindResourceTemplate(const WindowCapture& source, int bitmapId, int left, int top, int right, int bottom,
                          ImagePoint& centre)
{
    return FindTemplateInRegion(source, LoadPictureResource(bitmapId), left, top, right, bottom, centre);
}
