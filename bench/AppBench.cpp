// The desktop program's own costs: one repaint of the board panel (the recognised pieces with
// their hint arrows, and a non-playing screen's picture), one step of the news line, and the
// window's resident memory over 100 whole games of automatic play on the simulated desktop,
// which must stay flat. Runs on the X display when there is one, else on Qt's offscreen platform.
#include "app/CBoardView.h"
#include "app/CGlimmerhobDlg.h"
#include "app/CommandIds.h"
#include "app/QtEnvironment.h"
#include "app/ResourcePixmaps.h"
#include "app/TickerStrip.h"
#include "app/VirtualTimerHost.h"
#include "appcore/ProgramFolder.h"
#include "board/CGlimmerhobBoard.h"
#include "platform/picture/PictureDesktop.h"
#include "resources/ResourceIds.h"
#include "sim/desktop/SimDesktop.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_app";
    static char* argv[] = {name, nullptr};
    static const std::unique_ptr<QApplication> app = [] {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QUORREL_TICKER_ADDRESS", "", 1); // no news line: the maker's server is not measured
        PrepareQtEnvironment();
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// A full board: fifteen pieces, two held, three planned moves whose arrows show.
void FillBoard(CGlimmerhobBoard& board)
{
    for (int place = 0; place < 15; ++place) {
        Card card;
        card.m_nShape = 1 + place % 3;
        card.m_nColor = 1 + place / 3 % 3;
        card.m_nEyes = 1 + place % 3;
        card.m_nStalks = 1 + place / 5;
        board.m_snapshot.m_grid[std::size_t(place)] = card;
    }
    board.m_snapshot.m_held[0] = board.m_snapshot.m_grid[4];
    board.m_snapshot.m_held[1] = board.m_snapshot.m_grid[8];
    for (const int place : {3, 9, 11})
        board.m_snapshot.AddMove(place);
    board.m_snapshot.m_bReady = true;
    board.m_bHintVisible = true;
    board.m_bShowPieces = true;
}

void BM_PanelRenderPiecesAndArrows(benchmark::State& state)
{
    App();
    PictureDesktop desktop;
    CGlimmerhobBoard board(desktop);
    FillBoard(board);
    CBoardView view(&board, LoadBitmapPixmap(res::IDB_PANEL_SKIN), nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.Render().constBits());
}
BENCHMARK(BM_PanelRenderPiecesAndArrows)->Unit(benchmark::kMicrosecond);

void BM_PanelRenderScreenPicture(benchmark::State& state)
{
    App();
    PictureDesktop desktop;
    CGlimmerhobBoard board(desktop);
    board.m_bmpScreenPicture.LoadFromResource(res::IDB_PICTURE_PLAY_AGAIN);
    board.m_bShowScreenPicture = true;
    board.m_bHintVisible = true;
    CBoardView view(&board, LoadBitmapPixmap(res::IDB_PANEL_SKIN), nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.Render().constBits());
}
BENCHMARK(BM_PanelRenderScreenPicture)->Unit(benchmark::kMicrosecond);

// One step of the news line as its 150 ms timer runs it: measure and cut the scrolling text,
// then paint the strip.
void BM_TickerStripStep(benchmark::State& state)
{
    App();
    QWidget parent;
    parent.resize(227, 328);
    TickerStrip strip(&parent, TickerStrip::Place(parent.size()), Qt::white, QColor(255, 0, 0));
    strip.SetText("Double tokens all weekend in every Glimmerhob room ... New rooms open on Friday");
    QImage target(strip.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        strip.Step();
        strip.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_TickerStripStep)->Unit(benchmark::kMicrosecond);

double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The shown window plays 100 one-triple games with its own Start and timers on virtual time;
// the resident size is sampled after every tenth game (counters rss_MB_gNNN).
void BM_WindowMemoryOver100Games(benchmark::State& state)
{
    App();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorrel-bench-app-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Glimmerhob.ini") << "[OPTIONS]\nAlwaysHint=0\n";
    OverrideProgramFolder(folder.string());
    for (auto _ : state) {
        sim::SimDesktopOptions options;
        options.rules.seed = 11;
        options.rules.triplesPerGame = 1;
        sim::SimDesktop desktop(options);
        auto host = std::make_unique<VirtualTimerHost>([&] { return desktop.TickCount(); },
                                                       [&](std::uint32_t ms) { desktop.Sleep(ms); });
        VirtualTimerHost* timers = host.get();
        CGlimmerhobDlg dialog(desktop, std::move(host), [](const std::string&) {});
        dialog.show();
        QCoreApplication::processEvents();
        state.counters["rss_MB_start"] = ResidentMegabytes();
        int sampled = 0, restarts = 0;
        std::uint64_t virtualMs = 0;
        while (sampled < 100) {
            if (!dialog.IsRunning()) {
                if (++restarts > 20) break; // the watchdog keeps stopping: report what there is
                dialog.OnCommand(cmd::IDC_START);
            }
            timers->RunFor(1000);
            virtualMs += 1000;
            QCoreApplication::processEvents();
            const int games = dialog.GetBoard().m_nGames;
            while (sampled + 10 <= games && sampled < 100) {
                sampled += 10;
                char key[32];
                std::snprintf(key, sizeof key, "rss_MB_g%03d", sampled);
                state.counters[key] = ResidentMegabytes();
            }
            if (virtualMs > 100ull * 600000) break; // ten virtual minutes a game at most
        }
        if (dialog.IsRunning()) dialog.OnCommand(cmd::IDC_START);
        state.counters["games"] = dialog.GetBoard().m_nGames.load();
        state.counters["virtual_min"] = double(virtualMs) / 60000.0;
        if (sampled < 100) state.SkipWithError("fewer than 100 games were played");
    }
    OverrideProgramFolder({});
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WindowMemoryOver100Games)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
