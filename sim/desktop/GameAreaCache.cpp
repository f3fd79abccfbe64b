#include "sim/desktop/GameAreaCache.h"

#include "sim/game/HitBoxes.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"
#include "sim/render/ScreenArt.h"

#include <array>
#include <vector>

namespace sim {
namespace {

constexpr int kKinds = 81;

struct Dot
{
    int x = 0;
    int y = 0;
    COLORREF color = 0;
};

// What the playing board is made of, cut from a few full renders.
struct BoardParts
{
    CExtBitmap empty;                           // no piece anywhere, not busy
    std::array<std::vector<Dot>, kKinds> kinds; // the pixels a piece sets, from its place's origin
    std::array<CExtBitmap, kSceneSlots> slots;  // each slot's box with a filled tile but no piece
    std::vector<Dot> busy;                      // the busy marker, in area coordinates
};

int KindOf(const Piece& piece)
{
    const auto in = [](int v) { return v >= 1 && v <= 3; };
    if (!in(piece.shape) || !in(piece.color) || !in(piece.eyes) || !in(piece.stalks)) return -1;
    return (piece.shape - 1) * 27 + (piece.color - 1) * 9 + (piece.eyes - 1) * 3 + piece.stalks - 1;
}

// The pixels of `box` where `image` differs from `base`, relative to (x0, y0).
std::vector<Dot> Difference(const CExtBitmap& image, const CExtBitmap& base, const paint::Rect& box, int x0,
                            int y0)
{
    std::vector<Dot> dots;
    for (int y = box.top; y < box.Bottom(); ++y)
        for (int x = box.left; x < box.Right(); ++x)
            if (const COLORREF c = image.GetPixel(x, y); c != base.GetPixel(x, y))
                dots.push_back({x - x0, y - y0, c});
    return dots;
}

void Apply(CExtBitmap& area, const std::vector<Dot>& dots, int x0, int y0)
{
    for (const Dot& dot : dots)
        area.SetPixel(x0 + dot.x, y0 + dot.y, dot.color);
}

BoardParts CutBoardParts()
{
    BoardParts parts;
    parts.empty = RenderGameArea(Scene{});

    Scene busy;
    busy.busy = true;
    parts.busy = Difference(RenderGameArea(busy), parts.empty, {0, 0, kAreaWidth, kAreaHeight}, 0, 0);

    // Fifteen kinds a render, one at each grid place: a piece sets the same pixels around its
    // origin at every place, as every tile is drawn alike.
    for (int first = 0; first < kKinds; first += kSceneGridPlaces) {
        Scene scene;
        for (int place = 0; place < kSceneGridPlaces && first + place < kKinds; ++place)
            scene.grid[std::size_t(place)] = PieceOfKind(first + place);
        const CExtBitmap image = RenderGameArea(scene);
        for (int place = 0; place < kSceneGridPlaces && first + place < kKinds; ++place) {
            const auto [x, y] = GridOrigin(place);
            parts.kinds[std::size_t(first + place)] =
                Difference(image, parts.empty, GridPlaceBox(place), x, y);
        }
    }

    // Filled slot tiles: slots holding kinds 0, 1 and 2, with those pieces' pixels painted back
    // in the tile's own colour.
    Scene held;
    for (int slot = 0; slot < kSceneSlots; ++slot)
        held.held[std::size_t(slot)] = PieceOfKind(slot);
    const CExtBitmap image = RenderGameArea(held);
    for (int slot = 0; slot < kSceneSlots; ++slot) {
        const paint::Rect box = SlotBox(slot);
        const auto [x, y] = kSlotOrigin[std::size_t(slot)];
        CExtBitmap& patch = parts.slots[std::size_t(slot)];
        patch = paint::Crop(image, box);
        const COLORREF tile = image.GetPixel(x - 5, y + 30); // the tile, left of the piece
        for (const Dot& dot : parts.kinds[std::size_t(slot)])
            patch.SetPixel(x + dot.x - box.left, y + dot.y - box.top, tile);
    }
    return parts;
}

const BoardParts& Parts()
{
    static const BoardParts parts = CutBoardParts();
    return parts;
}

} // namespace

const CExtBitmap& GameAreaCache::Area(const Scene& scene)
{
    const ScreenScene& screen = scene.screen;
    if (screen.kind != ScreenKind::Playing) {
        ScreenScene key = screen;
        key.number = 0;
        auto [it, added] = m_screens.try_emplace({int(key.kind), key.variant, key.dialogButton});
        if (added) {
            Scene blank;
            blank.screen = key;
            it->second = RenderGameArea(blank);
        }
        if (screen.kind != ScreenKind::GameEnd) return it->second;
        m_area = it->second;
        DrawGameEndNumber(m_area, screen.number, screen.variant);
        return m_area;
    }

    const BoardParts& parts = Parts();
    for (const auto& piece : scene.grid)
        if (piece && KindOf(*piece) < 0) return m_area = RenderGameArea(scene);
    for (const auto& piece : scene.held)
        if (piece && KindOf(*piece) < 0) return m_area = RenderGameArea(scene);

    m_area = parts.empty;
    for (int place = 0; place < kSceneGridPlaces; ++place)
        if (const auto& piece = scene.grid[std::size_t(place)]) {
            const auto [x, y] = GridOrigin(place);
            Apply(m_area, parts.kinds[std::size_t(KindOf(*piece))], x, y);
        }
    for (int slot = 0; slot < kSceneSlots; ++slot)
        if (const auto& piece = scene.held[std::size_t(slot)]) {
            const paint::Rect box = SlotBox(slot);
            const auto [x, y] = kSlotOrigin[std::size_t(slot)];
            paint::Blit(m_area, parts.slots[std::size_t(slot)], box.left, box.top);
            Apply(m_area, parts.kinds[std::size_t(KindOf(*piece))], x, y);
        }
    if (scene.busy) Apply(m_area, parts.busy, 0, 0);
    return m_area;
}

} // namespace sim
