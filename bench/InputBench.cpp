// What holding the server costs a press and a release through the X11 backend: PressIf (hold,
// check, press, let go) against a plain ButtonDown, ReleaseAt against ButtonUp. Only the
// measured half is timed; every press is released, on a bare corner of the root window. Needs
// a display (run it under Xvfb).
#include "platform/x11/X11Desktop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

X11Desktop* Desktop()
{
    static std::unique_ptr<X11Desktop> desktop = [] {
        std::string error;
        return X11Desktop::Open(nullptr, error);
    }();
    return desktop.get();
}

// A bare root corner, away from where windows are usually placed.
Point EmptyPoint(X11Desktop& desktop)
{
    const Point size = desktop.ScreenSize();
    return {size.x - 3, size.y - 3};
}

// What the board asks before a press: the button, the cursor, the window under the point and
// its place.
bool BoardLikeCheck(X11Desktop& desktop, Point at)
{
    WindowInfo info;
    const WindowId window = desktop.WindowAt(at);
    return !desktop.IsButtonDown(MouseButton::Left) && desktop.CursorPos() == at &&
           (window == 0 || desktop.GetWindowInfo(window, info)) && desktop.ScreenSize().x > 0;
}

template <class Step> double Seconds(Step&& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

enum PressKind { kButtonDown, kPressIfTrue, kPressIfBoardCheck, kBoardCheckAlone };

void BM_Press(benchmark::State& state)
{
    X11Desktop* desktop = Desktop();
    if (!desktop) {
        state.SkipWithError("no X display");
        return;
    }
    const Point at = EmptyPoint(*desktop);
    desktop->MoveCursor(at);
    const auto kind = PressKind(state.range(0));
    for (auto _ : state) {
        bool pressed = true;
        state.SetIterationTime(Seconds([&] {
            switch (kind) {
            case kButtonDown:
                desktop->ButtonDown(MouseButton::Left);
                break;
            case kPressIfTrue:
                pressed = desktop->PressIf(MouseButton::Left, [] { return true; });
                break;
            case kPressIfBoardCheck:
                pressed = desktop->PressIf(MouseButton::Left, [&] { return BoardLikeCheck(*desktop, at); });
                break;
            case kBoardCheckAlone:
                pressed = BoardLikeCheck(*desktop, at);
                break;
            }
        }));
        if (!pressed) state.SkipWithError("the check refused");
        if (kind != kBoardCheckAlone) desktop->ButtonUp(MouseButton::Left);
    }
    const char* labels[] = {"ButtonDown", "PressIf, check true", "PressIf, board's check",
                            "board's check, no hold"};
    state.SetLabel(labels[kind]);
}
BENCHMARK(BM_Press)
    ->ArgName("kind")
    ->DenseRange(kButtonDown, kBoardCheckAlone)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

enum ReleaseKind { kButtonUp, kReleaseAtInPlace, kReleaseAtMovedAway };

void BM_Release(benchmark::State& state)
{
    X11Desktop* desktop = Desktop();
    if (!desktop) {
        state.SkipWithError("no X display");
        return;
    }
    const Point at = EmptyPoint(*desktop);
    const Point away{at.x - 20, at.y - 20};
    desktop->MoveCursor(at);
    const auto kind = ReleaseKind(state.range(0));
    for (auto _ : state) {
        desktop->ButtonDown(MouseButton::Left);
        if (kind == kReleaseAtMovedAway) desktop->MoveCursor(away);
        state.SetIterationTime(Seconds([&] {
            if (kind == kButtonUp)
                desktop->ButtonUp(MouseButton::Left);
            else
                desktop->ReleaseAt(MouseButton::Left, at);
        }));
    }
    const char* labels[] = {"ButtonUp", "ReleaseAt, pointer in place", "ReleaseAt, pointer moved away"};
    state.SetLabel(labels[kind]);
}
BENCHMARK(BM_Release)
    ->ArgName("kind")
    ->DenseRange(kButtonUp, kReleaseAtMovedAway)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
