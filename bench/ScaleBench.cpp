// The game drawn larger, as a desktop at 150 % or 200 % shows it, beside the same page at 100 %
// (the argument is the scale in percent): the whole read of the game area (CaptureGameArea,
// which brings the pixels back to the game's own, then ReadPieces), the capture alone, the
// anchor tracked once found, one trial placement of the search at a scale, and the game found
// from nothing. The page is enlarged as a browser
// enlarges a canvas kept at CSS pixels (bilinear). Last, locating on a whole 2560 x 1600 window
// with the game at 100 % and 200 %.
#include "engine/BoardSnapshot.h"
#include "engine/PieceRecognizer.h"
#include "platform/picture/PictureDesktop.h"
#include "screen/GameScreen.h"
#include "screen/ScreenCapture.h"
#include "sim/desktop/PageScale.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Raster.h"
#include "sim/render/Render.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr WindowId kBrowser = 1;
constexpr Point kWindowAt{37, 23}; // an odd place, so no factor lands on whole pixels by chance

double FactorOf(const benchmark::State& state)
{
    return double(state.range(0)) / 100.0;
}

// A playing board on a 1024 x 768 page, enlarged by `factor`, in a browser window of that size.
void ShowPage(PictureDesktop& desktop, double factor, const sim::PageLayout& layout = {}, Point at = kWindowAt,
              Point screenSize = {0, 0})
{
    const CExtBitmap page = sim::RenderWindow(sim::RandomScene(9001), layout);
    const CExtBitmap shown = factor == 1.0 ? page : sim::EnlargePicture(page, factor, false);
    CExtBitmap screen;
    screen.Create(std::max(screenSize.x, at.x + shown.m_nWidth), std::max(screenSize.y, at.y + shown.m_nHeight),
                  0x00303030);
    sim::CopyRect(shown, 0, 0, screen, at.x, at.y, shown.m_nWidth, shown.m_nHeight);
    desktop.SetScreen(screen);
    desktop.SetWindows({{kBrowser,
                         "Glimmerhob - Chromium",
                         "Chromium",
                         {at.x, at.y, at.x + shown.m_nWidth, at.y + shown.m_nHeight},
                         true,
                         false}});
}

// Locates the game as play cycles do, a second apart (a game at a scale is taken only once the
// browser's zoom reset is due); aborts when it is not found at the factor. Returns the calls.
int Locate(GameScreen& screen, PictureDesktop& desktop, double factor)
{
    int calls = 1;
    for (; calls < 16 && !screen.LocateGameArea(); ++calls)
        desktop.Sleep(1000);
    if (screen.GetAnchor() == Point{} || screen.Scale().factor != factor) {
        std::fprintf(stderr, "the game at %g was not located (scale %g)\n", factor, screen.Scale().factor);
        std::abort();
    }
    return calls;
}

Rect GameAreaOnScreen(const GameScreen& screen, Point at)
{
    const Rect area = screen.GameAreaInWindow();
    return {at.x + area.left, at.y + area.top, at.x + area.right, at.y + area.bottom};
}

const PieceRecognizer& Recognizer()
{
    static const PieceRecognizer recognizer;
    return recognizer;
}

// The read a play cycle makes once the game is located: the game area captured and brought back
// to 514 x 420, then every piece read.
void BM_ScaledBoardRead(benchmark::State& state)
{
    const double factor = FactorOf(state);
    PictureDesktop desktop;
    ShowPage(desktop, factor);
    GameScreen screen(desktop);
    Locate(screen, desktop, factor);
    const Rect rect = GameAreaOnScreen(screen, kWindowAt);
    CExtBitmap image;
    int bits = 0;
    std::recursive_mutex lock;
    BoardSnapshot snapshot(lock);
    for (auto _ : state) {
        if (!screen.CaptureGameArea(rect, image, bits)) std::abort();
        Recognizer().ReadPieces(image, snapshot);
        benchmark::DoNotOptimize(snapshot.m_grid);
    }
    int pieces = 0;
    for (const Card& card : snapshot.m_grid)
        pieces += card.m_nShape != 0 ? 1 : 0;
    state.SetLabel(std::to_string(pieces) + " pieces");
}
BENCHMARK(BM_ScaledBoardRead)->ArgName("percent")->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

// The capture alone (at 100 % a plain copy; larger, the copy and the way back to game pixels).
void BM_ScaledCaptureGameArea(benchmark::State& state)
{
    const double factor = FactorOf(state);
    PictureDesktop desktop;
    ShowPage(desktop, factor);
    GameScreen screen(desktop);
    Locate(screen, desktop, factor);
    const Rect rect = GameAreaOnScreen(screen, kWindowAt);
    CExtBitmap image;
    int bits = 0;
    for (auto _ : state) {
        if (!screen.CaptureGameArea(rect, image, bits)) std::abort();
        benchmark::DoNotOptimize(image.m_pBits);
    }
}
BENCHMARK(BM_ScaledCaptureGameArea)->ArgName("percent")->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

// The capture's two parts apart: the device pixels copied from the desktop (2.25 and 4 times
// as many at 150 % and 200 %), and Unscale bringing them back to the game's 514 x 420.
void BM_ScaledDeviceCopy(benchmark::State& state)
{
    const double factor = FactorOf(state);
    PictureDesktop desktop;
    ShowPage(desktop, factor);
    GameScreen screen(desktop);
    Locate(screen, desktop, factor);
    const Rect rect = GameAreaOnScreen(screen, kWindowAt);
    std::vector<std::uint8_t> pixels(std::size_t(rect.Width()) * std::size_t(rect.Height()) * 4);
    for (auto _ : state) {
        if (!desktop.Capture(rect, pixels.data(), std::ptrdiff_t(rect.Width()) * 4)) std::abort();
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(std::to_string(rect.Width()) + " x " + std::to_string(rect.Height()));
}
BENCHMARK(BM_ScaledDeviceCopy)->ArgName("percent")->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_Unscale(benchmark::State& state)
{
    const double factor = FactorOf(state);
    PictureDesktop desktop;
    ShowPage(desktop, factor);
    GameScreen screen(desktop);
    Locate(screen, desktop, factor);
    const Rect area = screen.GameAreaInWindow();
    const Rect rect = GameAreaOnScreen(screen, kWindowAt);
    std::vector<std::uint8_t> pixels(std::size_t(rect.Width()) * std::size_t(rect.Height()) * 4);
    if (!desktop.Capture(rect, pixels.data(), std::ptrdiff_t(rect.Width()) * 4)) std::abort();
    const PixelRows device{pixels.data(), std::ptrdiff_t(rect.Width()) * 4, 4, rect.Width(), rect.Height()};
    PixelImage game(GameScreen::kGameArea.Width(), GameScreen::kGameArea.Height());
    for (auto _ : state) {
        Unscale(device, area.left, area.top, screen.Scale(), GameScreen::kGameArea.left, GameScreen::kGameArea.top,
                PixelRows::Of(game));
        benchmark::DoNotOptimize(game.Row(0));
    }
}
BENCHMARK(BM_Unscale)->ArgName("percent")->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

// One trial placement of the search at a scale: the anchor's 15 x 15 pixels brought back from
// the window capture. Each rough candidate the search finds is fitted at about 2 x 9 x 9 such
// placements (both filters, a quarter-pixel grid over two device pixels) for every factor it
// tries, so this times 162 is the search's cost per candidate and factor.
void BM_AnchorTrial(benchmark::State& state)
{
    const double factor = FactorOf(state);
    PictureDesktop desktop;
    ShowPage(desktop, factor);
    GameScreen screen(desktop);
    Locate(screen, desktop, factor);
    WindowCapture capture;
    if (!CaptureWindowArea(desktop, kBrowser, capture)) std::abort();
    PixelImage anchor(15, 15);
    for (auto _ : state) {
        Unscale(PixelRows::Of(capture.Image()), 0, 0, screen.Scale(), GameScreen::kAnchorGameX - 7,
                GameScreen::kAnchorGameY - 7, PixelRows::Of(anchor));
        benchmark::DoNotOptimize(anchor.Row(0));
    }
}
BENCHMARK(BM_AnchorTrial)->ArgName("percent")->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

// A play cycle's locate once the game is found: the window captured and the anchor tracked near
// where it was, at the scale kept.
void TrackFound(benchmark::State& state, PictureDesktop& desktop, double factor)
{
    GameScreen screen(desktop);
    Locate(screen, desktop, factor);
    for (auto _ : state)
        if (!screen.LocateGameArea()) std::abort();
    state.SetLabel("phase " + std::to_string(screen.SearchPhase()));
}

void BM_ScaledTracking(benchmark::State& state)
{
    const double factor = FactorOf(state);
    PictureDesktop desktop;
    ShowPage(desktop, factor);
    TrackFound(state, desktop, factor);
}
BENCHMARK(BM_ScaledTracking)->ArgName("percent")->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

// The game found from nothing, by a fresh GameScreen each iteration: every phase and every scale
// searched until the anchor is placed, a second apart on the desktop's clock (at a scale, the
// rounds until the zoom reset is due).
void LocateFromNothing(benchmark::State& state, PictureDesktop& desktop, double factor)
{
    int calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<GameScreen>(desktop);
        state.ResumeTiming();
        calls = Locate(*screen, desktop, factor);
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(calls) + " LocateGameArea calls");
}

void BM_ScaledFirstLocate(benchmark::State& state)
{
    const double factor = FactorOf(state);
    PictureDesktop desktop;
    ShowPage(desktop, factor);
    LocateFromNothing(state, desktop, factor);
}
BENCHMARK(BM_ScaledFirstLocate)->ArgName("percent")->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);

// A browser filling a 2560 x 1600 screen, the game at 100 % or 200 % far from the window's
// top-left: found from nothing, then tracked.
void ShowWholeScreen(PictureDesktop& desktop, double factor)
{
    const sim::PageLayout layout{int(2560 / factor), int(1600 / factor), int(1500 / factor), int(700 / factor)};
    ShowPage(desktop, factor, layout, {0, 0}, {2560, 1600});
}

void BM_LocateWholeWindow(benchmark::State& state)
{
    const double factor = FactorOf(state);
    PictureDesktop desktop;
    ShowWholeScreen(desktop, factor);
    LocateFromNothing(state, desktop, factor);
}
BENCHMARK(BM_LocateWholeWindow)->ArgName("percent")->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_TrackWholeWindow(benchmark::State& state)
{
    const double factor = FactorOf(state);
    PictureDesktop desktop;
    ShowWholeScreen(desktop, factor);
    TrackFound(state, desktop, factor);
}
BENCHMARK(BM_TrackWholeWindow)->ArgName("percent")->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
