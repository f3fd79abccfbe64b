#include "sim/render/PageArt.h"

namespace sim {

void DrawPage(CExtBitmap& page, const PageLayout& layout, const ScreenScene&)
{
    page.Create(layout.width, layout.height, 0x00F0F0F0);
}

} // namespace sim
