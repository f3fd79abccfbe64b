#pragma once
// The board panel's icons: a piece is redrawn there from its recognised attributes, so each
// body, the eye and the stalk tips are separate small pictures. Pure white is transparent
// (the panel keys each icon on its top-left pixel, which is always white).
#include "engine/CExtBitmap.h"

namespace sim {

// shape 1 drop (20 x 25), 2 round with a tail (20 x 25), 3 notched (18 x 24); colour 1 red,
// 2 blue, 3 yellow. Empty for any other value.
CExtBitmap DrawBodyIcon(int shape, int color);
CExtBitmap DrawEyeIcon();            // 3 x 2
CExtBitmap DrawStalkIcon(int color); // 5 x 5
CExtBitmap DrawHintArrow();          // 23 x 23, a blue triangle pointing down at the piece

} // namespace sim
