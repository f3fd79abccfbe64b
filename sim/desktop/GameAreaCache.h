#pragma once
// The game area drawn exactly as RenderGameArea draws it, but from parts rendered once: the
// empty board, the pixels each kind of piece sets, the filled slot tiles, the busy marker and
// the other screens. Whole games run through the simulated desktop, and a full render for
// every picture the game shows would cost more than all the rest of a play test.
#include "engine/CExtBitmap.h"
#include "sim/render/Scene.h"

#include <map>
#include <tuple>

namespace sim {

class GameAreaCache
{
  public:
    // The 514 x 420 game area of `scene`; valid until the next call.
    const CExtBitmap& Area(const Scene& scene);

  private:
    CExtBitmap m_area;
    std::map<std::tuple<int, int, int>, CExtBitmap> m_screens; // other screens by kind, variant, button
};

} // namespace sim
