#pragma once
// The reference game drawn from a scene: the 514 x 420 game area, or the whole page.
#include "engine/CExtBitmap.h"
#include "sim/render/PageArt.h"
#include "sim/render/Scene.h"

namespace sim {

// The game area: the playing board, or the screen `scene.screen` names.
CExtBitmap RenderGameArea(const Scene& scene);
// The page with the game area drawn at the game's origin + (20, 50).
CExtBitmap RenderWindow(const Scene& scene, const PageLayout& layout = {});

} // namespace sim
