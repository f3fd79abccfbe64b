// The play cycle: the screen check on each screen kind, one whole cycle on a located board
// through the X11 backend split into its steps, and how long a stop takes.
#include "QuorrelConfig.h"
#include "bench/LiveCycle.h"
#include "board/CGlimmerhobBoard.h"
#include "engine/MoveSearch.h"
#include "platform/SleepGate.h"
#include "platform/picture/PictureDesktop.h"
#include "screen/ScreenCapture.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Raster.h"
#include "sim/render/Render.h"
#if WITH_X11
#include "platform/x11/X11Desktop.h"
#include "tests/support/TestWindow.h"
#endif

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

const sim::PageLayout kLayout;
constexpr Rect kWindow{100, 80, 100 + 1024, 80 + 768};

sim::Scene SceneOf(sim::ScreenKind kind)
{
    sim::Scene scene = kind == sim::ScreenKind::Playing ? sim::RandomScene(3) : sim::Scene{};
    scene.screen.kind = kind;
    scene.screen.number = 125;
    return scene;
}

// A picture desktop showing the page, with the board located in it.
struct LocatedBoard
{
    explicit LocatedBoard(const sim::Scene& scene)
    {
        const CExtBitmap page = sim::RenderWindow(scene, kLayout);
        CExtBitmap screen;
        screen.Create(1280, 1024, 0x00303030);
        sim::CopyRect(page, 0, 0, screen, kWindow.left, kWindow.top, page.m_nWidth, page.m_nHeight);
        desktop.SetScreen(screen);
        desktop.SetWindows({{7, "Glimmerhob - Chromium", "Chromium", kWindow, true, false}});
        board.m_bAlwaysPlayAgain = false;
        board.EnsureGameWindow();
        for (int i = 0; i < 6 && !board.m_screen.LocateGameArea(); ++i) {
        }
        area = sim::RenderGameArea(scene);
    }
    PictureDesktop desktop;
    CGlimmerhobBoard board{desktop};
    CExtBitmap area;
};

// Kinds by number: 0 playing, 1 game end, 2 final, 3 transition, 4 message, 5 dialog (place 4),
// 6 nothing recognised (a blank area: every test runs and fails).
void BM_CheckScreen(benchmark::State& state)
{
    const int kind = int(state.range(0));
    sim::Scene scene = SceneOf(kind == 6 ? sim::ScreenKind::Playing : sim::ScreenKind(kind));
    if (kind == 5) scene.screen.dialogButton = 4;
    LocatedBoard located(scene);
    if (kind == 6) located.area.Create(514, 420, 0x00E8E8E8);
    std::lock_guard lock(located.board.m_csBoard);
    for (auto _ : state)
        benchmark::DoNotOptimize(located.board.CheckScreen(located.area));
}
BENCHMARK(BM_CheckScreen)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

#if WITH_X11
// The page in a real X window, the board located in it.
struct X11Board
{
    X11Board()
    {
        std::string error;
        desktop = X11Desktop::Open(nullptr, error);
        if (!desktop) return;
        page = sim::RenderWindow(sim::RandomScene(3), kLayout);
        // QUORREL_BENCH_ON_SCREEN=1 measures against whatever shows the game already, for
        // instance the practice page in a real browser.
        if (const char* onScreen = std::getenv("QUORREL_BENCH_ON_SCREEN"); !onScreen || *onScreen != '1')
            window = std::make_unique<TestWindow>(
                "Glimmerhob - Chromium", "Chromium", Rect{100, 80, 100 + page.m_nWidth, 80 + page.m_nHeight},
                [this](int x, int y) {
                    const COLORREF c = page.GetPixel(x, y);
                    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
                });
        board = std::make_unique<CGlimmerhobBoard>(*desktop);
        board->EnsureGameWindow();
        for (int i = 0; i < 7 && !board->m_screen.LocateGameArea(); ++i) {
        }
    }
    std::unique_ptr<X11Desktop> desktop;
    CExtBitmap page;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<CGlimmerhobBoard> board;
};

X11Board* SharedX11Board(benchmark::State& state)
{
    static X11Board* shared = std::getenv("DISPLAY") ? new X11Board : nullptr;
    if (!shared || !shared->board || shared->board->m_screen.GetAnchor() == Point{0, 0}) {
        state.SkipWithError("needs an X display where the page can be shown and located");
        return nullptr;
    }
    return shared;
}

// The steps of LiveCycle.h.
void BM_CycleX11(benchmark::State& state)
{
    X11Board* x = SharedX11Board(state);
    if (!x) return;
    LiveCycle cycle(*x->board, *x->desktop);
    for (auto _ : state)
        cycle.Step(state.range(0));
}
BENCHMARK(BM_CycleX11)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif

// The picture desktop on the real clock, so a worker really waits.
class RealClockDesktop : public PictureDesktop
{
  public:
    std::uint32_t TickCount() override { return SteadyTickCount(); }
    bool Sleep(std::uint32_t ms) override { return m_gate.Sleep(ms); }
    void Wake() override { m_gate.Wake(); }

  private:
    SleepGate m_gate;
};

// A board whose cycle is one long move (sleeps in steps as a move does) and a long pause.
class SlowBoard : public CGlimmerhobBoard
{
  public:
    using CGlimmerhobBoard::CGlimmerhobBoard;
    bool FindMove(bool, bool) override
    {
        started.store(true);
        for (int step = 0; step < moveSteps && !IsStopRequested(); ++step)
            m_desktop.Sleep(10);
        m_nPauseAfterCycle = 60000;
        paused.store(true);
        return true;
    }
    int moveSteps = 0;
    std::atomic<bool> started{false}, paused{false};
};

// Time from asking for the stop to the worker being gone: 0 during the pause, 1 during a move.
void BM_StopLatency(benchmark::State& state)
{
    for (auto _ : state) {
        RealClockDesktop desktop;
        SlowBoard board(desktop);
        board.moveSteps = state.range(0) == 1 ? 100000 : 0;
        board.StartPlay();
        auto& flag = state.range(0) == 1 ? board.started : board.paused;
        while (!flag)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // well inside the sleep
        const auto begin = std::chrono::steady_clock::now();
        board.StopPlay(false);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
}
BENCHMARK(BM_StopLatency)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace
