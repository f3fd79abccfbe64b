#pragma once
// Where a click counts on the playing board, in capture coordinates (game - (20, 50)) like the
// renderer's layout. The boxes are generous around what is drawn, so a click anywhere on a
// piece's tile takes it, and neighbouring boxes never overlap.
#include "sim/game/Game.h"
#include "sim/render/BoardLayout.h"
#include "sim/render/ScreenPaint.h"

namespace sim {

inline constexpr int kGameToCaptureX = 20;
inline constexpr int kGameToCaptureY = 50;

// A grid place: its tile and a little more either side; rows touch but never overlap.
constexpr paint::Rect GridPlaceBox(int index)
{
    const auto [x, y] = GridOrigin(index);
    return {x - 11, y - 8, 66, 75};
}

// A selection slot's well.
constexpr paint::Rect SlotBox(int slot)
{
    const auto [x, y] = kSlotOrigin[static_cast<std::size_t>(slot)];
    return {x - 11, y - 10, 66, 78};
}

// A few pixels around the confirm point.
inline constexpr paint::Rect kConfirmBox{kConfirmPoint.x - kGameToCaptureX - 3,
                                         kConfirmPoint.y - kGameToCaptureY - 3, 7, 7};

// The game point at the centre of a capture-coordinate box, for players and tests.
constexpr GamePoint CentreOf(const paint::Rect& box)
{
    return {box.left + box.width / 2 + kGameToCaptureX, box.top + box.height / 2 + kGameToCaptureY};
}

// The point the engine clicks to take the piece at a grid place.
constexpr GamePoint PieceClickPoint(int index)
{
    const auto [x, y] = GridOrigin(index);
    return {x + 9 + kGameToCaptureX, y + 29 + kGameToCaptureY};
}

} // namespace sim
