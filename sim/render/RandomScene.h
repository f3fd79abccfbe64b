#pragma once
// Random playing-board scenes for tests and the render tool.
#include "sim/render/Scene.h"

#include <cstdint>

namespace sim {

// A playing board drawn from `seed` alone: each grid place empty now and then, 0 to 3 slots
// filled from the left, the busy marker on or off.
Scene RandomScene(std::uint64_t seed);

// Every one of the 81 kinds of piece, in a fixed order.
Piece PieceOfKind(int kind);

} // namespace sim
