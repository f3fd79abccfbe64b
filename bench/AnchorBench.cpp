// The game-window search for the anchor, phase by phase, on a 1280 x 1024 page drawn by the
// reference game: each quarter and each 60-pixel centre strip (one call of the search each),
// and the 51 x 51 tracking area around the last match. The anchor picture is searched with
// tolerance 25; when it is not found the two strip pictures follow with tolerance 35, so both
// are measured on every region.
#include "resources/ResourceIds.h"
#include "sim/render/Render.h"
#include "textrecog/RegionOps.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

struct Page
{
    WindowCapture capture;
    ImagePoint anchor; // where the anchor picture is found on the whole page
    Page()
    {
        const sim::PageLayout layout{.width = kWidth, .height = kHeight};
        capture.Set(ToPixelImage(sim::RenderWindow(sim::Scene{}, layout)));
        MatchToleranceScope scope(25);
        if (!FindResourceTemplate(capture, res::IDB_ANCHOR, 0, 0, kWidth - 1, kHeight - 1, anchor)) {
            std::fputs("the anchor is not on the rendered page\n", stderr);
            std::abort();
        }
    }
};

const Page& ThePage()
{
    static const Page page;
    return page;
}

// The search regions of the phases, as the game-window search computes them from the
// window's size (inclusive edges; the right and bottom ones may lie one past the capture).
struct Region
{
    int left, top, right, bottom;
};

Region PhaseRegion(int phase)
{
    const int w = kWidth, h = kHeight;
    switch (phase) {
    case 1:
        return {0, 0, w / 2, h / 2};
    case 2:
        return {w / 2, 0, w, h / 2};
    case 3:
        return {0, h / 2, w / 2, h};
    case 4:
        return {w / 2, h / 2, w, h};
    case 5:
        return {w / 2 - 30, 0, w / 2 + 30, h};
    case 6:
        return {0, h / 2 - 30, w, h / 2 + 30};
    default: {
        const ImagePoint a = ThePage().anchor;
        return {a.x - 25, a.y - 25, a.x + 25, a.y + 25};
    }
    }
}

void Search(benchmark::State& state, int bitmapId, int tolerance)
{
    const Page& page = ThePage();
    const Region r = PhaseRegion(int(state.range(0)));
    bool found = false;
    for (auto _ : state) {
        MatchToleranceScope scope(tolerance);
        ImagePoint centre;
        found = FindResourceTemplate(page.capture, bitmapId, r.left, r.top, r.right, r.bottom, centre);
        benchmark::DoNotOptimize(centre);
    }
    state.SetLabel(found ? "found" : "not found");
}

void BM_AnchorPicture(benchmark::State& state)
{
    Search(state, res::IDB_ANCHOR, 25);
}
BENCHMARK(BM_AnchorPicture)->ArgName("phase")->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);

void BM_PlayAgainStrip(benchmark::State& state)
{
    Search(state, res::IDB_PLAY_AGAIN_STRIP, 35);
}
BENCHMARK(BM_PlayAgainStrip)->ArgName("phase")->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);

void BM_PlayAgainStripHover(benchmark::State& state)
{
    Search(state, res::IDB_PLAY_AGAIN_STRIP_HOVER, 35);
}
BENCHMARK(BM_PlayAgainStripHover)->ArgName("phase")->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);

} // namespace
