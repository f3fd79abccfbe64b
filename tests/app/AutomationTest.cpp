// The window's automation on virtual time: the timers run on the simulated desktop's clock,
// the board plays the reference game on it. Start/Stop faces and texts, the watchdog's stops,
// the hint timeout, the Play Hint follow-up's retries, the play-time table and the options put
// into effect.
#include "app/AutomationRules.h"
#include "app/CBoardView.h"
#include "app/CGlimmerhobDlg.h"
#include "app/CommandIds.h"
#include "app/ResourcePixmaps.h"
#include "app/VirtualTimerHost.h"
#include "appcore/ProgramFolder.h"
#include "resources/ResourceIds.h"
#include "sim/desktop/SimDesktop.h"
#include "tests/app/GuiHelpers.h"
#include "tests/appcore/TempFolder.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(AutomationRules, PlayTimeChoicesAndTheClockField)
{
    constexpr std::uint64_t hour = 3600000;
    const std::pair<int, std::uint64_t> limits[] = {{0, 0},         {1, hour},     {2, 2 * hour},
                                                    {3, 4 * hour},  {4, 8 * hour}, {5, 16 * hour},
                                                    {6, 24 * hour}, {7, 0},        {-1, 0}};
    for (const auto& [choice, limit] : limits)
        EXPECT_EQ(PlayTimeLimit(choice), limit) << choice;
    EXPECT_EQ(ClockText(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(ClockText(3723999), QStringLiteral("01:02:03"));
    EXPECT_EQ(ClockText(25 * hour + 1000), QStringLiteral("01:00:01")) << "hours of a 24-hour clock";
}

// The simulated desktop, adding up the sleeps and the captures the window's own thread takes on
// it; it can also hold another thread in a sleep, so a test sees the window meanwhile.
class WatchedDesktop : public sim::SimDesktop
{
  public:
    using SimDesktop::SimDesktop;
    bool Sleep(std::uint32_t ms) override
    {
        if (std::this_thread::get_id() == m_window)
            m_nWindowSleptMs += ms;
        else
            HoldIfAsked();
        return SimDesktop::Sleep(ms);
    }
    bool Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride) override
    {
        if (std::this_thread::get_id() == m_window) ++m_nWindowCaptures;
        return SimDesktop::Capture(rect, dest, stride);
    }

    // The next sleep of another thread waits for Release (10 s at most); WaitUntilHeld: until
    // one does.
    void HoldNextSleep() { SetHold(Hold::Asked); }
    bool WaitUntilHeld()
    {
        std::unique_lock lock(m_holdMutex);
        return m_holdChanged.wait_for(lock, std::chrono::seconds(10), [&] { return m_eHold == Hold::Holding; });
    }
    void Release() { SetHold(Hold::Off); }

    std::atomic<std::uint32_t> m_nWindowSleptMs{0};
    std::atomic<int> m_nWindowCaptures{0};

  private:
    enum class Hold { Off, Asked, Holding };
    void SetHold(Hold hold)
    {
        std::lock_guard lock(m_holdMutex);
        m_eHold = hold;
        m_holdChanged.notify_all();
    }
    void HoldIfAsked()
    {
        std::unique_lock lock(m_holdMutex);
        if (m_eHold != Hold::Asked) return;
        m_eHold = Hold::Holding;
        m_holdChanged.notify_all();
        m_holdChanged.wait_for(lock, std::chrono::seconds(10), [&] { return m_eHold != Hold::Holding; });
        m_eHold = Hold::Off;
    }

    const std::thread::id m_window = std::this_thread::get_id();
    std::mutex m_holdMutex;
    std::condition_variable m_holdChanged;
    Hold m_eHold = Hold::Off;
};

class AutomationTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        OverrideProgramFolder(folder.Path());
    }
    void TearDown() override
    {
        dialog.reset();
        OverrideProgramFolder({});
    }

    // The window over the simulated desktop, with `options` as the settings file's lines.
    // The game draws each press `lagMs` late (and a jitter), as a busy browser does.
    void Open(const std::string& options = "AlwaysHint=0\n", std::uint32_t lagMs = 0)
    {
        TempFolder::Write(folder.File("Glimmerhob.ini"), "[OPTIONS]\n" + options);
        sim::SimDesktopOptions simOptions;
        simOptions.rules.seed = 7;
        simOptions.rules.triplesPerGame = 2;
        simOptions.lagMs = lagMs;
        desktop = std::make_unique<WatchedDesktop>(simOptions);
        auto host = std::make_unique<VirtualTimerHost>([this] { return desktop->TickCount(); },
                                                       [this](std::uint32_t ms) { desktop->Sleep(ms); });
        timers = host.get();
        dialog = std::make_unique<CGlimmerhobDlg>(
            *desktop, std::move(host), [this](const std::string& path) { sounds.push_back(path); });
    }

    bool RunUntil(const std::function<bool()>& condition) { return RunTimersUntil(*timers, condition); }

    // Clicks Play Hint and lets its move be played and shown; how long the window's own thread
    // slept on the game meanwhile.
    std::uint32_t PlayHint()
    {
        desktop->m_nWindowSleptMs = 0;
        dialog->OnCommand(cmd::IDC_PLAY_HINT);
        EXPECT_TRUE(WaitFor([&] { return !dialog->IsPlayingHint(); }, 10000)) << "the move never ended";
        return desktop->m_nWindowSleptMs;
    }

    CGlimmerhobBoard& Board() { return dialog->GetBoard(); }

    TempFolder folder;
    std::unique_ptr<WatchedDesktop> desktop;
    VirtualTimerHost* timers = nullptr;
    std::unique_ptr<CGlimmerhobDlg> dialog;
    std::vector<std::string> sounds;
};

TEST_F(AutomationTest, StartPlaysWholeGamesAndStopPutsEverythingBack)
{
    Open();
    EXPECT_EQ(dialog->StatusText(0).toStdString(), Board().GetStatusText());
    dialog->OnCommand(cmd::IDC_START);
    EXPECT_TRUE(dialog->IsRunning());
    CBitmapBtn* start = dialog->Button(cmd::IDC_START);
    EXPECT_EQ(start->text(), QStringLiteral("Stop"));
    EXPECT_EQ(start->BitmapIds(), (std::array<int, 4>{res::IDB_STOP, res::IDB_STOP_HOVER,
                                                      res::IDB_STOP_PRESSED, res::IDB_STOP_DISABLED}));
    EXPECT_EQ(dialog->StatusText(1), QStringLiteral("00:00:00")) << "the clock shows zero at once";
    EXPECT_FALSE(dialog->Button(cmd::IDC_SHOW_HINT)->isEnabled());
    EXPECT_FALSE(dialog->Button(cmd::IDC_PLAY_HINT)->isEnabled());
    EXPECT_EQ(timers->Period(cmd::kTimerWatchdog), 200u);
    EXPECT_EQ(timers->Period(cmd::kTimerClock), 1000u);
    EXPECT_TRUE(Board().IsPlaying());

    QElapsedTimer wall;
    wall.start();
    while (Board().m_nGames < 3 && wall.elapsed() < 60000)
        timers->RunFor(1000);
    ASSERT_GE(Board().m_nGames, 3);
    EXPECT_TRUE(dialog->IsRunning());
    // The clock field counts the play time (the worker moves the same clock: only its form).
    const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(clock.match(dialog->StatusText(1)).hasMatch()) << dialog->StatusText(1).toStdString();
    EXPECT_NE(dialog->StatusText(1), QStringLiteral("00:00:00"));

    dialog->OnCommand(cmd::IDC_START);
    EXPECT_FALSE(dialog->IsRunning());
    EXPECT_FALSE(Board().IsPlaying());
    EXPECT_EQ(start->text(), QStringLiteral("Start"));
    EXPECT_EQ(start->BitmapIds()[0], res::IDB_START);
    EXPECT_EQ(dialog->StatusText(1), QString());
    EXPECT_EQ(dialog->StatusText(0), QStringLiteral("Monitoring game"));
    EXPECT_TRUE(dialog->Button(cmd::IDC_SHOW_HINT)->isEnabled());
    for (const int id : {cmd::kTimerWatchdog, cmd::kTimerClock, cmd::kTimerPlayHintFollowUp})
        EXPECT_FALSE(timers->IsTimerSet(id)) << id;
    // The statistics count what the game itself counted.
    const sim::GameTotals totals = desktop->Totals();
    EXPECT_EQ(Board().m_nGames, totals.games);
    EXPECT_EQ(Board().m_nTokens, totals.tokens);
    EXPECT_EQ(Board().m_nBest, totals.best);
    EXPECT_TRUE(desktop->PressesOutsideGame().empty());
    // The next refresh shows the board's own status again.
    timers->RunFor(1000);
    EXPECT_EQ(dialog->StatusText(0).toStdString(), Board().GetStatusText());
}

// Every way the watchdog stops automatic play.
struct WatchdogCase
{
    const char* what;
    std::function<void(sim::SimDesktop&, std::uint32_t now)> script;
};

TEST_F(AutomationTest, TheWatchdogStopsPlayForEachReason)
{
    const WatchdogCase cases[] = {
        {"game window closed (the worker ends by itself)",
         [](sim::SimDesktop& d, std::uint32_t now) {
             d.At(now + 3000, [](sim::SimDesktop& s) { s.CloseGameWindow(); });
         }},
        {"primary button held still for 3 s",
         [](sim::SimDesktop& d, std::uint32_t now) {
             d.At(now + 3000, [](sim::SimDesktop& s) { s.SetUserButton(MouseButton::Left, true); });
         }},
    };
    for (const WatchdogCase& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        dialog->OnCommand(cmd::IDC_START);
        c.script(*desktop, desktop->TickCount());
        EXPECT_TRUE(RunUntil([&] { return !dialog->IsRunning(); }));
        EXPECT_FALSE(Board().IsPlaying());
        EXPECT_EQ(dialog->Button(cmd::IDC_START)->text(), QStringLiteral("Start"));
        EXPECT_FALSE(timers->IsTimerSet(cmd::kTimerWatchdog));
        dialog.reset();
    }
}

TEST_F(AutomationTest, HoldingTheButtonStopsOnlyAfterThreeStillSeconds)
{
    Open();
    dialog->OnCommand(cmd::IDC_START);
    timers->RunFor(2000);
    desktop->SetUserButton(MouseButton::Left, true); // the user's hand, not a press of ours
    const std::uint32_t pressed = desktop->TickCount();
    // Moving more than 15 pixels while holding starts the count again.
    timers->RunFor(2000);
    const Point cursor = desktop->CursorPos();
    desktop->MoveCursor({cursor.x + 20, cursor.y});
    const std::uint32_t moved = desktop->TickCount();
    EXPECT_TRUE(RunUntil([&] { return !dialog->IsRunning(); }));
    const std::uint32_t stopped = desktop->TickCount();
    EXPECT_GE(stopped - moved, 3000u) << "held since " << stopped - pressed << " ms";
    desktop->SetUserButton(MouseButton::Left, false);
}

TEST_F(AutomationTest, AShownHintIsHiddenAfterThePauseAndTwoSeconds)
{
    Open("AlwaysHint=0\n");
    // The hint tick finds the new browser window, resets its zoom and reads the board.
    ASSERT_TRUE(RunUntil([&] { return Board().m_bBoardFound.load(); })) << Board().GetStatusText();
    desktop->TakeLog();
    dialog->OnCommand(cmd::IDC_SHOW_HINT);
    EXPECT_TRUE(Board().m_bHintVisible);
    EXPECT_TRUE(Board().m_snapshot.m_bReady) << Board().GetStatusText();
    const std::uint32_t timeout = std::uint32_t(Board().m_nPauseAfterCycle) + 2000;
    EXPECT_EQ(timers->Period(cmd::kTimerHintTimeout), timeout);
    EXPECT_TRUE(desktop->PressesOutsideGame().empty());
    EXPECT_EQ(desktop->TakeLog().find("down"), std::string::npos) << "Show Hint clicks nothing";
    timers->RunFor(timeout - 1);
    EXPECT_TRUE(Board().m_bHintVisible);
    timers->RunFor(1);
    EXPECT_FALSE(Board().m_bHintVisible);
    EXPECT_FALSE(timers->IsTimerSet(cmd::kTimerHintTimeout));
}

// The live window after Show Hint: the panel on screen shows the redrawn pieces with an arrow at
// each planned move's panel point, and loses the arrows when the hint is hidden.
TEST_F(AutomationTest, ShowHintPutsTheArrowsOnScreenAtThePlannedMoves)
{
    Open("AlwaysHint=0\n");
    dialog->show();
    ASSERT_TRUE(RunUntil([&] { return Board().m_bBoardFound.load(); })) << Board().GetStatusText();
    dialog->OnCommand(cmd::IDC_SHOW_HINT);
    ASSERT_TRUE(Board().m_snapshot.m_bReady) << Board().GetStatusText();
    const std::vector<Move> moves = Board().m_snapshot.m_moves;
    ASSERT_FALSE(moves.empty());
    CBoardView& view = *dialog->BoardView();
    const QImage shown = GrabWhenEqual(view, view.Render());
    SaveArtifact(GrabFromScreen(*dialog), QStringLiteral("window-show-hint"));
    ASSERT_EQ(Difference(shown, view.Render()), "") << "the panel on screen is what it paints";

    // Every arrow pixel (all but the arrow's key colour) at each move's panel point.
    const CExtBitmap& arrow = Board().m_bmpHintArrow;
    const int width = arrow.GetSize().first, height = arrow.GetSize().second; // clang 14 captures no bindings
    const COLORREF key = arrow.GetPixel(0, 0);
    const auto arrowPixelsMissing = [&](const QImage& panel, const Move& move) {
        int opaque = 0, missing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const COLORREF c = arrow.GetPixel(x, y);
                if (c == key) continue;
                ++opaque;
                const QRgb q = panel.pixel(move.m_panelX + x, move.m_panelY + y);
                if (qRgb(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)) != (q | 0xFF000000))
                    ++missing;
            }
        EXPECT_GT(opaque, 20) << "the arrow has a body";
        return missing;
    };
    for (const Move& move : moves)
        EXPECT_EQ(arrowPixelsMissing(shown, move), 0) << move.m_panelX << "," << move.m_panelY;
    // The pieces are redrawn under them: the grid differs from the bare skin.
    const QImage skinOnly =
        LoadBitmapPixmap(res::IDB_PANEL_SKIN).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(
        DiffersIn(shown, skinOnly.copy(0, 0, shown.width(), shown.height()), QRect(50, 68, 5 * 34, 3 * 40)));

    // Hidden after the pause and two seconds: no arrow left where they were.
    timers->RunFor(std::uint32_t(Board().m_nPauseAfterCycle) + 2000);
    ASSERT_FALSE(Board().m_bHintVisible);
    const QImage hidden = GrabWhenEqual(view, view.Render());
    SaveArtifact(hidden, QStringLiteral("panel-hint-hidden"));
    for (const Move& move : moves)
        EXPECT_GT(arrowPixelsMissing(hidden, move), 0) << move.m_panelX << "," << move.m_panelY;
}

TEST_F(AutomationTest, PlayHintPlaysOneMoveThenRetriesTheReadTenTimes)
{
    Open("AlwaysHint=0\n");
    ASSERT_TRUE(RunUntil([&] { return Board().m_bBoardFound.load(); })) << Board().GetStatusText();
    desktop->TakeLog();
    PlayHint();
    EXPECT_NE(desktop->TakeLog().find("down left"), std::string::npos) << "the move was played";
    EXPECT_TRUE(desktop->PressesOutsideGame().empty());
    EXPECT_TRUE(Board().m_snapshot.m_moves.empty()) << "the played move is no hint any more";
    const std::uint32_t first = std::uint32_t(Board().m_nPauseAfterCycle) + 600;
    EXPECT_EQ(timers->Period(cmd::kTimerPlayHintFollowUp), first);
    // Another window covers the pieces (not the anchor) before the read: the board is not
    // found, ten retries 300 ms apart follow, then nothing.
    const Point origin = desktop->ScreenPointOf({0, 0});
    desktop->RaiseCover({origin.x + 20, origin.y + 60, origin.x + 500, origin.y + 380});
    timers->RunFor(first);
    EXPECT_EQ(timers->Period(cmd::kTimerPlayHintFollowUp), 300u);
    timers->RunFor(9 * 300);
    EXPECT_TRUE(timers->IsTimerSet(cmd::kTimerPlayHintFollowUp)) << "ten retries";
    timers->RunFor(300);
    EXPECT_FALSE(timers->IsTimerSet(cmd::kTimerPlayHintFollowUp));
}

// Two quick Play Hint clicks on a browser that draws each press late: the second reads until the
// first move shows, then plays the next, and the window's thread waits for none of it.
TEST_F(AutomationTest, PlayHintWaitsForTheLastMoveToShowOffTheWindowsThread)
{
    Open("AlwaysHint=0\n", 1500);
    ASSERT_TRUE(RunUntil([&] { return Board().m_bBoardFound.load(); })) << Board().GetStatusText();
    for (const char* click : {"first", "second"}) {
        SCOPED_TRACE(click);
        EXPECT_EQ(PlayHint(), 0u) << "the window's thread slept on the game";
        EXPECT_TRUE(timers->IsTimerSet(cmd::kTimerPlayHintFollowUp)) << Board().GetStatusText();
    }
    // Both triples were played on what the game showed: the two-triple game is over, and no
    // press was made on a piece already taken.
    EXPECT_TRUE(RunUntil([&] { return desktop->Totals().games == 1; })) << Board().GetStatusText();
    EXPECT_TRUE(desktop->Totals().strayClicks.empty());
    EXPECT_TRUE(desktop->PressesOutsideGame().empty());
}

// While a Play Hint waits for the game, the window reads nothing itself (it would wait for the
// step): the hint tick only repaints, and Show Hint and Play Hint clicks wait for the step.
TEST_F(AutomationTest, WhileAPlayHintWaitsTheWindowLeavesTheGameToIt)
{
    Open("AlwaysHint=0\n", 1500);
    ASSERT_TRUE(RunUntil([&] { return Board().m_bBoardFound.load(); })) << Board().GetStatusText();
    PlayHint();
    desktop->HoldNextSleep();
    dialog->OnCommand(cmd::IDC_PLAY_HINT); // waits for the first move to show
    ASSERT_TRUE(desktop->WaitUntilHeld());
    desktop->m_nWindowCaptures = 0;
    timers->RunFor(2000);
    dialog->OnCommand(cmd::IDC_SHOW_HINT);
    dialog->OnCommand(cmd::IDC_PLAY_HINT);
    EXPECT_EQ(desktop->m_nWindowCaptures, 0);
    EXPECT_TRUE(dialog->IsPlayingHint());
    desktop->Release();
    ASSERT_TRUE(WaitFor([&] { return !dialog->IsPlayingHint(); }, 10000));
    EXPECT_TRUE(RunUntil([&] { return desktop->Totals().games == 1; })) << "the second move was played";
    EXPECT_TRUE(desktop->Totals().strayClicks.empty());
}

TEST_F(AutomationTest, OptionsTakeEffectAndTheSoundPlaysOnlyAtStartUp)
{
    Open("AlwaysHint=0\nPlaySpeed=120\nPlaySoundStartup2=1\nSoundFile=start.wav\nAlwaysPlayAgain=0\n");
    EXPECT_EQ(sounds, std::vector<std::string>{folder.File("start.wav")});
    EXPECT_EQ(dialog->m_options.PlaySpeed, 200) << "raised to 200";
    EXPECT_FALSE(Board().m_bAlwaysPlayAgain);
    dialog->ApplyOptions(false);
    EXPECT_EQ(sounds.size(), 1u) << "no sound but at start-up";
    dialog->OnCommand(cmd::IDC_START);
    EXPECT_EQ(Board().m_nHalfPeriod, 200);
}

} // namespace
