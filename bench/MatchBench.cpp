// Template match at one position: a 43 x 7 template that fails on its first pixel, and one
// that matches fully, on a 514 x 420 game area; the same with the recogniser's prepared
// templates, and its key mask of 64 positions.
#include "engine/CExtBitmap.h"
#include "engine/TemplateScan.h"

#include <benchmark/benchmark.h>

namespace {

struct Images
{
    CExtBitmap area;
    CExtBitmap matching;
    CExtBitmap failing;
    Images()
    {
        area.Create(514, 420, 0x00E0F0F0);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 43; ++x)
                area.SetPixel(200 + x, 100 + y, COLORREF(0x00200000 + x * 0x0401 + y));
        matching.Create(43, 7, 0);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 43; ++x)
                matching.SetPixel(x, y, area.GetPixel(200 + x, 100 + y) + 0x010101);
        failing = matching;
        failing.SetPixel(0, 0, 0x000000FF);
    }
};

const Images& TheImages()
{
    static const Images images;
    return images;
}

void BM_MatchAtFirstPixelFails(benchmark::State& state)
{
    const Images& im = TheImages();
    for (auto _ : state)
        benchmark::DoNotOptimize(im.failing.MatchAt(im.area, 200, 100, 0x00FFFFFF, 65.0));
}
BENCHMARK(BM_MatchAtFirstPixelFails);

void BM_MatchAtFullMatch(benchmark::State& state)
{
    const Images& im = TheImages();
    for (auto _ : state)
        benchmark::DoNotOptimize(im.matching.MatchAt(im.area, 200, 100, 0x00FFFFFF, 65.0));
}
BENCHMARK(BM_MatchAtFullMatch);

// The prepared templates: the census is the template itself, so the key is its rarest pixel.
ScanTemplate Prepared(const CExtBitmap& picture)
{
    ColorCensus census;
    census.Add(picture);
    return ScanTemplate(picture, census, 70);
}

void BM_ScanMatchFirstPixelFails(benchmark::State& state)
{
    const Images& im = TheImages();
    const ScanTemplate failing = Prepared(im.failing);
    const ScanTolerance tolerance(65.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(failing.MatchAt(im.area, 200, 100, tolerance));
}
BENCHMARK(BM_ScanMatchFirstPixelFails);

void BM_ScanMatchFullMatch(benchmark::State& state)
{
    const Images& im = TheImages();
    const ScanTemplate matching = Prepared(im.matching);
    const ScanTolerance tolerance(65.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(matching.MatchAt(im.area, 200, 100, tolerance));
}
BENCHMARK(BM_ScanMatchFullMatch);

// One row of 64 key tests.
void BM_KeyMask64(benchmark::State& state)
{
    const Images& im = TheImages();
    const std::uint8_t* row = ScanImage(im.area).At(180, 103);
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyMask(row, 64, 0x00200010, 70));
}
BENCHMARK(BM_KeyMask64);

} // namespace
