// XTest input on a real X server: moves, keys, and the buttons a stop leaves released.
#include "tests/support/TestWindow.h"
#include "tests/support/X11Fixture.h"

#include <algorithm>

namespace {

using Events = std::vector<std::string>;

TEST_F(X11Fixture, CursorMovesLandExactly)
{
    const Point screen = desktop->ScreenSize();
    for (Point p : {Point{0, 0}, Point{1, 1}, Point{screen.x - 1, screen.y - 1}, Point{640, 512},
                    Point{117, 429}, Point{screen.x - 1, 0}}) {
        desktop->MoveCursor(p);
        EXPECT_EQ(desktop->CursorPos(), p) << p.x << "," << p.y;
    }
}

// Brings `window` to the front with the cursor over it, so pointer and keys go there.
void Focus(X11Desktop& desktop, TestWindow& window)
{
    ASSERT_TRUE(desktop.BringToForeground(window.Id()));
    ASSERT_TRUE(WaitUntil([&] { return desktop.ForegroundWindow() == window.Id(); }));
    const Point origin = window.ClientOrigin();
    desktop.MoveCursor({origin.x + 20, origin.y + 20});
    ASSERT_TRUE(WaitUntil([&] { return desktop.WindowAt(desktop.CursorPos()) == window.Id(); }));
}

TEST_F(X11Fixture, CtrlZeroArrivesAsFourKeyEvents)
{
    TestWindow window("Keys", "QuorrelTest", {200, 200, 500, 400});
    Focus(*desktop, window);
    desktop->KeyDown(vk::kControl);
    desktop->KeyDown(vk::kZero);
    EXPECT_TRUE(desktop->IsKeyDown(vk::kControl));
    EXPECT_TRUE(desktop->IsKeyDown(vk::kZero));
    desktop->KeyUp(vk::kZero);
    desktop->KeyUp(vk::kControl);
    EXPECT_FALSE(desktop->IsKeyDown(vk::kControl));
    EXPECT_EQ(window.WaitEvents(4),
              (Events{"key press Control_L", "key press 0", "key release 0", "key release Control_L"}));
}

TEST_F(X11Fixture, StopReleasesWhatTheProgramHolds)
{
    TestWindow window("Held", "QuorrelTest", {200, 200, 500, 400});
    Focus(*desktop, window);
    desktop->ButtonDown(MouseButton::Left);
    desktop->KeyDown(vk::kControl);
    EXPECT_TRUE(WaitUntil([&] { return desktop->IsButtonDown(MouseButton::Left); }));
    desktop->Stop();
    EXPECT_TRUE(WaitUntil([&] { return !desktop->IsButtonDown(MouseButton::Left); }));
    EXPECT_FALSE(desktop->IsKeyDown(vk::kControl));
    EXPECT_FALSE(desktop->Sleep(60'000));
    // A manager may hold a click a moment (click to focus), so only each device's order is fixed.
    Events events = window.WaitEvents(4);
    std::stable_partition(events.begin(), events.end(),
                          [](const std::string& e) { return e.starts_with("key"); });
    EXPECT_EQ(events, (Events{"key press Control_L", "key release Control_L", "press 1", "release 1"}));
    desktop->Resume();
    EXPECT_TRUE(desktop->Sleep(1));

    // Destroying the desktop is a stop path too.
    desktop->ButtonDown(MouseButton::Left);
    desktop.reset();
    EXPECT_EQ(window.WaitEvents(6).back(), "release 1");
}

} // namespace
