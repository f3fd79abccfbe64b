// Quorrel playing the practice game through the Wayland desktop (QUORREL_DESKTOP=wayland) in
// Chromium and Firefox as clients of the private headless sway session: whole games counted as
// the game counts them with no stray click, play ended with "Game Not Found" when the browser
// closes, and no button left down by Ctrl+C mid-move. A Wayland client can read neither the
// pointer nor the button state, so the page reports the buttons it sees held (/state buttons).
#include "tests/e2e/PlayRun.h"
#include "tests/e2e/PracticeBrowser.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <thread>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Runs `argv` to its end with `env` added; its exit code, -1 when it cannot run.
int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {})
{
    const pid_t pid = SpawnProcess(argv, env);
    if (!pid) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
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

class WaylandPlayTest : public ::testing::TestWithParam<std::string>
{
  protected:
    void SetUp() override
    {
        m_display = Env("QUORREL_SWAY_WAYLAND_DISPLAY");
        if (m_display.empty())
            GTEST_SKIP() << "no sway session: QUORREL_SWAY_WAYLAND_DISPLAY is unset (scripts/lib/sway.sh "
                            "quorrel_start_sway starts one)";
        m_swaySock = Env("QUORREL_SWAY_SOCK");
        const std::string program = GetParam() == "chromium" ? "chromium" : "firefox-esr";
        if (!HaveProgram(program)) GTEST_SKIP() << program << " is not installed";
        // quorrel-cli inherits this: the Wayland desktop on the session, and no X display it
        // could take instead.
        setenv("WAYLAND_DISPLAY", m_display.c_str(), 1);
        setenv("QUORREL_DESKTOP", "wayland", 1);
        unsetenv("DISPLAY");
        ASSERT_EQ(browser.Start(GetParam(), {"--seed", "3", "--triples-per-game", "2"}, "1",
                                {"QUORREL_PRACTICE_WAYLAND=1", "WAYLAND_DISPLAY=" + m_display,
                                 "SWAYSOCK=" + m_swaySock}),
                  "");
    }

    void TearDown() override
    {
        if (HasFailure() && !m_display.empty()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->name());
            for (char& c : name)
                if (c == '/') c = '-';
            RunProgram({"grim", PracticeBrowser::ArtifactDir() + "/wayland-" + name + ".png"},
                       {"WAYLAND_DISPLAY=" + m_display});
        }
    }

    // A sway command on the browser's window, such as "kill".
    int SwayOnWindow(const std::string& command)
    {
        return RunProgram({"swaymsg", "[con_id=" + std::to_string(browser.Window()) + "] " + command},
                          {"SWAYSOCK=" + m_swaySock});
    }

    // The buttons the page sees held, once every report it sent has arrived: 0 within `timeout`,
    // or the last value read.
    int ButtonsSettled(std::chrono::milliseconds timeout = 2s)
    {
        int buttons = -1;
        WaitFor(
            [&] {
                const json state = browser.Get("/state");
                buttons = state.is_object() ? state["buttons"].get<int>() : -1;
                return buttons == 0;
            },
            timeout);
        return buttons;
    }

    // The shortest period Quorrel allows: whole games in a few seconds.
    const std::vector<std::string> kFast = {"--period", "400"};
    std::string m_display;
    std::string m_swaySock;
    PracticeBrowser browser;
};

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
