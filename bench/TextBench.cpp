// Text reading and picture search on a 1280 x 1024 window capture, in the regions the game search
// uses: a quarter, the two 60-pixel centre strips, and the 51 x 51 area around the last match.
// The needle is a 15 x 15 piece of the game's frame, searched with tolerance 25; it lies in the
// bottom-left quarter, so the top-left quarter and the strips are searched to the end.
// BM_PlainSearch is the straightforward search on the same quarter, for the ratio.
#include "textrecog/GlyphDraw.h"
#include "textrecog/RegionOps.h"
#include "textrecog/TextRecog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 1280, kHeight = 1024;
constexpr int kAnchorX = 417, kAnchorY = 629; // centre of the anchor in the window
constexpr COLORREF kFrame = 0x00306090;

struct Window
{
    WindowCapture capture;
    PixelImage needle;
    PixelImage quarter;

    Window()
    {
        PixelImage image(kWidth, kHeight);
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> noise(-4, 4);
        const auto jitter = [&](COLORREF c) {
            COLORREF out = 0;
            for (int shift = 0; shift < 24; shift += 8)
                out |= COLORREF(std::clamp(int(c >> shift & 0xFF) + noise(rng), 0, 255)) << shift;
            return out;
        };
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool frame = x >= 300 && x < 860 && y >= 200 && y < 680;
                const COLORREF page = 0x00D0C8C0 + COLORREF(y / 64) * 0x010101;
                image.SetPixel(x, y, jitter(frame ? kFrame : page));
            }
        // The anchor: a gold diamond with a dark centre on the frame.
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                if (std::abs(dx) + std::abs(dy) <= 4)
                    image.SetPixel(kAnchorX + dx, kAnchorY + dy, dx || dy ? 0x0030C0F0 : 0x00101010);
        // The result number, white on black, left of the game.
        for (int y = 250; y < 271; ++y)
            for (int x = 100; x < 170; ++x)
                image.SetPixel(x, y, 0);
        int x = 104;
        for (const char digit : std::string("25017")) {
            const int n = GlyphTemplateFor(digit, 0);
            DrawGlyph(image, n, x, 254);
            x += int(GlyphRows(n)[0].size()) - 1;
        }
        capture.Set(std::move(image));
        needle = CaptureRect(capture, kAnchorX - 7, kAnchorY - 7, kAnchorX + 7, kAnchorY + 7);
        quarter = CaptureRect(capture, 0, 0, kWidth / 2, kHeight / 2);
    }
};

const Window& TheWindow()
{
    static const Window window;
    return window;
}

bool PlainSearch(const PixelImage& hay, const PixelImage& needle, int tolerance, ImagePoint& centre)
{
    for (int y = 0; y + needle.Height() <= hay.Height(); ++y)
        for (int x = 0; x + needle.Width() <= hay.Width(); ++x) {
            bool match = true;
            for (int r = 0; r < needle.Height() && match; ++r) {
                const std::uint8_t* h = hay.Row(y + r) + std::size_t(x) * 3;
                const std::uint8_t* n = needle.Row(r);
                for (int i = 0; i < needle.Width() * 3 && match; ++i)
                    match = std::abs(h[i] - n[i]) <= tolerance;
            }
            if (match) {
                centre = {x + needle.Width() / 2, y + needle.Height() / 2};
                return true;
            }
        }
    return false;
}

void BM_ReadText(benchmark::State& state)
{
    const Window& w = TheWindow();
    TextRecog recog;
    recog.SetSource(w.capture, kBuiltInGlyphSet);
    std::string text;
    for (auto _ : state) {
        text = recog.ReadText(100, 250, 169, 270, 0x00FFFFFF, 0, 25, 1, true);
        benchmark::DoNotOptimize(text);
    }
    if (text != "25017") state.SkipWithError("misread");
}
BENCHMARK(BM_ReadText);

// Region search as the game search runs it: cut, then search.
void BM_FindTemplateInRegion(benchmark::State& state)
{
    const Window& w = TheWindow();
    const int left = int(state.range(0)), top = int(state.range(1));
    const int right = int(state.range(2)), bottom = int(state.range(3));
    MatchToleranceScope tolerance(25);
    bool found = false;
    for (auto _ : state) {
        ImagePoint centre;
        found = FindTemplateInRegion(w.capture, w.needle, left, top, right, bottom, centre);
        benchmark::DoNotOptimize(centre);
    }
    state.SetLabel(found ? "found" : "not found");
}
BENCHMARK(BM_FindTemplateInRegion)
    ->Args({0, 0, kWidth / 2, kHeight / 2})                              // top-left quarter
    ->Args({kWidth / 2 - 30, 0, kWidth / 2 + 30, kHeight})               // vertical centre strip
    ->Args({0, kHeight / 2 - 30, kWidth, kHeight / 2 + 30})              // horizontal centre strip
    ->Args({kAnchorX - 25, kAnchorY - 25, kAnchorX + 25, kAnchorY + 25}) // 51 x 51 around the anchor
    ->Unit(benchmark::kMicrosecond);

// The search alone on a quarter already cut, against the plain search.
void BM_FindTemplateQuarter(benchmark::State& state)
{
    const Window& w = TheWindow();
    MatchToleranceScope tolerance(25);
    for (auto _ : state) {
        ImagePoint centre;
        benchmark::DoNotOptimize(FindTemplate(w.quarter, w.needle, centre));
    }
}
BENCHMARK(BM_FindTemplateQuarter)->Unit(benchmark::kMicrosecond);

void BM_PlainSearchQuarter(benchmark::State& state)
{
    const Window& w = TheWindow();
    for (auto _ : state) {
        ImagePoint centre;
        benchmark::DoNotOptimize(PlainSearch(w.quarter, w.needle, 25, centre));
    }
}
BENCHMARK(BM_PlainSearchQuarter)->Unit(benchmark::kMicrosecond);

} // namespace
