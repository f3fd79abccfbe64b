#include "textrecog/RegionOps.h"

int CountColorInRegion(const WindowCapture& source, COLORREF color, int left, int top, int right, int bottom,
                       int tolerance)
{
    return CountColor(CaptureRect(source, left, top, right, bottom), color, tolerance);
}

bool FindTemplateInRegion(const WindowCapture& source, const PixelImage& needle, int left, int top, int right,
                          int bottom, ImagePoint& centre)
{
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
