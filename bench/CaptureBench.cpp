// Screen capture through the X11 backend: XShm against XGetImage, at the game area's size and
// at a whole 1280 x 1024 screen; and the engine's capture into its bottom-up image. Needs a
// display (run it under Xvfb).
#include "engine/CExtBitmap.h"
#include "platform/x11/X11Desktop.h"
#include "screen/ScreenCapture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

X11Desktop* Desktop()
{
    static std::unique_ptr<X11Desktop> desktop = [] {
        std::string error;
        return X11Desktop::Open(nullptr, error);
    }();
    return desktop.get();
}

void BM_Capture(benchmark::State& state)
{
    X11Desktop* desktop = Desktop();
    if (!desktop) {
        state.SkipWithError("no X display");
        return;
    }
    const auto method = state.range(0) ? X11Desktop::CaptureMethod::Shm : X11Desktop::CaptureMethod::GetImage;
    if (!desktop->SetCaptureMethod(method)) {
        state.SkipWithError("no XShm on this display");
        return;
    }
    const Rect rect{0, 0, int(state.range(1)), int(state.range(2))};
    std::vector<std::uint8_t> pixels(std::size_t(rect.Width()) * rect.Height() * 4);
    for (auto _ : state) {
        if (!desktop->Capture(rect, pixels.data(), rect.Width() * 4)) state.SkipWithError("capture failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(state.range(0) ? "XShm" : "XGetImage");
}
BENCHMARK(BM_Capture)
    ->ArgNames({"shm", "w", "h"})
    ->Args({1, 514, 420})
    ->Args({0, 514, 420})
    ->Args({1, 1280, 1024})
    ->Args({0, 1280, 1024})
    ->Unit(benchmark::kMillisecond);

// The game area as ReadBoard takes it: straight into the engine's image.
void BM_CaptureScreenRect(benchmark::State& state)
{
    X11Desktop* desktop = Desktop();
    if (!desktop) {
        state.SkipWithError("no X display");
        return;
    }
    desktop->SetCaptureMethod(X11Desktop::CaptureMethod::Shm);
    CExtBitmap bitmap;
    int bits = 0;
    for (auto _ : state) {
        if (!CaptureScreenRect(*desktop, bitmap, {100, 50, 614, 470}, bits))
            state.SkipWithError("capture failed");
        benchmark::DoNotOptimize(bitmap.m_pBits);
    }
}
BENCHMARK(BM_CaptureScreenRect)->Unit(benchmark::kMillisecond);

} // namespace
