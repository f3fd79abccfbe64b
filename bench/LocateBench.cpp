// GameScreen's locating on the picture desktop: one LocateGameArea per phase on a 1280 x 1024
// browser page (the window captured, then one region searched), beside the capture alone; and
// the game-window choice among 5 and 30 top-level windows.
#include "platform/picture/PictureDesktop.h"
#include "screen/GameScreen.h"
#include "screen/ScreenCapture.h"
#include "sim/render/Render.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kWidth = 1280, kHeight = 1024;
constexpr WindowId kBrowser = 1;

// The origin of the game on the page for the anchor to lie in each phase's region (the page is
// the whole window: the quarters are 640 x 512, the anchor lies at origin + (117, 429)).
constexpr int kOrigin[7][2] = {{100, 20},       {700, 20},        {100, 400}, {700, 400},
                               {640 - 117, 20}, {100, 512 - 429}, {100, 20}};

CExtBitmap Page(int phase)
{
    return sim::RenderWindow({}, {kWidth, kHeight, kOrigin[phase - 1][0], kOrigin[phase - 1][1]});
}

CExtBitmap Blank()
{
    CExtBitmap blank;
    blank.Create(kWidth, kHeight, 0x00F0E8E0);
    return blank;
}

void ShowBrowser(PictureDesktop& desktop, const CExtBitmap& page)
{
    desktop.SetScreen(page);
    desktop.SetWindows(
        {{kBrowser, "Glimmerhob - Chromium", "Chromium", {0, 0, kWidth, kHeight}, true, false}});
}

// Leaves `screen` not located, its last search in phase `phase` - 1 (6 for phase 1).
void Prepare(GameScreen& screen, PictureDesktop& desktop, const CExtBitmap& blank, int phase)
{
    desktop.SetScreen(blank);
    const int before = phase == 1 ? 6 : phase - 1;
    for (int i = 0; i < 8 && (screen.SearchPhase() != before || screen.GetAnchor() != Point{}); ++i)
        screen.LocateGameArea();
}

// One search in each of the phases 1 to 6 with the game in that phase's region ("found") or
// nowhere on the page (every picture tried over the whole region); phase 7 tracks the anchor.
void BM_LocateGameArea(benchmark::State& state)
{
    const int phase = int(state.range(0));
    const bool present = state.range(1) != 0;
    const CExtBitmap page = present ? Page(phase) : Blank();
    const CExtBitmap blank = Blank();
    PictureDesktop desktop;
    ShowBrowser(desktop, page);
    GameScreen screen(desktop);
    if (phase == 7)
        for (int i = 0; i < 6 && !screen.LocateGameArea(); ++i) {
        }
    bool found = false;
    for (auto _ : state) {
        if (phase != 7) {
            state.PauseTiming();
            Prepare(screen, desktop, blank, phase);
            desktop.SetScreen(page);
            state.ResumeTiming();
        }
        found = screen.LocateGameArea();
        benchmark::DoNotOptimize(found);
    }
    if (screen.SearchPhase() != phase || found != present) {
        std::fprintf(stderr, "phase %d: searched phase %d, found %d\n", phase, screen.SearchPhase(),
                     int(found));
        std::abort();
    }
    state.SetLabel(found ? "found" : "not found");
}
BENCHMARK(BM_LocateGameArea)
    ->ArgNames({"phase", "game"})
    ->ArgsProduct({{1, 2, 3, 4, 5, 6}, {1, 0}})
    ->Args({7, 1})
    ->Unit(benchmark::kMicrosecond);

// The capture alone, which every LocateGameArea takes first.
void BM_CaptureWindowArea(benchmark::State& state)
{
    PictureDesktop desktop;
    ShowBrowser(desktop, Page(1));
    WindowCapture capture;
    for (auto _ : state) {
        CaptureWindowArea(desktop, kBrowser, capture);
        benchmark::DoNotOptimize(capture);
    }
}
BENCHMARK(BM_CaptureWindowArea)->Unit(benchmark::kMicrosecond);

// `count` windows, the browser the last of them: above it small windows, panels and dialogs
// that are no candidates, so every one is looked at.
void ShowWindows(PictureDesktop& desktop, int count)
{
    std::vector<WindowInfo> windows;
    const char* const classes[] = {"XTerm", "Xfce4-panel", "Gimp", "Conky", "Thunar"};
    for (int i = 1; i < count; ++i) {
        WindowInfo w{WindowId(100 + i),
                     "Window " + std::to_string(i),
                     classes[i % 5],
                     {i, i, i + 300, i + 200},
                     true,
                     false};
        if (i % 3 == 0) w.rect = {0, 0, 1280, 30}, w.type = WindowType::Dock;
        if (i % 4 == 0) w.minimised = true, w.rect = {10, 10, 900, 700};
        windows.push_back(w);
    }
    windows.push_back({kBrowser, "Glimmerhob - Chromium", "Chromium", {0, 0, kWidth, kHeight}, true, false});
    desktop.SetScreen(Page(3));
    desktop.SetWindows(std::move(windows));
}

void BM_FindGameWindow(benchmark::State& state)
{
    PictureDesktop desktop;
    ShowWindows(desktop, int(state.range(0)));
    GameScreen screen(desktop);
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.FindGameWindow());
    if (screen.GetWindow() != kBrowser) std::abort();
}
BENCHMARK(BM_FindGameWindow)->ArgName("windows")->Arg(5)->Arg(30);

// Once the anchor is confirmed the window is locked: no list is built.
void BM_FindGameWindowLocked(benchmark::State& state)
{
    PictureDesktop desktop;
    ShowWindows(desktop, int(state.range(0)));
    GameScreen screen(desktop);
    for (int i = 0; i < 8 && screen.LockedWindow() == 0; ++i)
        screen.LocateGameArea();
    if (screen.LockedWindow() != kBrowser) std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.FindGameWindow());
}
BENCHMARK(BM_FindGameWindowLocked)->ArgName("windows")->Arg(5)->Arg(30);

} // namespace
