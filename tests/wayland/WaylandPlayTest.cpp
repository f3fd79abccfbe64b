// Quorrel playing the practice game through the Wayland desktop (QUORREL_DESKTOP=wayland) in
// Chromium and Firefox as clients of the private headless sway session: whole games counted as
// the game counts them with no stray click, also on a second output at 200 %, play
// ended with "Game Not Found" when the browser closes, and no button left down by Ctrl+C
// mid-move. A Wayland client can read neither the
// pointer nor the button state, so the page reports the buttons it sees held (/state buttons).
#include "tests/e2e/PlayRun.h"
#include "tests/e2e/PracticeBrowser.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> Args(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool WaitFor(const std::function<bool()>& test, std::chrono::milliseconds timeout,
             std::chrono::milliseconds step = 20ms)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (test()) return true;
        std::this_thread::sleep_for(step);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// The sway session's display for quorrel-cli and the browser; a test skips without it.
template <typename Param>
class SwayTest : public ::testing::TestWithParam<Param>
{
  protected:
    // Why the test cannot run here (no session, or no `browserName`), or "".
    std::string JoinSession(const std::string& browserName)
    {
        m_display = Env("QUORREL_SWAY_WAYLAND_DISPLAY");
        if (m_display.empty())
            return "no sway session: QUORREL_SWAY_WAYLAND_DISPLAY is unset (scripts/lib/sway.sh "
                   "quorrel_start_sway starts one)";
        m_swaySock = Env("QUORREL_SWAY_SOCK");
        const std::string program = browserName == "chromium" ? "chromium" : "firefox-esr";
        if (!HaveProgram(program)) return program + " is not installed";
        // quorrel-cli inherits this: the Wayland desktop on the session, and no X display it
        // could take instead.
        setenv("WAYLAND_DISPLAY", m_display.c_str(), 1);
        setenv("QUORREL_DESKTOP", "wayland", 1);
        unsetenv("DISPLAY");
        return "";
    }

    // The practice game in `browserName` on the session, at the browser's device `scale`.
    std::string StartBrowser(const std::string& browserName, const std::string& scale = "1")
    {
        return browser.Start(browserName, {"--seed", "3", "--triples-per-game", "2"}, scale,
                             {"QUORREL_PRACTICE_WAYLAND=1", "WAYLAND_DISPLAY=" + m_display, "SWAYSOCK=" + m_swaySock});
    }

    int SwayMsg(const std::string& command)
    {
        return RunProgram({"swaymsg", command}, {"SWAYSOCK=" + m_swaySock});
    }

    // The buttons the page sees held, once every report it sent has arrived: 0 within `timeout`,
    // or the last value read.
    int ButtonsSettled(std::chrono::milliseconds timeout = 2s)
    {
        int buttons = -1;
        WaitFor(
            [&] {
                const json state = this->browser.Get("/state");
                buttons = state.is_object() ? state["buttons"].get<int>() : -1;
                return buttons == 0;
            },
            timeout);
        return buttons;
    }

    void TearDown() override
    {
        if (this->HasFailure() && !m_display.empty()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->name());
            for (char& c : name)
                if (c == '/' || c == '.') c = '-';
            RunProgram({"grim", PracticeBrowser::ArtifactDir() + "/wayland-" + name + ".png"},
                       {"WAYLAND_DISPLAY=" + m_display});
        }
    }

    std::string m_display;
    std::string m_swaySock;
    PracticeBrowser browser;
};

class WaylandPlayTest : public SwayTest<std::string>
{
  protected:
    void SetUp() override
    {
        if (const std::string why = JoinSession(GetParam()); !why.empty()) GTEST_SKIP() << why;
        ASSERT_EQ(StartBrowser(GetParam()), "");
    }

    // A sway command on the browser's window, such as "kill".
    int SwayOnWindow(const std::string& command)
    {
        return SwayMsg("[con_id=" + std::to_string(browser.Window()) + "] " + command);
    }
};

// The shortest period Quorrel allows: whole games in a few seconds.
const std::vector<std::string> kFast = {"--period", "400"};

TEST_P(WaylandPlayTest, ThreeGamesCountedAsTheGameCountsThem)
{
    PlayRun run(Args({"--games", "3", "--json"}, kFast));
    ASSERT_TRUE(run.Started());
    ASSERT_EQ(run.Wait(120s), 0) << run.Output();
    const std::vector<std::string> lines = run.Lines();
    ASSERT_FALSE(lines.empty());
    const json totals = json::parse(lines.back(), nullptr, false);
    ASSERT_TRUE(totals.is_object()) << run.Output();
    const json stats = browser.Get("/stats");
    EXPECT_EQ(totals["games"], 3) << run.Output();
    EXPECT_EQ(totals["games"], stats["games"]) << stats.dump();
    EXPECT_EQ(totals["tokens"], stats["tokens"]) << stats.dump();
    EXPECT_EQ(totals["best"], stats["best"]) << stats.dump();
    EXPECT_EQ(stats["stray_clicks"], json::array()) << stats.dump();
    EXPECT_EQ(ButtonsSettled(), 0);
}

INSTANTIATE_TEST_SUITE_P(Browsers, WaylandPlayTest, ::testing::Values("chromium", "firefox"),
                         [](const auto& param) { return param.param; });

// A laptop's screen at 100 % on the left and a dense monitor to its right: the session's second
// output (HEADLESS-2, off until here) turned on at the scale, its own pixels its logical size
// times that. Chromium follows the output's scale, as on a user's desktop, so the game is drawn
// enlarged in device pixels there, and the presses go to logical places of the whole layout.
class SecondOutputPlayTest : public SwayTest<double>
{
  protected:
    void SetUp() override
    {
        if (const std::string why = JoinSession("chromium"); !why.empty()) GTEST_SKIP() << why;
        const double scale = GetParam();
        const std::string mode =
            std::to_string(int(kLogical.x * scale)) + "x" + std::to_string(int(kLogical.y * scale));
        std::ostringstream factor;
        factor << scale;
        ASSERT_EQ(SwayMsg("output HEADLESS-2 enable mode " + mode + " position 1280 0 scale " + factor.str()), 0);
        m_bOutputOn = true;
        ASSERT_EQ(SwayMsg("focus output HEADLESS-2"), 0); // new windows open there
        ASSERT_EQ(StartBrowser("chromium", "desktop"), "");
    }

    void TearDown() override
    {
        SwayTest::TearDown();
        browser.Stop();
        if (m_bOutputOn) {
            SwayMsg("output HEADLESS-2 disable");
            SwayMsg("focus output HEADLESS-1");
        }
    }

    // Just larger than the page (1024 x 768): the fewer pixels, the less a busy machine lags.
    static constexpr Point kLogical{1040, 800};
    bool m_bOutputOn = false;
};

TEST_P(SecondOutputPlayTest, TwoGamesCountedAsTheGameCountsThem)
{
    PlayRun run(Args({"--games", "2"}, kFast));
    ASSERT_TRUE(run.Started());
    ASSERT_EQ(run.Wait(120s), 0) << run.Output();
    ExpectTheGamesCounts(run, browser.Get("/stats"), 2);
    EXPECT_EQ(ButtonsSettled(), 0);
}

// Not 1.5: sway 1.7 offers clients no fractional scale, so the browser draws at 2 and sway shrinks
// that to 1.5; the pieces still read, the result's digits do not.
INSTANTIATE_TEST_SUITE_P(Scales, SecondOutputPlayTest, ::testing::Values(2.0), [](const auto& param) {
    return "Scale" + std::to_string(int(param.param * 100));
});

using ChromiumWaylandPlayTest = WaylandPlayTest;

// As on X11: the window closing mid-game ends play as the game gone, not as a wait.
TEST_P(ChromiumWaylandPlayTest, ClosingTheBrowserEndsPlayWithGameNotFound)
{
    PlayRun run(Args({"--games", "50"}, kFast));
    ASSERT_TRUE(run.WaitForLine("status: Playing", 60s)) << run.Output();
    const int presses = browser.Get("/state")["presses"];
    const bool played = WaitFor([&] { return browser.Get("/state")["presses"] > presses; }, 20s);
    ASSERT_TRUE(played) << "no play\n" << run.Output();
    ASSERT_EQ(SwayOnWindow("kill"), 0); // the toplevel's close request; the app window's browser ends with it

    ASSERT_EQ(run.Wait(30s), 3) << run.Output(); // the game is gone
    EXPECT_TRUE(run.WaitForLine("status: Game Not Found (game not found)", 0ms)) << run.Output();
    EXPECT_TRUE(run.WaitForLine("ended: Game Not Found", 0ms)) << run.Output();
    EXPECT_EQ(browser.Get("/stats")["stray_clicks"], json::array());
}

// Ctrl+C at moments around a press: the run ends by the signal and the page is left with no
// button held, whichever moment the signal hits (a virtual pointer that goes away with its
// button down leaves it down in the compositor). Each try stops a new run once the page shows
// a button held: during the press, around its release, before the confirm point's press, on
// the second piece.
TEST_P(ChromiumWaylandPlayTest, SigintMidMoveLeavesNoButtonDown)
{
    for (const auto delay : {0ms, 4ms, 9ms, 16ms, 30ms}) {
        SCOPED_TRACE("SIGINT " + std::to_string(delay.count()) + " ms after a press");
        ASSERT_EQ(ButtonsSettled(), 0) << "a button is down before the run";
        // sway shows a frame 50-200 ms after the page reports it drawn: a run started sooner
        // reads the board from before the last run's press and presses a place now empty.
        ASSERT_TRUE(browser.WaitDrawn(5s));
        std::this_thread::sleep_for(400ms);
        PlayRun run(Args({"--games", "50"}, kFast));
        ASSERT_TRUE(run.Started());
        // A press is held 8-15 ms and the poll takes about one: most presses show; a missed
        // one only means waiting for the next.
        const bool held = WaitFor(
            [&] {
                const json state = browser.Get("/state");
                return state.is_object() && state["buttons"] != 0;
            },
            60s, 0ms);
        ASSERT_TRUE(held) << "the page saw no button held in a minute\n" << run.Output();
        std::this_thread::sleep_for(delay);
        ASSERT_TRUE(run.Signal(SIGINT));
        EXPECT_EQ(run.Wait(10s), 128 + SIGINT) << run.Output();
        EXPECT_EQ(ButtonsSettled(), 0) << "a button is left down\n" << run.Output();
    }
    EXPECT_EQ(browser.Get("/stats")["stray_clicks"], json::array());
}

INSTANTIATE_TEST_SUITE_P(Browsers, ChromiumWaylandPlayTest, ::testing::Values("chromium"),
                         [](const auto& param) { return param.param; });

} // namespace
