// GameScreen on a real X server, with openbox or with no window manager: a test window paints
// the rendered page of the game, and the locator finds it, follows a move, reads the probes on a
// real capture, presses a button and resets the zoom with real key events.
#include "screen/GameScreen.h"

#include "framework/MouseInput.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"
#include "tests/support/TestWindow.h"
#include "tests/support/X11Fixture.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr int kPageWidth = 1024, kPageHeight = 768;
constexpr Point kAnchorInPage{200 + GameScreen::kAnchorGameX, 40 + GameScreen::kAnchorGameY};

// The page as the window's pixels (the window speaks 0x00RRGGBB, the page 0x00BBGGRR).
PixelPattern PagePattern(const sim::Scene& scene)
{
    auto page = std::make_shared<CExtBitmap>(sim::RenderWindow(scene, {kPageWidth, kPageHeight, 200, 40}));
    return [page](int x, int y) {
        const COLORREF c = page->GetPixel(x, y);
        return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    };
}

class GameScreenX11 : public X11Fixture
{
  protected:
    // Waits until the manager has placed the window: its outer rectangle holds the client area.
    // The anchor in window coordinates follows from the client's place in it.
    Point SettledAnchor(TestWindow& window, WindowInfo& info)
    {
        Point origin;
        const bool settled = WaitUntil([&] {
            origin = window.ClientOrigin();
            return desktop->GetWindowInfo(window.Id(), info) && info.visible && info.rect.left <= origin.x &&
                   info.rect.top <= origin.y && info.rect.right >= origin.x + kPageWidth &&
                   info.rect.bottom >= origin.y + kPageHeight;
        });
        EXPECT_TRUE(settled);
        return {origin.x - info.rect.left + kAnchorInPage.x, origin.y - info.rect.top + kAnchorInPage.y};
    }

    bool Locate(GameScreen& screen)
    {
        for (int phase = 1; phase <= 6; ++phase)
            if (screen.LocateGameArea()) return true;
        return false;
    }
};

TEST_F(GameScreenX11, FindsTheGameAndFollowsItWhenMoved)
{
    TestWindow window("Glimmerhob - Zentava", "GlimmerhobPage", {60, 80, 60 + kPageWidth, 80 + kPageHeight},
                      PagePattern(sim::RandomScene(5)));
    window.Raise();
    WindowInfo info;
    const Point anchor = SettledAnchor(window, info);
    GameScreen screen(*desktop);
    ASSERT_TRUE(Locate(screen));
    EXPECT_EQ(screen.GetWindow(), window.Id());
    EXPECT_EQ(screen.GetAnchor(), anchor);
    EXPECT_EQ(screen.LocatedWindowRect(), info.rect);
    ASSERT_TRUE(screen.LocateGameArea());
    EXPECT_EQ(screen.LockedWindow(), window.Id());

    // Moved (by the manager when one runs): tracked in place, the anchor unchanged.
    window.Move({180, 140});
    ASSERT_TRUE(WaitUntil([&] { return desktop->GetWindowInfo(window.Id(), info) && info.rect.left > 100; }));
    EXPECT_EQ(SettledAnchor(window, info), anchor);
    EXPECT_TRUE(screen.LocateGameArea());
    EXPECT_EQ(screen.SearchPhase(), 7);
    EXPECT_EQ(screen.GetAnchor(), anchor);
    EXPECT_EQ(screen.LocatedWindowRect(), info.rect);
}

TEST_F(GameScreenX11, ReadsTheFinalScreenAndPressesPlayAgain)
{
    sim::Scene final;
    final.screen = {.kind = sim::ScreenKind::Final, .number = 4321};
    TestWindow window("Glimmerhob - Zentava", "GlimmerhobPage", {60, 80, 60 + kPageWidth, 80 + kPageHeight},
                      PagePattern(final));
    window.Raise();
    WindowInfo info;
    SettledAnchor(window, info);
    GameScreen screen(*desktop);
    screen.SetPressButton([&](WindowId id, int left, int top, int right, int bottom) {
        ClickInWindowRect(*desktop, id, left, top, right + 1, bottom + 1, 0, true, 0, 0);
    });
    ASSERT_TRUE(Locate(screen));
    EXPECT_EQ(screen.ReadResultNumber(), 4321);
    EXPECT_EQ(screen.FindOkButton(true), '.');
    EXPECT_EQ(screen.FindPlayAgainButton(false), 'X');
    EXPECT_TRUE(window.WaitEvents(1, std::chrono::milliseconds(200)).empty());
    EXPECT_EQ(screen.FindPlayAgainButton(true), 'X');
    EXPECT_EQ(window.WaitEvents(2), (std::vector<std::string>{"press 1", "release 1"}));
}

TEST_F(GameScreenX11, DocksAreNeverTheGameWindowAndBrowsersGetCtrlZero)
{
    TestWindow game("Glimmerhob - Chromium", "Chromium", {60, 80, 60 + kPageWidth, 80 + kPageHeight},
                    PagePattern(sim::RandomScene(6)));
    // A large dock of a browser's class above it.
    TestWindow dock("Panel", "Chromium", {0, 0, 1280, 500}, TestPattern);
    dock.Unmap();
    dock.SetWindowType("_NET_WM_WINDOW_TYPE_DOCK");
    dock.Map();
    ASSERT_TRUE(WaitUntil([&] {
        WindowInfo info;
        return desktop->GetWindowInfo(dock.Id(), info) && info.type == WindowType::Dock;
    }));
    WindowInfo info;
    SettledAnchor(game, info);
    ASSERT_TRUE(desktop->BringToForeground(game.Id()));
    ASSERT_TRUE(WaitUntil([&] { return desktop->ForegroundWindow() == game.Id(); }));

    GameScreen screen(*desktop);
    ASSERT_TRUE(screen.FindGameWindow());
    EXPECT_EQ(screen.GetWindow(), game.Id());
    screen.LocateGameArea();
    EXPECT_TRUE(screen.IsZoomResetPending());
    desktop->Sleep(GameScreen::kZoomResetDelay + 100);
    screen.LocateGameArea();
    EXPECT_FALSE(screen.IsZoomResetPending());
    const std::vector<std::string> keys = game.WaitEvents(4);
    EXPECT_EQ(keys, (std::vector<std::string>{"key press Control_L", "key press 0", "key release 0",
                                              "key release Control_L"}));
}

} // namespace
