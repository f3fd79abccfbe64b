#include "sim/render/BoardArt.h"

#include "sim/render/BoardLayout.h"
#include "sim/render/PieceArt.h"
#include "sim/render/Raster.h"
#include "sim/render/ScreenArt.h"
#include "sim/render/ScreenPaint.h"

#include <array>
#include <cmath>
#include <mutex>
#include <optional>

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

// A piece on its tile, drawn once per kind: the board shows the same few pictures many times.
constexpr int kSpriteLeft = -3, kSpriteTop = -6, kSpriteWidth = 56, kSpriteHeight = 72;

const CExtBitmap& PieceSprite(const Piece& piece)
{
    static std::mutex lock;
    static std::array<std::optional<CExtBitmap>, 81> sprites;
    const std::lock_guard guard(lock);
    auto& sprite = sprites[std::size_t(((piece.shape - 1) * 3 + piece.color - 1) * 9 + (piece.eyes - 1) * 3 +
                                       piece.stalks - 1)];
    if (!sprite) {
        sprite.emplace();
        sprite->Create(kSpriteWidth, kSpriteHeight, kTile);
        DrawPiece(*sprite, -kSpriteLeft, -kSpriteTop, piece);
    }
    return *sprite;
}

// Only the pixels the piece changed are copied, so the tile's round corners stay as drawn.
void DrawPieceOnTile(CExtBitmap& area, int x, int y, const Piece& piece)
{
    const CExtBitmap& sprite = PieceSprite(piece);
    for (int py = 0; py < kSpriteHeight; ++py)
        for (int px = 0; px < kSpriteWidth; ++px)
            if (const COLORREF c = sprite.GetPixel(px, py); c != kTile)
                area.SetPixel(x + kSpriteLeft + px, y + kSpriteTop + py, c);
}

// The light square a piece stands on: grid tiles and filled slots alike.
void DrawTile(CExtBitmap& area, int x, int y, COLORREF color)
{
    FillRoundRect(area, x - 9, y - 8, x + 53, y + 66, 10, color);
}

void DrawPanel(CExtBitmap& area)
{
    // The same sky as the game's other screens, with the frame badge the game is found by.
    paint::FillGradient(area, {0, 0, kAreaWidth, kAreaHeight}, Rgb(104, 176, 232), Rgb(182, 224, 246));
    DrawFrameBadge(area);
    // Soft clouds drifting over the frame, three puffs each.
    for (const auto& cloud : {std::array<double, 2>{34, 58}, {72, 176}, {38, 290}})
        for (const auto& puff : {std::array<double, 3>{-11, 3, 8}, {0, -2, 11}, {12, 3, 8}}) {
            const double cx = cloud[0] + puff[0], cy = cloud[1] + puff[1], rx = puff[2] * 1.2,
                         ry = puff[2] * 0.8;
            FillShape(
                area, {int(cx - rx) - 1, int(cy - ry) - 1, int(cx + rx) + 2, int(cy + ry) + 2},
                [=](double px, double py) { return InEllipse(px, py, cx, cy, rx, ry); },
                [&area](int px, int py) { return Mix(area.GetPixel(px, py), Rgb(250, 252, 255), 3, 4); });
        }
    FillRoundRect(area, kBoardLeft, 0, kAreaWidth, kAreaHeight, 14, kPanelEdge);
    FillRoundRect(area, kBoardLeft + 3, 3, kAreaWidth - 3, kAreaHeight - 3, 12, kPanel);
    // A few soft glimmers on the panel, away from every place the game is read at.
    for (const auto& [x, y, r] : {std::array<double, 3>{140, 40, 5},
                                  {160, 120, 3},
                                  {455, 40, 4},
                                  {480, 150, 3},
                                  {130, 405, 3},
                                  {300, 405, 4},
                                  {470, 405, 3}})
        FillEllipse(area, x, y, r, r, Rgb(236, 240, 252));
}

void DrawSlotWells(CExtBitmap& area)
{
    FillRoundRect(area, 178, 38, 432, 142, 16, kTray);
    for (const auto& [x, y] : kSlotOrigin)
        FillRoundRect(area, x - 11, y - 10, x + 55, y + 68, 12, kWellRing);
}

void DrawSlots(CExtBitmap& area, const Scene& scene)
{
    for (int slot = 0; slot < 3; ++slot) {
        const auto [x, y] = kSlotOrigin[slot];
        const auto& piece = scene.held[slot];
        DrawTile(area, x, y, piece ? kTile : kEmptySlot);
        if (piece) DrawPieceOnTile(area, x, y, *piece);
    }
}

void DrawGridTiles(CExtBitmap& area)
{
    for (int index = 0; index < kSceneGridPlaces; ++index) {
        const auto [x, y] = GridOrigin(index);
        DrawTile(area, x, y, kTile);
    }
}

void DrawGridPieces(CExtBitmap& area, const Scene& scene)
{
    for (int index = 0; index < kSceneGridPlaces; ++index) {
        const auto [x, y] = GridOrigin(index);
        if (scene.grid[index]) DrawPieceOnTile(area, x, y, *scene.grid[index]);
    }
}

void DrawStatusBox(CExtBitmap& area)
{
    FillRoundRect(area, 450, 94, 498, 128, 9, kTray);
    const auto [gx, gy] = kBoardGem;
    // The gem: a tall blue oval with a light facet.
    FillEllipse(area, gx + 3.5, gy + 5.5, 4.5, 7.5, kGem);
    FillEllipse(area, gx + 2.5, gy + 3.5, 1.5, 2.5, Rgb(150, 196, 250));
    const auto [bx, by] = kBusyMarker;
    FillEllipse(area, bx + 2.5, by + 2.5, 6.0, 6.0, Rgb(160, 172, 206));
    FillEllipse(area, bx + 2.5, by + 2.5, 5.0, 5.0, kLampOff);
}

// An hourglass glowing on the lamp; hard-edged, so its template matches it exactly.
void DrawBusyMarker(CExtBitmap& area)
{
    constexpr int bx = kBusyMarker.first, by = kBusyMarker.second;
    FillShapeHard(
        area, {bx - 2, by - 3, bx + 8, by + 9},
        [](double px, double py) {
            const double u = px - (bx + 2.5), v = py - (by + 2.5);
            return std::abs(v) <= 4.5 && std::abs(u) <= std::abs(v) * 0.75 + 0.6;
        },
        kBusy);
}

} // namespace

void DrawBoard(CExtBitmap& area, const Scene& scene)
{
    // Everything that never changes is drawn once.
    static const CExtBitmap base = [] {
        CExtBitmap picture;
        picture.Create(kAreaWidth, kAreaHeight, 0);
        DrawPanel(picture);
        DrawSlotWells(picture);
        DrawGridTiles(picture);
        DrawStatusBox(picture);
        return picture;
    }();
    area = base;
    DrawSlots(area, scene);
    DrawGridPieces(area, scene);
    if (scene.busy) DrawBusyMarker(area);
}

} // namespace sim
