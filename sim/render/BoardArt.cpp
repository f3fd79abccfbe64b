#include "sim/render/BoardArt.h"

#include "sim/render/BoardLayout.h"
#include "sim/render/PieceArt.h"
#include "sim/render/Raster.h"
#include "sim/render/ScreenArt.h"
#include "sim/render/ScreenPaint.h"

#include <cmath>

namespace sim {

namespace {

constexpr COLORREF kPanel = Rgb(214, 224, 246);
constexpr COLORREF kPanelEdge = Rgb(150, 168, 222);
constexpr COLORREF kTray = Rgb(188, 202, 240);
constexpr COLORREF kWellRing = Rgb(128, 148, 210);
constexpr COLORREF kTile = Rgb(252, 248, 236);
constexpr COLORREF kEmptySlot = Rgb(40, 62, 150);
constexpr COLORREF kGem = Rgb(40, 110, 230);
constexpr COLORREF kLampOff = Rgb(226, 230, 240);
constexpr COLORREF kBusy = Rgb(250, 140, 30);

// The light square a piece stands on: grid tiles and filled slots alike.
void DrawTile(CExtBitmap& area, int x, int y, COLORREF color)
{
    FillRoundRect(area, x - 9, y - 9, x + 53, y + 67, 10, color);
}

void DrawPanel(CExtBitmap& area)
{
    // The same sky as the game's other screens, with the frame badge the game is found by.
    paint::FillGradient(area, {0, 0, kAreaWidth, kAreaHeight}, Rgb(104, 176, 232), Rgb(182, 224, 246));
    DrawFrameBadge(area);
    FillRoundRect(area, kBoardLeft, 0, kAreaWidth, kAreaHeight, 14, kPanelEdge);
    FillRoundRect(area, kBoardLeft + 3, 3, kAreaWidth - 3, kAreaHeight - 3, 12, kPanel);
    // A few soft glimmers on the panel, away from every place the game is read at.
    for (const auto& [x, y, r] : {std::array<double, 3>{140, 40, 5}, {160, 120, 3}, {455, 40, 4}, {480, 150, 3},
                                   {130, 405, 3}, {300, 405, 4}, {470, 405, 3}})
        FillEllipse(area, x, y, r, r, Rgb(236, 240, 252));
}

void DrawSlots(CExtBitmap& area, const Scene& scene)
{
    FillRoundRect(area, 178, 38, 432, 142, 16, kTray);
    for (int slot = 0; slot < 3; ++slot) {
        const auto [x, y] = kSlotOrigin[slot];
        FillRoundRect(area, x - 11, y - 11, x + 55, y + 69, 12, kWellRing);
        const auto& piece = scene.held[slot];
        DrawTile(area, x, y, piece ? kTile : kEmptySlot);
        if (piece) DrawPiece(area, x, y, *piece);
    }
}

void DrawGrid(CExtBitmap& area, const Scene& scene)
{
    for (int index = 0; index < kSceneGridPlaces; ++index) {
        const auto [x, y] = GridOrigin(index);
        DrawTile(area, x, y, kTile);
        if (scene.grid[index]) DrawPiece(area, x, y, *scene.grid[index]);
    }
}

void DrawStatus(CExtBitmap& area, bool busy)
{
    FillRoundRect(area, 450, 94, 498, 128, 9, kTray);
    const auto [gx, gy] = kBoardGem;
    // The gem: a tall blue oval with a light facet.
    FillEllipse(area, gx + 3.5, gy + 5.5, 4.5, 7.5, kGem);
    FillEllipse(area, gx + 2.5, gy + 3.5, 1.5, 2.5, Rgb(150, 196, 250));
    const auto [bx, by] = kBusyMarker;
    FillEllipse(area, bx + 2.5, by + 2.5, 6.0, 6.0, Rgb(160, 172, 206));
    FillEllipse(area, bx + 2.5, by + 2.5, 5.0, 5.0, kLampOff);
    if (busy) {
        // An hourglass glowing on the lamp.
        FillShapeHard(
            area, {bx - 2, by - 3, bx + 8, by + 9},
            [&](double px, double py) {
                const double u = px - (bx + 2.5), v = py - (by + 2.5);
                return std::abs(v) <= 4.5 && std::abs(u) <= std::abs(v) * 0.75 + 0.6;
            },
            kBusy);
    }
}

} // namespace

void DrawBoard(CExtBitmap& area, const Scene& scene)
{
    DrawPanel(area);
    DrawSlots(area, scene);
    DrawGrid(area, scene);
    DrawStatus(area, scene.busy);
}

} // namespace sim
