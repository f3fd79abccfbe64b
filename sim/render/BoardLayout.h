#pragma once
// Where the playing board puts things, in capture coordinates (game coordinates - (20, 50)).
// A piece's place is given by its origin: the point where the game's shape test starts.
#include <array>
#include <utility>

namespace sim {

inline constexpr int kAreaWidth = 514;
inline constexpr int kAreaHeight = 420;

inline constexpr std::array<int, 3> kGridRowTop = {169, 244, 319};
inline constexpr std::array<int, 5> kGridColumnDrop = {0, 7, 10, 7, 0}; // the grid's gentle arc

// Origin of grid place `index` (row * 5 + column).
constexpr std::pair<int, int> GridOrigin(int index)
{
    const int row = index / 5, column = index % 5;
    return {column * 76 + 133, kGridRowTop[row] + kGridColumnDrop[column] + 1};
}

// Origins of the three selection slots.
inline constexpr std::array<std::pair<int, int>, 3> kSlotOrigin = {{{197, 57}, {282, 62}, {367, 58}}};

// The busy marker's top-left corner, and the blue gem that marks the playing board.
inline constexpr std::pair<int, int> kBusyMarker = {476, 112};
inline constexpr std::pair<int, int> kBoardGem = {461, 104};

// The board's panel starts at this column; left of it lies the frame with its badge.
inline constexpr int kBoardLeft = 112;

} // namespace sim
