// The main window's start-up: from constructing the window to its first painted skin, in the
// running program; and from starting the program to its skin on the screen, as a user sees it.
// Needs a display (run it under Xvfb).
#include "app/CGlimmerhobDlg.h"
#include "app/QtEnvironment.h"
#include "app/VirtualTimerHost.h"
#include "platform/x11/X11Desktop.h"
#include "tests/support/WindowManagerRequests.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

QApplication* App()
{
    static int argc = 1;
    static char name[] = "bench_window";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = []() -> std::unique_ptr<QApplication> {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return nullptr;
        // No news line, here or in a started program: the maker's server is not measured.
        setenv("QUORREL_TICKER_ADDRESS", "", 1);
        PrepareQtEnvironment();
        return std::make_unique<QApplication>(argc, argv);
    }();
    return app.get();
}

// Notes the first paint of the widget it watches.
class PaintWatch : public QObject
{
  public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) m_bPainted = true;
        return QObject::eventFilter(watched, event);
    }
    bool m_bPainted = false;
};

void BM_WindowToFirstPaint(benchmark::State& state)
{
    std::string error;
    const std::unique_ptr<X11Desktop> desktop = App() ? X11Desktop::Open(nullptr, error) : nullptr;
    if (!desktop) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) {
        auto dialog = std::make_unique<CGlimmerhobDlg>(*desktop, std::make_unique<VirtualTimerHost>());
        PaintWatch watch;
        dialog->Client()->installEventFilter(&watch);
        dialog->show();
        while (!watch.m_bPainted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.PauseTiming();
        dialog.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowToFirstPaint)->Unit(benchmark::kMillisecond);

// The program started as a process: until its window shows the skin's bottom row on screen.
void BM_ProgramStartToSkinOnScreen(benchmark::State& state)
{
    std::string error;
    const std::unique_ptr<X11Desktop> desktop = X11Desktop::Open(nullptr, error);
    if (!desktop) {
        state.SkipWithError("no X display");
        return;
    }
    const auto findWindow = [&]() -> WindowId {
        for (const WindowInfo& info : desktop->ListWindows())
            if (info.title == CGlimmerhobDlg::kTitle && info.visible) return info.id;
        return 0;
    };
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess program;
        program.start(QStringLiteral(QUORREL_PROGRAM), {});
        bool shown = false;
        while (!shown && clock.elapsed() < 10000) {
            if (const WindowId window = findWindow()) {
                // The status strip's light bar in the last rows: the skin has been painted.
                const Rect client = ClientRect(window);
                std::uint8_t pixel[4] = {};
                shown = client.Width() > 0 &&
                        desktop->Capture(
                            {client.left + 50, client.bottom - 12, client.left + 51, client.bottom - 11},
                            pixel, 4) &&
                        pixel[0] > pixel[2] + 30; // blue well above red
            }
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!shown) state.SkipWithError("the window did not show");
        program.kill();
        program.waitForFinished(5000);
    }
}
BENCHMARK(BM_ProgramStartToSkinOnScreen)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
