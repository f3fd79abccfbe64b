// The simulated desktop's hot paths: drawing the game area (assembled from cached parts, beside
// the renderer drawing it whole), a pick followed by a capture, and a whole game played
// through the screen as the play tests do; and the memory of long play by the real play cycle
// on a lagging desktop with faults.
#include "board/CGlimmerhobBoard.h"
#include "sim/desktop/GameAreaCache.h"
#include "sim/desktop/SimDesktop.h"
#include "sim/game/HitBoxes.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<sim::Scene> Boards()
{
    std::vector<sim::Scene> scenes;
    for (std::uint64_t seed = 1; seed <= 16; ++seed)
        scenes.push_back(sim::RandomScene(seed));
    return scenes;
}

void BM_RenderGameArea(benchmark::State& state)
{
    const auto scenes = Boards();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sim::RenderGameArea(scenes[i++ % scenes.size()]));
}
BENCHMARK(BM_RenderGameArea)->Unit(benchmark::kMicrosecond);

void BM_GameAreaCache(benchmark::State& state)
{
    const auto scenes = Boards();
    sim::GameAreaCache cache;
    cache.Area(scenes[0]);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.Area(scenes[i++ % scenes.size()]).m_pBits);
}
BENCHMARK(BM_GameAreaCache)->Unit(benchmark::kMicrosecond);

std::array<int, 3> Triple(const sim::Scene& scene)
{
    return sim::FirstTriple(scene.grid).value_or(std::array{-1, -1, -1});
}

Rect AreaOf(sim::SimDesktop& desktop)
{
    const Point origin = desktop.ScreenPointOf({20, 50});
    return {origin.x, origin.y, origin.x + sim::kAreaWidth, origin.y + sim::kAreaHeight};
}

void Press(Desktop& desktop, Point at)
{
    desktop.MoveCursor(at);
    desktop.ButtonDown(MouseButton::Left);
    desktop.ButtonUp(MouseButton::Left);
}

// One piece picked (the picture changes), then the game area captured.
void BM_PickAndCapture(benchmark::State& state)
{
    sim::SimDesktopOptions options;
    options.rules.triplesPerGame = 0;
    sim::SimDesktop desktop(options);
    std::vector<std::uint8_t> pixels(std::size_t(sim::kAreaWidth) * sim::kAreaHeight * 4);
    const Rect area = AreaOf(desktop);
    desktop.Capture(area, pixels.data(), area.Width() * 4);
    for (auto _ : state) {
        state.PauseTiming();
        sim::Scene scene = desktop.CurrentScene();
        if (scene.busy || scene.screen.kind != sim::ScreenKind::Playing) {
            desktop.Sleep(5000);
            if (desktop.CurrentScene().screen.kind == sim::ScreenKind::Final)
                Press(desktop, desktop.ScreenPointOf(sim::CentreOf(sim::layout::kPlayAgainHit)));
            desktop.Sleep(5000);
            scene = desktop.CurrentScene();
        }
        int index = 0;
        while (index < 15 && !scene.grid[std::size_t(index)])
            ++index;
        state.ResumeTiming();
        Press(desktop, desktop.ScreenPointOf(sim::PieceClickPoint(index)));
        desktop.Capture(area, pixels.data(), area.Width() * 4);
    }
}
BENCHMARK(BM_PickAndCapture)->Unit(benchmark::kMicrosecond);

// A whole game of eight triples through the screen: capture, press, sleep.
void BM_WholeGame(benchmark::State& state)
{
    sim::SimDesktop desktop(sim::SimDesktopOptions{});
    std::vector<std::uint8_t> pixels(std::size_t(sim::kAreaWidth) * sim::kAreaHeight * 4);
    for (auto _ : state) {
        const int games = desktop.Totals().games;
        while (desktop.Totals().games == games ||
               desktop.CurrentScene().screen.kind != sim::ScreenKind::Playing) {
            const Rect area = AreaOf(desktop);
            desktop.Capture(area, pixels.data(), area.Width() * 4);
            const sim::Scene scene = desktop.CurrentScene();
            if (scene.screen.kind == sim::ScreenKind::Playing && !scene.busy)
                for (int index : Triple(scene))
                    Press(desktop, desktop.ScreenPointOf(sim::PieceClickPoint(index)));
            if (scene.screen.kind == sim::ScreenKind::Final)
                Press(desktop, desktop.ScreenPointOf(sim::CentreOf(sim::layout::kPlayAgainHit)));
            desktop.Sleep(250);
        }
    }
}
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond);

// The bytes malloc has handed out and not got back: a leak grows it; a fragmented heap grows
// only the resident size.
long HeapInUseKb()
{
    return long(mallinfo2().uordblks / 1024);
}

// Least squares slope of `values` sampled every 100 games, in KB per game.
double SlopePerGame(const std::vector<long>& values)
{
    const double n = double(values.size());
    double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double x = double((i + 1) * 100), y = double(values[i]);
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumXY += x * y;
    }
    return (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
}

long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The real play cycle over range(0) games of two triples on sim:7,lag=150,faults=on: resident
// memory every 100 games of the game's own count (rss_kb_N), and its slope in KB per game. Play
// that ends by itself (the window closed for a while) starts again a second later, as a user
// would press Start.
void BM_PlayMemoryOnLaggingDesktopWithFaults(benchmark::State& state)
{
    using namespace std::chrono_literals;
    const int games = int(state.range(0));
    for (auto _ : state) {
        sim::SimDesktopOptions options;
        options.rules.seed = 7;
        options.rules.triplesPerGame = 2;
        options.lagMs = 150;
        options.faults = true;
        sim::SimDesktop desktop(options);
        CGlimmerhobBoard board(desktop);
        board.m_nHalfPeriod = 500;
        board.m_bAutoPlay = true;
        board.SetEndCheck([&desktop, games] { return desktop.Totals().games >= games ? "enough" : ""; });
        std::vector<long> resident, heap;
        int restarts = -1;
        const auto start = std::chrono::steady_clock::now();
        while (desktop.Totals().games < games && std::chrono::steady_clock::now() - start < 30min) {
            if (!board.IsPlaying()) {
                desktop.Sleep(1000); // the desktop's clock moves only while someone sleeps
                board.StartPlay();
                ++restarts;
            }
            std::this_thread::sleep_for(2ms);
            while (int(resident.size()) < desktop.Totals().games / 100) {
                resident.push_back(ResidentKb());
                heap.push_back(HeapInUseKb());
            }
        }
        board.StopPlay(false);
        for (std::size_t i = 0; i < resident.size(); ++i) {
            state.counters["rss_kb_" + std::to_string((i + 1) * 100)] = double(resident[i]);
            state.counters["heap_kb_" + std::to_string((i + 1) * 100)] = double(heap[i]);
        }
        if (resident.size() >= 2) {
            // Least squares over all the marks: the heap's ups and downs between two marks are
            // megabytes, more than a small steady growth adds between the first and the last.
            state.counters["kb_per_game"] = SlopePerGame(resident);
            state.counters["heap_kb_per_game"] = SlopePerGame(heap);
        }
        const sim::GameTotals totals = desktop.Totals();
        state.counters["games"] = totals.games;
        state.counters["board_games"] = board.m_nGames.load();
        state.counters["stray_clicks"] = double(totals.strayClicks.size());
        state.counters["presses_elsewhere"] = desktop.PressesElsewhere();
        state.counters["restarts"] = restarts;
        state.counters["log_kb"] = double(desktop.Log().size()) / 1024.0;
        for (const auto& [kind, count] : desktop.FaultCounts())
            state.counters["fault " + kind] = count;
    }
}
BENCHMARK(BM_PlayMemoryOnLaggingDesktopWithFaults)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
