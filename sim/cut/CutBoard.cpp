// The playing board's templates: piece bodies, eyes and stalks cut from a piece at the first
// grid place, the empty slots, the busy marker and the board's blue gem.
#include "sim/cut/Cutter.h"

#include "resources/ResourceIds.h"
#include "sim/render/BoardLayout.h"
#include "sim/render/Raster.h"
#include "sim/render/Render.h"

#include <map>
#include <optional>

namespace sim {

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;

enum class Keep {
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
    {res::IDB_ROUND_BLUE, P(2, 2, 1, 1), 0, 53, 43, 7},
    {res::IDB_ROUND_BLUE_PART, P(2, 2, 1, 1), 12, 53, 8, 6},
    {res::IDB_ROUND_RED, P(2, 1, 1, 1), 0, 52, 38, 4},
    {res::IDB_ROUND_RED_PART, P(2, 1, 1, 1), 0, 52, 19, 7},
    {res::IDB_ROUND_YELLOW, P(2, 3, 1, 1), 0, 51, 40, 9},
    {res::IDB_ROUND_YELLOW_PART, P(2, 3, 1, 1), 10, 51, 9, 7},
    {res::IDB_NOTCHED_YELLOW, P(3, 3, 1, 1), 0, 49, 7, 10},
    {res::IDB_NOTCHED_YELLOW_PART, P(3, 3, 1, 1), 0, 49, 4, 9},
    {res::IDB_NOTCHED_RED, P(3, 1, 1, 1), 0, 49, 8, 10},
    {res::IDB_NOTCHED_RED_PART, P(3, 1, 1, 1), 0, 49, 5, 8},
    {res::IDB_NOTCHED_BLUE, P(3, 2, 1, 1), 0, 48, 15, 7},
    {res::IDB_NOTCHED_BLUE_PART, P(3, 2, 1, 1), 0, 48, 4, 10},
    {res::IDB_DROP_YELLOW, P(1, 3, 1, 1), 1, 57, 20, 4},
    {res::IDB_DROP_YELLOW_PART, P(1, 3, 1, 1), 8, 57, 14, 2},
    {res::IDB_DROP_RED, P(1, 1, 1, 1), 8, 57, 12, 4},
    {res::IDB_DROP_RED_PART, P(1, 1, 1, 1), 8, 57, 16, 2},
    {res::IDB_DROP_BLUE, P(1, 2, 1, 1), 0, 57, 23, 4},
    {res::IDB_DROP_BLUE_PART, P(1, 2, 1, 1), 0, 57, 20, 3},
    // Eyes: parts of the left eye of a round two-eyed piece (its top-left at (12, 31)).
    {res::IDB_EYE_A, P(2, 2, 2, 1), 13, 32, 4, 4, Keep::Dark},
    {res::IDB_EYE_B, P(2, 2, 2, 1), 13, 33, 3, 3, Keep::Dark},
    {res::IDB_EYE_C, P(2, 2, 2, 1), 12, 33, 5, 3, Keep::Dark},
    {res::IDB_EYE_D, P(2, 2, 2, 1), 14, 34, 2, 2, Keep::Dark},
    // Three stalks on drops.
    {res::IDB_DROP_STALKS3_YELLOW, P(1, 3, 1, 3), 11, 9, 21, 6},
    {res::IDB_DROP_STALKS3_RED, P(1, 1, 1, 3), 14, 9, 7, 6},
    {res::IDB_DROP_STALKS3_PINK, P(1, 1, 1, 3), 7, 8, 30, 4},
    {res::IDB_DROP_STALKS3_YELLOW_PART, P(1, 3, 1, 3), 10, 10, 17, 3},
    {res::IDB_DROP_STALKS3_BLUE, P(1, 2, 1, 3), 10, 8, 23, 12},
    // Three stalks on round and notched bodies.
    {res::IDB_STALKS3_YELLOW, P(2, 3, 1, 3), 5, 7, 33, 3},
    {res::IDB_STALKS3_RED, P(2, 1, 1, 3), 5, 7, 33, 2},
    {res::IDB_STALKS3_BLUE, P(2, 2, 1, 3), 4, 7, 35, 3},
    // One stalk, the same tip on every body.
    {res::IDB_STALK1_YELLOW, P(2, 3, 1, 1), 13, 7, 9, 3},
    {res::IDB_STALK1_RED, P(2, 1, 1, 1), 14, 6, 7, 4},
    {res::IDB_STALK1_BLUE, P(2, 2, 1, 1), 13, 7, 9, 3},
    // Two stalks on drops.
    {res::IDB_DROP_STALKS2_YELLOW, P(1, 3, 1, 2), 7, 10, 8, 4},
    {res::IDB_DROP_STALKS2_RED, P(1, 1, 1, 2), 8, 11, 6, 3},
    {res::IDB_DROP_STALKS2_GREYBLUE, P(1, 2, 1, 2), 13, 14, 14, 3},
    {res::IDB_DROP_STALKS2_BLUE, P(1, 2, 1, 2), 29, 10, 7, 4},
    // Two stalks on round and notched bodies, wide and narrow.
    {res::IDB_STALKS2_YELLOW, P(2, 3, 1, 2), 4, 8, 34, 3},
    {res::IDB_STALKS2_RED, P(2, 1, 1, 2), 6, 8, 30, 4},
    {res::IDB_STALKS2_BLUE, P(2, 2, 1, 2), 0, 8, 43, 4},
    {res::IDB_STALKS2_YELLOW_NARROW, P(2, 3, 1, 2), 5, 8, 8, 3},
    {res::IDB_STALKS2_RED_NARROW, P(2, 1, 1, 2), 6, 8, 5, 4},
    {res::IDB_STALKS2_BLUE_NARROW, P(2, 2, 1, 2), 3, 8, 12, 4},
};

const Cut kBoardCuts[] = {
    {res::IDB_SLOT2_EMPTY, std::nullopt, 386, 86, 3, 3},
    {res::IDB_SLOT1_EMPTY, std::nullopt, 300, 94, 3, 3},
    {res::IDB_SLOT0_EMPTY, std::nullopt, 209, 87, 3, 3},
    {res::IDB_BUSY_MARKER, std::nullopt, kBusyMarker.first + 1, kBusyMarker.second - 1, 4, 3, Keep::All,
     true},
    {res::IDB_BOARD_GEM, std::nullopt, kBoardGem.first, kBoardGem.second, 6, 7},
    {res::IDB_BOARD_GEM_EDGE, std::nullopt, kBoardGem.first, kBoardGem.second, 2, 10},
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
        const int kind =
            ((piece.shape - 1) * 3 + piece.color - 1) * 9 + (piece.eyes - 1) * 3 + piece.stalks - 1;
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
