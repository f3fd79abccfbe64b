// Quorrel playing the practice game at display scales above 1, each in a private X session big
// enough for the enlarged window: the scale set by the browser's own flag or pref, or by the
// desktop's Xft.dpi, the game enlarged smoothed by the browser or drawn sharp by the page. Whole
// games counted as the game counts them with no stray click; a factor Quorrel cannot read ends
// play with that reason and no click at all.
#include "platform/x11/X11Desktop.h"
#include "sim/render/Render.h"
#include "sim/render/Scene.h"
#include "tests/e2e/PageOnScreen.h"
#include "tests/e2e/PlayRun.h"
#include "tests/e2e/PracticeBrowser.h"
#include "tests/e2e/ScaledDesktop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct ScaledCase
{
    std::string name;    // test name and screenshot name
    std::string browser; // "chromium" or "firefox"
    std::string scale;   // as practice.sh takes it: a factor, or "desktop" to follow Xft.dpi
    int dpi = 0;         // Xft.dpi of the session; 0 leaves it unset
    bool sharp = false;  // the page draws at device resolution (glimmerhob-serve --sharp)

    double Factor() const { return scale == "desktop" ? dpi / 96.0 : std::stod(scale); }
};

void PrintTo(const ScaledCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScaledPlay
{
  protected:
    // The session, the game (short games, as PlayTest plays them) and the browser at the case's
    // scale; a screenshot of the page for the record. Skips when a program is missing.
    void StartGame(const ScaledCase& c)
    {
        const std::string program = c.browser == "chromium" ? "chromium" : "firefox-esr";
        for (const std::string& needed :
             {program, std::string("Xvfb"), std::string("openbox"), std::string("xdotool")})
            if (!HaveProgram(needed)) GTEST_SKIP() << needed << " is not installed";
        session = std::make_unique<ScaledDesktop>(c.dpi);
        ASSERT_EQ(session->Error(), "");
        std::string error;
        desktop = X11Desktop::Open(session->Display().c_str(), error);
        ASSERT_TRUE(desktop) << error;
        std::vector<std::string> serverArgs = {"--seed", "3", "--triples-per-game", "2"};
        if (c.sharp) serverArgs.push_back("--sharp");
        ASSERT_EQ(browser.Start(c.browser, serverArgs, c.scale), "");
        CaptureScreen(*desktop).ToBitmap().SavePng(PracticeBrowser::ArtifactDir() + "/scaled-" + c.name +
                                                   ".png");
        // The browser really runs at the factor: its window is that many times its CSS width
        // (1024, or 1040 for Firefox) in device pixels, give or take the rounding of a fraction.
        const double cssWidth = c.browser == "chromium" ? 1024 : 1040;
        ASSERT_NEAR(session->ClientRect(browser.Window()).Width(), cssWidth * c.Factor(), 1.0)
            << "the browser is not at " << c.Factor() << "x";
    }

    // Declared in this order so the browser ends first and the X server last.
    std::unique_ptr<ScaledDesktop> session;
    std::unique_ptr<X11Desktop> desktop;
    PracticeBrowser browser;
    const std::vector<std::string> kFast = {"--period", "400"};
};

class ScaledPlayTest : public ScaledPlay, public ::testing::TestWithParam<ScaledCase>
{
  protected:
    void SetUp() override { StartGame(GetParam()); }
};

TEST_P(ScaledPlayTest, ThreeGamesCountedAsTheGameCountsThem)
{
    PlayRun run({"--games", "3", kFast[0], kFast[1]});
    ASSERT_TRUE(run.Started());
    ASSERT_EQ(run.Wait(180s), 0) << run.Output();
    ExpectTheGamesCounts(run, browser.Get("/stats"), 3);
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledPlayTest,
                         ::testing::Values(ScaledCase{"chromium_1_25", "chromium", "1.25"},
                                           ScaledCase{"firefox_1_5", "firefox", "1.5"},
                                           ScaledCase{"chromium_xft_dpi_192", "chromium", "desktop", 192},
                                           ScaledCase{"chromium_1_5_sharp", "chromium", "1.5", 0, true}),
                         [](const auto& param) { return param.param.name; });

class UnreadableScaleTest : public ScaledPlay, public ::testing::Test
{
};

// 110 % is no scale a desktop uses: Quorrel does not guess, it gives up naming the scale, and
// the game never sees a press.
TEST_F(UnreadableScaleTest, GivesUpNamingTheScaleWithoutAClick)
{
    StartGame({"chromium_1_1", "chromium", "1.1"});
    if (IsSkipped() || HasFatalFailure()) return;
    PlayRun run({"--games", "1", "--give-up", "8", kFast[0], kFast[1]});
    ASSERT_TRUE(run.Started());
    const auto code = run.Wait(60s);
    ASSERT_TRUE(code) << "no exit within a minute\n" << run.Output();
    EXPECT_NE(*code, 0) << run.Output();
    EXPECT_NE(run.Output().find("scale"), std::string::npos) << run.Output();
    const json state = browser.Get("/state");
    EXPECT_EQ(state["presses"], 0) << state.dump();
    EXPECT_EQ(browser.Get("/stats")["stray_clicks"], json::array());
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
}

class SecondMonitorTest : public ScaledPlay, public ::testing::Test
{
};

// Two monitors side by side on the large screen (RandR 1.5 monitors, as a user's second monitor
// shows up) and the game on the right one: found and played there as on the first.
TEST_F(SecondMonitorTest, TheGameOnTheRightMonitorIsPlayed)
{
    StartGame({"chromium_second_monitor", "chromium", "1"});
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string half = std::to_string(ScaledDesktop::kWidth / 2);
    const std::string height = std::to_string(ScaledDesktop::kHeight);
    ASSERT_EQ(RunProgram({"xrandr", "--setmonitor", "LEFT", half + "/338x" + height + "/211+0+0", "none"}), 0);
    ASSERT_EQ(RunProgram({"xrandr", "--setmonitor", "RIGHT", half + "/338x" + height + "/211+" + half + "+0", "none"}),
              0);
    ASSERT_EQ(RunXdotool({"windowmove", "--sync", std::to_string(browser.Window()), half, "100"}), 0);
    ASSERT_GE(session->ClientRect(browser.Window()).left, ScaledDesktop::kWidth / 2);
    PlayRun run({"--games", "2", kFast[0], kFast[1]});
    ASSERT_TRUE(run.Started());
    ASSERT_EQ(run.Wait(120s), 0) << run.Output();
    ExpectTheGamesCounts(run, browser.Get("/stats"), 2);
}

// A scale practice.sh cannot pass on as it is meant (a comma for a decimal point, zero, a word)
// is refused before a browser starts, rather than left to each browser to read its own way.
TEST(PracticeScale, AScaleThatIsNoFactorIsRefused)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    if (!HaveProgram("chromium")) GTEST_SKIP() << "chromium is not installed";
    for (const std::string scale : {"1,5", "0", "0.0", "large"}) {
        PracticeBrowser browser;
        EXPECT_NE(browser.Start("chromium", {}, scale), "") << scale;
    }
}

class SharpPageTest : public UnreadableScaleTest
{
  protected:
    // Device pixels of the game area, the page drawn at `factor`, that show none of the page
    // pixels they cover: a nearest-neighbour enlargement has none (Chromium rounds the source
    // column down on some parts of the canvas and to the nearest on others, so either is
    // taken); a page the browser enlarges smoothed has thousands. -1 when the game moved on.
    int BlendedPixels(double factor)
    {
        const auto state = browser.WaitDrawn(5s);
        if (!state) return -1;
        sim::Scene scene;
        std::string error;
        if (!sim::SceneFromJson((*state)["scene"], scene, error)) return -1;
        const CExtBitmap page = sim::RenderWindow(scene, sim::PageLayout{});
        const Rect client = session->ClientRect(browser.Window()); // Chromium's app window: the page
        const ScreenShot shot = CaptureScreen(*desktop);
        if (browser.Get("/state")["version"] != (*state)["version"]) return -1;
        int blended = 0;
        for (int dy = int(90 * factor); dy < int(510 * factor); ++dy)
            for (int dx = int(220 * factor); dx < int(734 * factor); ++dx) {
                const int x0 = int(std::floor(dx / factor)), x1 = int(std::floor((dx + 0.5) / factor));
                const int y0 = int(std::floor(dy / factor)), y1 = int(std::floor((dy + 0.5) / factor));
                const COLORREF seen = shot.At(client.left + dx, client.top + dy);
                blended += seen != page.GetPixel(x0, y0) && seen != page.GetPixel(x1, y0) &&
                           seen != page.GetPixel(x0, y1) && seen != page.GetPixel(x1, y1);
            }
        return blended;
    }
};

// glimmerhob-serve --sharp at 1.5: every game pixel a crisp block.
TEST_F(SharpPageTest, EveryGamePixelIsACrispBlock)
{
    StartGame({"chromium_1_5_sharp_page", "chromium", "1.5", 0, true});
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(BlendedPixels(1.5), 0);
}

// A new device pixel ratio after the page has loaded (here Chromium's zoom: 125 % at scale 1)
// makes the page draw again at the new size instead of leaving the browser to stretch it.
TEST_F(SharpPageTest, ARatioChangeRedrawsThePageSharp)
{
    StartGame({"chromium_1_sharp_zoomed", "chromium", "1", 0, true});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(RunXdotool({"windowactivate", "--sync", std::to_string(browser.Window())}), 0);
    ASSERT_EQ(RunXdotool({"key", "ctrl+plus", "ctrl+plus"}), 0); // 110 %, then 125 %
    int blended = -1;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while ((blended = BlendedPixels(1.25)) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(blended, 0);
}

} // namespace
