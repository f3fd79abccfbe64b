// The Wayland desktop on whatever shows the game on $WAYLAND_DISPLAY (the practice page in a
// browser): a capture at the game area's size and at the whole monitor, and the play cycle's
// steps, through the way in the session offers (wlroots screen copy on sway, the portals on
// GNOME). Compare with bench_capture and bench_cycle (QUORREL_BENCH_ON_SCREEN=1) on X11.
#include "bench/LiveCycle.h"
#include "launch/MakeDesktop.h"
#include "platform/wayland/WaylandDesktop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct WaylandBoard
{
    WaylandBoard()
    {
        ::setenv("QUORREL_DESKTOP", "wayland", 1);
        std::string error;
        desktop = MakeDesktop(error);
        if (!desktop) {
            reason = error;
            return;
        }
        access = dynamic_cast<WaylandDesktop&>(*desktop).Access().Name();
        board = std::make_unique<CGlimmerhobBoard>(*desktop);
        board->EnsureGameWindow();
        for (int i = 0; i < 7 && !board->m_screen.LocateGameArea(); ++i) {
        }
        if (board->m_screen.GetAnchor() == Point{0, 0}) reason = "the game is not on the monitor";
    }
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<CGlimmerhobBoard> board;
    std::string access, reason;
};

WaylandBoard& Shared()
{
    static WaylandBoard shared;
    return shared;
}

void BM_WaylandCapture(benchmark::State& state)
{
    WaylandBoard& w = Shared();
    if (!w.desktop) {
        state.SkipWithError(w.reason.c_str());
        return;
    }
    const Rect rect{0, 0, int(state.range(0)), int(state.range(1))};
    std::vector<std::uint8_t> pixels(std::size_t(rect.Width()) * rect.Height() * 4);
    // fresh:1 moves the pointer (off the game, untimed) before each capture, as a press does, so
    // every capture waits for a new frame; fresh:0 is the capture within a frame already had.
    const bool fresh = state.range(2) != 0;
    const Point size = w.desktop->ScreenSize();
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            w.desktop->MoveCursor({size.x - 1, size.y - 1});
            state.ResumeTiming();
        }
        if (!w.desktop->Capture(rect, pixels.data(), rect.Width() * 4)) state.SkipWithError("capture failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(w.access);
}
BENCHMARK(BM_WaylandCapture)
    ->ArgNames({"w", "h", "fresh"})
    ->Args({514, 420, 1})
    ->Args({514, 420, 0})
    ->Args({1280, 1024, 1})
    ->Args({1280, 1024, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_WaylandCycle(benchmark::State& state)
{
    WaylandBoard& w = Shared();
    if (!w.reason.empty()) {
        state.SkipWithError(w.reason.c_str());
        return;
    }
    LiveCycle cycle(*w.board, *w.desktop);
    for (auto _ : state)
        cycle.Step(state.range(0));
    state.SetLabel(w.access);
}
BENCHMARK(BM_WaylandCycle)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
