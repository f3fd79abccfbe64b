/*
 * Builds pictures from a scene: a fresh black 514 x 420 game area holding the board or another
 * screen, or the page with that area copied in at the game origin.
 */
#include "sim/render/Render.h"

#include "sim/render/BoardArt.h"
#include "sim/render/BoardLayout.h"
#include "sim/render/Raster.h"

namespace sim {

CExtBitmap RenderGameArea(const Scene& scene)
{
    CExtBitmap area;
    area.Create(kAreaWidth, kAreaHeight, 0);
    if (scene.screen.kind == ScreenKind::Playing)
        DrawBoard(area, scene);
    else
        DrawScreen(area, scene.screen);
    return area;
}

CExtBitmap RenderWindow(const Scene& scene, const PageLayout& layout)
{
    CExtBitmap page;
    DrawPage(page, layout, scene.screen);
    CopyRect(RenderGameArea(scene), 0, 0, page, layout.originX + 20, layout.originY + 50, kAreaWidth,
             kAreaHeight);
    return page;
}

} // namespace sim
