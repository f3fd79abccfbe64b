#include "sim/render/RandomScene.h"

#include <random>

namespace sim {

Piece PieceOfKind(int kind)
{
    return {kind / 27 + 1, kind / 9 % 3 + 1, kind / 3 % 3 + 1, kind % 3 + 1};
}

Scene RandomScene(std::uint64_t seed)
{
    // mt19937_64 with a plain modulo (no standard distribution, whose results vary between
    // libraries), so a seed gives the same scene everywhere.
    std::mt19937_64 random(seed);
    auto below = [&random](int n) { return int(random() % std::uint64_t(n)); };
    Scene scene;
    const bool fullGrid = below(4) == 0;
    for (auto& place : scene.grid)
        if (fullGrid || below(5) != 0) place = PieceOfKind(below(81));
    const int held = below(4);
    for (int slot = 0; slot < held; ++slot)
        scene.held[slot] = PieceOfKind(below(81));
    scene.busy = below(2) == 0;
    return scene;
}

} // namespace sim
