// Drawing the reference game's non-playing screens and the page around it: the game window
// redraws them on every change, and the screen tests render hundreds of them.
#include "sim/render/PageArt.h"
#include "sim/render/ScreenArt.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DrawScreen(benchmark::State& state)
{
    const sim::ScreenScene scene{.kind = sim::ScreenKind(state.range(0)), .number = 99999};
    CExtBitmap area;
    area.Create(514, 420, 0);
    for (auto _ : state) {
        sim::DrawScreen(area, scene);
        benchmark::DoNotOptimize(area.m_pBits);
    }
}
BENCHMARK(BM_DrawScreen)
    ->ArgName("kind")
    ->Arg(int(sim::ScreenKind::GameEnd))
    ->Arg(int(sim::ScreenKind::Final))
    ->Arg(int(sim::ScreenKind::Transition))
    ->Arg(int(sim::ScreenKind::Message))
    ->Arg(int(sim::ScreenKind::Dialog))
    ->Unit(benchmark::kMicrosecond);

void BM_DrawGameEndNumber(benchmark::State& state)
{
    CExtBitmap area;
    sim::DrawScreen(area, {.kind = sim::ScreenKind::GameEnd});
    int n = 0;
    for (auto _ : state) {
        sim::DrawGameEndNumber(area, n, 0);
        n = (n + 7919) % 100000;
        benchmark::DoNotOptimize(area.m_pBits);
    }
}
BENCHMARK(BM_DrawGameEndNumber);

void BM_DrawPage(benchmark::State& state)
{
    CExtBitmap page;
    for (auto _ : state) {
        sim::DrawPage(page, {}, {.kind = sim::ScreenKind::Final, .number = 99999});
        benchmark::DoNotOptimize(page.m_pBits);
    }
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMicrosecond);

} // namespace
