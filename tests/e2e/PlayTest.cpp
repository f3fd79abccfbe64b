// Quorrel playing the practice game in real browsers under openbox: whole games counted as the
// game counts them with no stray click, also when the browser stops drawing for a while after a
// press, a zoomed page reset by Ctrl+0, play through the window moved, minimised, covered and
// closed, and the user's pointer given back after Ctrl+C or the stop key mid-move.
#include "sim/game/HitBoxes.h"
#include "tests/e2e/BrowserFixture.h"
#include "tests/e2e/PlayRun.h"
#include "tests/support/TestWindow.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class PlayTest : public BrowserFixture
{
  protected:
    // Short games, and a page the zoom or the cover tests can tell apart from a fresh one.
    PlayTest() { serverArgs = {"--seed", "3", "--triples-per-game", "2"}; }

    // Quorrel's totals from `run` against the game's own, which must have seen no stray click.
    void ExpectTheGamesCounts(PlayRun& run, int games)
    {
        ::ExpectTheGamesCounts(run, browser.Get("/stats"), games);
    }

    // The shortest period Quorrel allows: whole games in a few seconds.
    const std::vector<std::string> kFast = {"--period", "400"};
};

std::vector<std::string> Args(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A browser that shows a press late, as a loaded machine's does: the browser's whole process
// group is stopped (SIGSTOP) as soon as the game holds a piece again, for the pause given for
// that time (0: the run's first held piece), then goes on (SIGCONT). The screen keeps showing
// the frame from before the press meanwhile, and the presses queue up in the X server.
class BrowserFreezes
{
  public:
    BrowserFreezes(const PracticeBrowser& browser, std::map<int, std::chrono::milliseconds> pauses)
        : m_browser(browser), m_pauses(std::move(pauses)), m_watch([this] { Watch(); })
    {
    }
    ~BrowserFreezes()
    {
        m_bEnd = true;
        m_watch.join();
    }
    BrowserFreezes(const BrowserFreezes&) = delete;
    BrowserFreezes& operator=(const BrowserFreezes&) = delete;

    int Done() const { return m_nDone; }

  private:
    void Watch()
    {
        bool held = false;
        int times = -1;
        while (!m_bEnd) {
            const json state = m_browser.Get("/state");
            const bool now = state.is_object() && std::any_of(state["scene"]["held"].begin(),
                                                              state["scene"]["held"].end(),
                                                              [](const json& piece) { return !piece.is_null(); });
            if (now && !held) {
                const auto pause = m_pauses.find(++times);
                if (pause != m_pauses.end()) {
                    kill(-m_browser.BrowserPid(), SIGSTOP);
                    std::this_thread::sleep_for(pause->second);
                    kill(-m_browser.BrowserPid(), SIGCONT);
                    ++m_nDone;
                }
            }
            held = now;
            std::this_thread::sleep_for(5ms);
        }
    }

    const PracticeBrowser& m_browser;
    const std::map<int, std::chrono::milliseconds> m_pauses;
    std::atomic<bool> m_bEnd{false};
    std::atomic<int> m_nDone{0};
    std::thread m_watch;
};

TEST_P(PlayTest, ThreeGamesCountedAsTheGameCountsThem)
{
    PlayRun run(Args({"--games", "3"}, kFast));
    ASSERT_TRUE(run.Started());
    ASSERT_EQ(run.Wait(180s), 0) << run.Output();
    ExpectTheGamesCounts(run, 3);
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
}

// Issue 21: a browser that took over a second to show a press made Quorrel plan the same triple
// again on the old frame and press places already taken. The freezes fall on the first game's
// first triple and on the second game's last one, whose end screen comes while the page is stopped.
TEST_P(PlayTest, NoPressOnAFrameTheBrowserHasNotRedrawnYet)
{
    BrowserFreezes freezes(browser, {{0, 1500ms}, {3, 2000ms}});
    PlayRun run(Args({"--games", "3"}, kFast));
    ASSERT_TRUE(run.Started());
    ASSERT_EQ(run.Wait(90s), 0) << run.Output();
    EXPECT_EQ(freezes.Done(), 2);
    ExpectTheGamesCounts(run, 3);
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
}

INSTANTIATE_TEST_SUITE_P(Browsers, PlayTest, ::testing::Values("chromium", "firefox"),
                         [](const auto& param) { return param.param; });

using ChromiumPlayTest = PlayTest;

TEST_P(ChromiumPlayTest, ZoomedPageIsResetWithCtrlZeroAndPlayed)
{
    ASSERT_TRUE(ShownPage().found);
    Keys({"ctrl+plus", "ctrl+plus"}); // 110 %, then 125 %
    ASSERT_TRUE(
        WaitFor([&] { return !FindPage(CaptureScreen(*desktop), lastPage, kPracticeLayout, window).found; }));

    PlayRun run(Args({"--games", "1"}, kFast));
    ASSERT_EQ(run.Wait(120s), 0) << run.Output();
    ExpectTheGamesCounts(run, 1);
    const PageMatch after = ShownPage(kZoomBubble);
    EXPECT_TRUE(after.found && after.differing == 0) << "the page is not back at 100 %";
    if (HasFailure()) SaveShot("zoom-reset-by-play");
}

TEST_P(ChromiumPlayTest, PlayGoesOnThroughAMovedMinimisedAndCoveredWindow)
{
    const PageMatch shown = ShownPage();
    ASSERT_TRUE(shown.found);
    const Point pageInWindow{shown.origin.x - window.left, shown.origin.y - window.top};
    const std::string id = std::to_string(browser.Window());

    PlayRun run(Args({"--games", "2"}, kFast));
    ASSERT_TRUE(run.WaitForLine("status: Playing", 60s)) << run.Output();
    // The zoom reset waits until the window has been the game window for 3 s; until then a
    // lost window reads " waiting" in lower case. Let it happen first.
    std::this_thread::sleep_for(3500ms);

    // Moved by the window manager: Quorrel finds the game at its new place.
    ASSERT_EQ(RunXdotool({"windowmove", "--sync", id, "160", "90"}), 0);
    const std::uint64_t atMove = browser.Get("/state")["version"];
    EXPECT_TRUE(WaitFor([&] { return browser.Get("/state")["version"] > atMove; }, 20s))
        << "no play after the move";

    // Minimised and restored: Quorrel waits, then plays on.
    ASSERT_EQ(RunXdotool({"windowminimize", "--sync", id}), 0);
    EXPECT_TRUE(run.WaitForLine("status:  Waiting (minimised)", 20s)) << run.Output();
    ASSERT_EQ(RunXdotool({"windowactivate", "--sync", id}), 0);
    const std::uint64_t atRestore = browser.Get("/state")["version"];
    EXPECT_TRUE(WaitFor([&] { return browser.Get("/state")["version"] > atRestore; }, 20s))
        << "no play after the restore";

    // Another window raised over part of the board for a while: no click lands on it.
    {
        const Rect moved = WindowRect();
        const sim::paint::Rect place = sim::GridPlaceBox(6);
        const int left =
            moved.left + pageInWindow.x + kPracticeLayout.originX + sim::kGameToCaptureX + place.left;
        const int top =
            moved.top + pageInWindow.y + kPracticeLayout.originY + sim::kGameToCaptureY + place.top;
        TestWindow cover("Cover", "QuorrelCover", {left, top, left + 160, top + 150});
        // Kept above: Quorrel brings the game's window to the front before it plays, and a
        // plain window would soon be under the browser again, covering nothing.
        ASSERT_TRUE(desktop->SetAlwaysOnTop(cover.Id(), true));
        EXPECT_TRUE(WaitUntil([&] {
            return desktop->WindowAt({left + 80, top + 75}) == cover.Id();
        })) << "the cover is not over the board";
        std::this_thread::sleep_for(4s);
        for (const std::string& event : cover.WaitEvents(0, 0ms))
            EXPECT_EQ(event.rfind("press", 0), std::string::npos) << "a click landed on the covering window";
    }

    ASSERT_EQ(run.Wait(180s), 0) << run.Output();
    ExpectTheGamesCounts(run, 2);
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
}

TEST_P(ChromiumPlayTest, ClosingTheBrowserEndsPlayWithGameNotFound)
{
    PlayRun run(Args({"--games", "50"}, kFast));
    ASSERT_TRUE(run.WaitForLine("status: Playing", 60s)) << run.Output();
    Keys({"ctrl+w"}); // the app window's own close key; the browser ends with it

    ASSERT_EQ(run.Wait(30s), 3) << run.Output(); // the game is gone
    EXPECT_TRUE(run.WaitForLine("status: Game Not Found (game not found)", 0ms)) << run.Output();
    EXPECT_TRUE(run.WaitForLine("ended: Game Not Found", 0ms)) << run.Output();
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
    EXPECT_EQ(browser.Get("/stats")["stray_clicks"], json::array());
}

// Ctrl+C while Quorrel has the pointer on the game: the run ends with the pointer where the user
// left it and no button down, whichever moment of the move the signal hits (issue 21 saw the
// pointer left on the game 4 times in 10). Each try stops a new run at its first move.
TEST_P(ChromiumPlayTest, SigintMidMoveGivesThePointerBackWithNoButtonDown)
{
    const Point user{1200, 950};
    ASSERT_FALSE(WindowRect().Contains(user));
    // From the moment the pointer leaves the user's place (a piece takes about 30 ms: the
    // pause before its press, the press, the confirm point's press): before the first press,
    // around it, at the confirm point, on the second piece.
    int onTheGame = 0; // signals sent while the pointer was away from the user's place
    for (const auto delay : {0ms, 6ms, 13ms, 22ms, 40ms}) {
        SCOPED_TRACE("SIGINT " + std::to_string(delay.count()) + " ms into the move");
        desktop->MoveCursor(user);
        ASSERT_TRUE(WaitFor([&] { return desktop->CursorPos() == user; })) << "the pointer is not at its place";
        PlayRun run(Args({"--games", "50"}, kFast));
        ASSERT_TRUE(run.Started());
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (desktop->CursorPos() == user && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(500us);
        ASSERT_FALSE(desktop->CursorPos() == user) << "no move in a minute\n" << run.Output();
        std::this_thread::sleep_for(delay);
        ASSERT_TRUE(run.Signal(SIGINT));
        onTheGame += desktop->CursorPos() == user ? 0 : 1;
        EXPECT_EQ(run.Wait(10s), 128 + SIGINT) << run.Output();
        const Point after = desktop->CursorPos();
        EXPECT_TRUE(after == user) << "the pointer is at " << after.x << "," << after.y << "\n" << run.Output();
        EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left)) << run.Output();
    }
    RecordProperty("signals_on_the_game", onTheGame);
    EXPECT_GT(onTheGame, 0) << "no signal came while Quorrel had the pointer";
    EXPECT_EQ(browser.Get("/stats")["stray_clicks"], json::array());
}

// The stop key while the browser has the keyboard: Pause reaches Quorrel through its grab on the
// root window, not through any window of its own, and play ends within one step with the
// pointer back and no button down.
TEST_P(ChromiumPlayTest, PauseWhileTheBrowserHasTheKeyboardStopsPlay)
{
    const Point user{1200, 950};
    desktop->MoveCursor(user);
    ASSERT_TRUE(WaitFor([&] { return desktop->CursorPos() == user; })) << "the pointer is not at its place";
    PlayRun run(Args({"--games", "50"}, kFast));
    ASSERT_TRUE(run.WaitForLine("status: Playing", 60s)) << run.Output();
    ASSERT_TRUE(WaitFor([&] { return !(desktop->CursorPos() == user); }, 60s)) << "no move\n" << run.Output();

    Keys({"Pause"}); // gives the browser the focus, then presses the key
    EXPECT_EQ(run.Wait(5s), 128 + SIGINT) << run.Output();
    EXPECT_TRUE(run.WaitForLine("ended: stopped by the stop key", 0ms)) << run.Output();
    EXPECT_TRUE(desktop->CursorPos() == user) << run.Output();
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left)) << run.Output();
    EXPECT_EQ(browser.Get("/stats")["stray_clicks"], json::array());
}

INSTANTIATE_TEST_SUITE_P(Browsers, ChromiumPlayTest, ::testing::Values("chromium"),
                         [](const auto& param) { return param.param; });

} // namespace
