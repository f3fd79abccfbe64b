#pragma once
// The playing board: the panel, the three selection slots, the 15 grid places with their
// pieces, the status box with the blue gem and the busy marker.
#include "engine/CExtBitmap.h"
#include "sim/render/Scene.h"

namespace sim {

// Draws the playing board of `scene` over the whole 514 x 420 game area `area`.
void DrawBoard(CExtBitmap& area, const Scene& scene);

} // namespace sim
