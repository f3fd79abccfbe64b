// The playing board's templates: piece bodies, eyes and stalks cut from a piece at the first
// grid place, the empty slots, the busy marker and the board's blue gem.
#include "sim/cut/Cutter.h"

#include "sim/render/BoardLayout.h"
#include "sim/render/Raster.h"
#include "sim/render/Render.h"

#include <map>
#include <optional>

namespace sim {

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;

enum class Keep
{
    All,  // every pixel as drawn
    Dark, // only the eye's dark pixels; the rest white
};

// One template: the piece it is cut from (none: from the board itself, with `busy` set or not),
// its rectangle relative to the first grid place's origin (or absolute for board parts).
struct Cut
{
    int id;
    std::optional<Piece> piece;
    int x, y, width, height;
    Keep keep = Keep::All;
    bool busy = false;
};

constexpr Piece P(int shape, int color, int eyes, int stalks)
{
    return {shape, color, eyes, stalks};
}

// Shapes: 1 drop, 2 round, 3 notched. Colours: 1 red, 2 blue, 3 yellow.
const Cut kPieceCuts[] = {
    // Bottom edges, at the positions the shape-and-colour tests look.
    {5094, P(2, 2, 1, 1), 0, 53, 43, 7},
    {6011, P(2, 2, 1, 1), 12, 53, 8, 6},
    {5085, P(2, 1, 1, 1), 0, 52, 38, 4},
    {6010, P(2, 1, 1, 1), 0, 52, 19, 7},
    {5103, P(2, 3, 1, 1), 0, 51, 40, 9},
    {6012, P(2, 3, 1, 1), 10, 51, 9, 7},
    {5227, P(3, 3, 1, 1), 0, 49, 7, 10},
    {6015, P(3, 3, 1, 1), 0, 49, 4, 9},
    {5226, P(3, 1, 1, 1), 0, 49, 8, 10},
    {6014, P(3, 1, 1, 1), 0, 49, 5, 8},
    {5225, P(3, 2, 1, 1), 0, 48, 15, 7},
    {6013, P(3, 2, 1, 1), 0, 48, 4, 10},
    {5233, P(1, 3, 1, 1), 1, 57, 20, 4},
    {6018, P(1, 3, 1, 1), 8, 57, 14, 2},
    {5232, P(1, 1, 1, 1), 8, 57, 12, 4},
    {6017, P(1, 1, 1, 1), 8, 57, 16, 2},
    {5231, P(1, 2, 1, 1), 0, 57, 23, 4},
    {6016, P(1, 2, 1, 1), 0, 57, 20, 3},
    // Eyes: parts of the left eye of a round two-eyed piece (its top-left at (12, 31)).
    {5239, P(2, 2, 2, 1), 13, 32, 4, 4, Keep::Dark},
    {5260, P(2, 2, 2, 1), 13, 33, 3, 3, Keep::Dark},
    {5261, P(2, 2, 2, 1), 12, 33, 5, 3, Keep::Dark},
    {7013, P(2, 2, 2, 1), 14, 34, 2, 2, Keep::Dark},
    // Three stalks on drops.
    {5256, P(1, 3, 1, 3), 11, 9, 21, 6},
    {5255, P(1, 1, 1, 3), 14, 9, 7, 6},
    {7014, P(1, 1, 1, 3), 7, 8, 30, 4},
    {7015, P(1, 3, 1, 3), 10, 10, 17, 3},
    {5254, P(1, 2, 1, 3), 10, 8, 23, 12},
    // Three stalks on round and notched bodies.
    {5242, P(2, 3, 1, 3), 5, 7, 33, 3},
    {5243, P(2, 1, 1, 3), 5, 7, 33, 2},
    {5244, P(2, 2, 1, 3), 4, 7, 35, 3},
    // One stalk, the same tip on every body.
    {5248, P(2, 3, 1, 1), 13, 7, 9, 3},
    {5249, P(2, 1, 1, 1), 14, 6, 7, 4},
    {5250, P(2, 2, 1, 1), 13, 7, 9, 3},
    // Two stalks on drops.
    {5257, P(1, 3, 1, 2), 7, 10, 8, 4},
    {5258, P(1, 1, 1, 2), 8, 11, 6, 3},
    {7016, P(1, 2, 1, 2), 13, 14, 14, 3},
    {5259, P(1, 2, 1, 2), 29, 10, 7, 4},
    // Two stalks on round and notched bodies, wide and narrow.
    {5245, P(2, 3, 1, 2), 4, 8, 34, 3},
    {5246, P(2, 1, 1, 2), 6, 8, 30, 4},
    {5247, P(2, 2, 1, 2), 0, 8, 43, 4},
    {6001, P(2, 3, 1, 2), 5, 8, 8, 3},
    {6002, P(2, 1, 1, 2), 6, 8, 5, 4},
    {6003, P(2, 2, 1, 2), 3, 8, 12, 4},
};

const Cut kBoardCuts[] = {
    {6004, std::nullopt, 386, 86, 3, 3},
    {6005, std::nullopt, 300, 94, 3, 3},
    {6006, std::nullopt, 209, 87, 3, 3},
    {7017, std::nullopt, kBusyMarker.first + 1, kBusyMarker.second - 1, 4, 3, Keep::All, true},
    {5143, std::nullopt, kBoardGem.first, kBoardGem.second, 6, 7},
    {7018, std::nullopt, kBoardGem.first, kBoardGem.second, 2, 10},
};

bool IsEyeDark(COLORREF c)
{
    return Red(c) + Green(c) + Blue(c) < 200;
}

CExtBitmap CutOut(const CExtBitmap& area, int x, int y, int width, int height, Keep keep)
{
    CExtBitmap picture;
    picture.Create(width, height, kWhite);
    CopyRect(area, x, y, picture, 0, 0, width, height);
    if (keep == Keep::Dark)
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px)
                if (!IsEyeDark(picture.GetPixel(px, py))) picture.SetPixel(px, py, kWhite);
    return picture;
}

} // namespace

void CutBoardArt(const CutSink& sink)
{
    const auto [ox, oy] = GridOrigin(0);
    std::map<int, CExtBitmap> rendered; // by kind of piece
    for (const Cut& cut : kPieceCuts) {
        const Piece& piece = *cut.piece;
        const int kind = ((piece.shape - 1) * 3 + piece.color - 1) * 9 + (piece.eyes - 1) * 3 + piece.stalks - 1;
        auto it = rendered.find(kind);
        if (it == rendered.end()) {
            Scene scene;
            scene.grid[0] = piece;
            it = rendered.emplace(kind, RenderGameArea(scene)).first;
        }
        sink(cut.id, CutOut(it->second, ox + cut.x, oy + cut.y, cut.width, cut.height, cut.keep));
    }
    Scene idle, busy;
    busy.busy = true;
    const CExtBitmap idleArea = RenderGameArea(idle), busyArea = RenderGameArea(busy);
    for (const Cut& cut : kBoardCuts)
        sink(cut.id, CutOut(cut.busy ? busyArea : idleArea, cut.x, cut.y, cut.width, cut.height, cut.keep));
}

} // namespace sim
