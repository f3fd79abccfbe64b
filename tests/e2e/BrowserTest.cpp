// The practice game in real browsers under the test X server: the page shows the renderer's
// pixels exactly, real clicks reach the game at their page points, and the zoom keys work.
#include "platform/x11/X11Desktop.h"
#include "sim/game/HitBoxes.h"
#include "sim/render/Render.h"
#include "tests/e2e/PageOnScreen.h"
#include "tests/e2e/PracticeBrowser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const sim::PageLayout kLayout; // glimmerhob-serve's page

// The top-right corner where Chromium shows its zoom bubble for a few seconds after a zoom key.
const Rect kZoomBubble{kLayout.width - 300, 0, kLayout.width, 90};

class BrowserTest : public ::testing::TestWithParam<std::string>
{
  protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display";
        const std::string program = GetParam() == "chromium" ? "chromium" : "firefox-esr";
        if (!HaveProgram(program) || !HaveProgram("xdotool"))
            GTEST_SKIP() << program << " or xdotool is not installed";
        std::string error;
        desktop = X11Desktop::Open(nullptr, error);
        ASSERT_TRUE(desktop) << error;
        const std::string failure = browser.Start(GetParam(), {"--seed", "5"});
        ASSERT_EQ(failure, "");
        WindowInfo info;
        ASSERT_TRUE(desktop->GetWindowInfo(browser.Window(), info));
        window = info.rect;
    }

    // What the screen shows once the page has drawn the game's current frame: waits until the
    // page shows it exactly (outside `ignore`) or `timeout` passes, and returns the last look.
    PageMatch ShownPage(const Rect& ignore = {}, std::chrono::milliseconds timeout = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        PageMatch match;
        do {
            const auto state = browser.WaitDrawn(5s);
            if (!state) {
                ADD_FAILURE() << "the page never drew the current frame";
                return match;
            }
            sim::Scene scene;
            std::string error;
            if (!sim::SceneFromJson((*state)["scene"], scene, error)) {
                ADD_FAILURE() << error;
                return match;
            }
            lastShot = CaptureScreen(*desktop);
            lastPage = sim::RenderWindow(scene, kLayout);
            match = FindPage(lastShot, lastPage, kLayout, window, ignore);
            if (match.found && match.differing == 0) return match;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return match;
    }

    void SaveShot(const std::string& name)
    {
        const std::string base = PracticeBrowser::ArtifactDir() + "/" + GetParam() + "-" + name;
        lastShot.ToBitmap().SavePng(base + "-screen.png");
        lastPage.SavePng(base + "-expected.png");
    }

    // An xdotool click at a page point.
    void ClickPage(Point origin, Point page)
    {
        ASSERT_EQ(RunXdotool({"mousemove", "--sync", std::to_string(origin.x + page.x),
                              std::to_string(origin.y + page.y), "click", "1"}),
                  0);
    }

    template <typename Test> bool WaitFor(Test test, std::chrono::milliseconds timeout = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            if (test()) return true;
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    std::unique_ptr<X11Desktop> desktop;
    PracticeBrowser browser;
    Rect window;
    ScreenShot lastShot;
    CExtBitmap lastPage;
};

TEST_P(BrowserTest, ShowsEveryPixelAndTakesClicksAtTheirPagePoints)
{
    const PageMatch shown = ShownPage();
    ASSERT_TRUE(shown.found) << "the page is not on the screen at scale 1";
    EXPECT_EQ(shown.differing, 0);
    if (HasFailure()) SaveShot("first-frame");

    // A click on the page left of the game: a stray click, at exactly that page point.
    ClickPage(shown.origin, {100, 600});
    EXPECT_TRUE(WaitFor([&] { return browser.Get("/stats")["stray_clicks"] == json::parse("[[100, 600]]"); }))
        << browser.Get("/stats").dump();

    // A click on the first piece: the game takes it, and the page shows the new frame exactly.
    const json before = browser.Get("/state");
    const sim::GamePoint piece = sim::PieceClickPoint(0);
    ClickPage(shown.origin, {piece.x + kLayout.originX, piece.y + kLayout.originY});
    ASSERT_TRUE(WaitFor([&] { return !browser.Get("/state")["scene"]["held"][0].is_null(); }));
    EXPECT_EQ(browser.Get("/state")["scene"]["held"][0], before["scene"]["grid"][0]);
    const PageMatch after = ShownPage();
    EXPECT_TRUE(after.found && after.differing == 0) << after.differing << " pixels differ";
    EXPECT_EQ(after.origin, shown.origin);
    if (HasFailure()) SaveShot("after-click");
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserTest, ::testing::Values("chromium", "firefox"),
                         [](const auto& param) { return param.param; });

using ChromiumZoomTest = BrowserTest;

TEST_P(ChromiumZoomTest, CtrlPlusZoomsAndCtrlZeroRestoresEveryPixel)
{
    const PageMatch shown = ShownPage();
    ASSERT_TRUE(shown.found && shown.differing == 0);

    const std::string id = std::to_string(browser.Window());
    ASSERT_EQ(RunXdotool({"windowactivate", "--sync", id}), 0);
    ASSERT_EQ(RunXdotool({"key", "--clearmodifiers", "ctrl+plus", "ctrl+plus"}), 0);
    // 125 %: the page at scale 1 is nowhere on the screen.
    EXPECT_TRUE(WaitFor([&] { return !FindPage(CaptureScreen(*desktop), lastPage, kLayout, window).found; }));

    ASSERT_EQ(RunXdotool({"key", "--clearmodifiers", "ctrl+0"}), 0);
    const PageMatch restored = ShownPage(kZoomBubble);
    EXPECT_TRUE(restored.found && restored.differing == 0) << restored.differing << " pixels differ";
    EXPECT_EQ(restored.origin, shown.origin);
    if (HasFailure()) SaveShot("zoom-reset");
}

INSTANTIATE_TEST_SUITE_P(Browsers, ChromiumZoomTest, ::testing::Values("chromium"),
                         [](const auto& param) { return param.param; });

} // namespace
