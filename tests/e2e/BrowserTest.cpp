// The practice game in real browsers under the test X server: the page shows the renderer's
// pixels exactly, real clicks reach the game at their page points, and the zoom keys work.
#include "sim/game/HitBoxes.h"
#include "tests/e2e/BrowserFixture.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const sim::PageLayout& kLayout = kPracticeLayout;

using BrowserTest = BrowserFixture;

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

    Keys({"ctrl+plus", "ctrl+plus"});
    // 125 %: the page at scale 1 is nowhere on the screen.
    EXPECT_TRUE(WaitFor([&] { return !FindPage(CaptureScreen(*desktop), lastPage, kLayout, window).found; }));

    Keys({"ctrl+0"});
    const PageMatch restored = ShownPage(kZoomBubble);
    EXPECT_TRUE(restored.found && restored.differing == 0) << restored.differing << " pixels differ";
    EXPECT_EQ(restored.origin, shown.origin);
    if (HasFailure()) SaveShot("zoom-reset");
}

INSTANTIATE_TEST_SUITE_P(Browsers, ChromiumZoomTest, ::testing::Values("chromium"),
                         [](const auto& param) { return param.param; });

} // namespace
