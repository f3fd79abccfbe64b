/*
 * Drives a Game on the caller's clock and keeps two bitmaps of it. The first is a page-pixel page,
 * rebuilt from one of two pre-drawn backgrounds: the plain page, or the final-screen page with the
 * result drawn on. The second is a device bitmap at the display's scale. Update advances the game
 * and redraws only when the game's version has moved. Draw rebuilds the whole page when the result
 * changes, otherwise refreshes just the game area from the scene cache, then carries the changed
 * rectangle, widened by a pixel, over to the device bitmap. Press maps device pixels back to game
 * coordinates.
 */
#include "sim/win32/PracticePage.h"

#include "sim/desktop/GameAreaCache.h"
#include "sim/desktop/PageScale.h"
#include "sim/desktop/PixelBlock.h"
#include "sim/game/Game.h"
#include "sim/render/BoardLayout.h"
#include "sim/render/PageArt.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

// Room for the game with its frame and the result box left of it, and at 150 % still on a
// 1280 x 1024 screen with the window's frame.
constexpr PageLayout kLayout{800, 600, 200, 40};

// Only the seed and the triple count come from the options; every other rule keeps GameRules'
// defaults.
GameRules RulesOf(const PracticePage::Options& options)
{
    GameRules rules;
    rules.seed = options.seed;
    rules.triplesPerGame = options.triplesPerGame;
    return rules;
}

} // namespace

struct PracticePage::Impl
{
    Impl(const Options& options, std::uint32_t now) : game(RulesOf(options), now), scale(options.scale)
    {
        DrawPage(plainPage, kLayout, {});
        ScreenScene finalScreen;
        finalScreen.kind = ScreenKind::Final;
        DrawPage(resultPage, kLayout, finalScreen);
        // Floored, so at scale 1.25 an 800 wide page gives 1000 device pixels.
        device.Create(int(std::floor(kLayout.width * scale)), int(std::floor(kLayout.height * scale)), 0);
    }

    Rect Draw();

    Game game;
    const double scale;
    CExtBitmap plainPage, resultPage, page, device;
    GameAreaCache areas;
    // Empty until the first Draw, which forces a full-page repaint.
    std::optional<std::uint64_t> drawnVersion;
    std::optional<int> drawnResult;
};

// Brings the page up to the game's picture and the device picture up to the page; returns the
// device rectangle that changed.
Rect PracticePage::Impl::Draw()
{
    const std::optional<int> result = game.PageResult();
    // By default only the game area changed, 20 and 50 page pixels in from the layout's origin.
    Rect changed{kLayout.originX + 20, kLayout.originY + 50, kLayout.originX + 20 + kAreaWidth,
                 kLayout.originY + 50 + kAreaHeight};
    // A new, vanished or different result rebuilds the whole page from the matching background.
    if (!drawnVersion || result != drawnResult) {
        page = result ? resultPage : plainPage;
        if (result) DrawResult(page, kLayout, *result);
        drawnResult = result;
        changed = {0, 0, kLayout.width, kLayout.height};
    }
    CopyBlock(areas.Area(game.CurrentScene()), 0, 0, page, kLayout.originX + 20, kLayout.originY + 50,
              kAreaWidth, kAreaHeight);
    // Update compares against this to skip redrawing an unchanged game.
    drawnVersion = game.Version();
    // A device pixel of margin: the smoothing blends across the changed part's edges.
    const Rect shown{std::max(int(std::floor(changed.left * scale)) - 1, 0),
                     std::max(int(std::floor(changed.top * scale)) - 1, 0),
                     std::min(int(std::ceil(changed.right * scale)) + 1, device.m_nWidth),
                     std::min(int(std::ceil(changed.bottom * scale)) + 1, device.m_nHeight)};
    // At scale 1 the pixels map one to one and are copied unsmoothed.
    if (scale == 1.0)
        CopyBlock(page, shown.left, shown.top, device, shown.left, shown.top, shown.Width(), shown.Height());
    else
        EnlargeBlock(page, scale, false, shown.left, shown.top, shown.right, shown.bottom, device, 0, 0);
    return shown;
}

PracticePage::PracticePage(const Options& options, std::uint32_t now)
    : m_pImpl(std::make_unique<Impl>(options, now))
{
}

PracticePage::~PracticePage() = default;

int PracticePage::Width() const
{
    return m_pImpl->device.m_nWidth;
}

int PracticePage::Height() const
{
    return m_pImpl->device.m_nHeight;
}

const std::uint8_t* PracticePage::Bits() const
{
    return m_pImpl->device.m_pBits;
}

std::optional<Rect> PracticePage::Update(std::uint32_t now)
{
    m_pImpl->game.Advance(now);
    if (m_pImpl->drawnVersion == m_pImpl->game.Version()) return std::nullopt;
    return m_pImpl->Draw();
}

void PracticePage::Press(Point device, std::uint32_t now)
{
    // Floor picks the page pixel the press falls in: device x 301 at scale 1.5 is 200.67, so page
    // x 200.
    const int pageX = int(std::floor(device.x / m_pImpl->scale));
    const int pageY = int(std::floor(device.y / m_pImpl->scale));
    // Presses outside the game area reach it too, with negative or out-of-range coordinates.
    m_pImpl->game.Click({pageX - kLayout.originX, pageY - kLayout.originY}, now);
}

std::string PracticePage::TotalsJson() const
{
    const GameTotals& totals = m_pImpl->game.Totals();
    nlohmann::json strays = nlohmann::json::array();
    for (const GamePoint& point : totals.strayClicks)
        strays.push_back({point.x, point.y});
    const nlohmann::json json{
        {"games", totals.games}, {"tokens", totals.tokens}, {"best", totals.best}, {"stray_clicks", strays}};
    return json.dump();
}

} // namespace sim
