// The Win32 desktop against real windows (under Wine in CI): what it lists, captures and
// presses, and what it refuses.
#include "platform/win32/Win32Desktop.h"
#include "tests/platform/win32/Win32TestWindow.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

const Rect kClient{100, 120, 100 + 300, 120 + 200};

class Win32DesktopTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string error;
        desktop = Win32Desktop::Open(error);
        ASSERT_TRUE(desktop) << error;
    }

    std::unique_ptr<Win32Desktop> desktop;
};

TEST_F(Win32DesktopTest, ListsWindowsTopmostFirstWithTitleClassAndFrame)
{
    Win32TestWindow below("Unten", "QuorrelTestBelow", kClient);
    Win32TestWindow game("Glimmerhob – Prüfung – Google Chrome", "Chrome_WidgetWin_1", kClient);
    const std::vector<WindowInfo> windows = desktop->ListWindows();
    const auto at = [&](WindowId id) {
        return std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.id == id; });
    };
    ASSERT_NE(at(game.Id()), windows.end());
    ASSERT_NE(at(below.Id()), windows.end());
    EXPECT_LT(at(game.Id()), at(below.Id()));

    const WindowInfo& info = *at(game.Id());
    EXPECT_EQ(info.title, "Glimmerhob – Prüfung – Google Chrome");
    EXPECT_EQ(info.className, "Chrome_WidgetWin_1");
    EXPECT_TRUE(info.visible);
    EXPECT_FALSE(info.minimised);
    EXPECT_EQ(info.type, WindowType::Normal);
    // The frame surrounds the client area.
    const Point origin = game.ClientOrigin();
    EXPECT_TRUE(info.rect.Contains(origin));
    EXPECT_GE(info.rect.right, origin.x + kClient.Width());
    EXPECT_GE(info.rect.bottom, origin.y + kClient.Height());
    EXPECT_EQ(desktop->WindowAt({origin.x + 10, origin.y + 10}), game.Id());
    EXPECT_EQ(desktop->ForegroundWindow(), game.Id());
}

TEST_F(Win32DesktopTest, MinimisedStaysVisibleAndAClosedWindowIsGone)
{
    WindowId id = 0;
    {
        Win32TestWindow window("Glimmerhob", "QuorrelTestMinimised", kClient);
        id = window.Id();
        window.Post([](void* w) { ShowWindow(static_cast<HWND>(w), SW_MINIMIZE); });
        WindowInfo info;
        ASSERT_TRUE(desktop->GetWindowInfo(id, info));
        EXPECT_TRUE(info.minimised);
        EXPECT_TRUE(info.visible);
        EXPECT_TRUE(desktop->BringToForeground(id));
        ASSERT_TRUE(desktop->GetWindowInfo(id, info));
        EXPECT_FALSE(info.minimised);
    }
    WindowInfo info;
    EXPECT_FALSE(desktop->IsWindow(id));
    EXPECT_FALSE(desktop->GetWindowInfo(id, info));
    EXPECT_FALSE(desktop->BringToForeground(id));
}

TEST_F(Win32DesktopTest, CapturesExactPixelsAndBlackOffTheScreen)
{
    Win32TestWindow window("Glimmerhob", "QuorrelTestCapture", kClient);
    Sleep(200); // painted
    const Point origin = window.ClientOrigin();
    // Two captures of different sizes through the one kept buffer, the second bottom-up.
    for (const bool bottomUp : {false, true}) {
        const int width = bottomUp ? 120 : 300, height = bottomUp ? 50 : 200;
        std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), 0xDEADBEEF);
        auto* first = reinterpret_cast<std::uint8_t*>(pixels.data());
        std::ptrdiff_t stride = width * 4;
        if (bottomUp) {
            first += (height - 1) * stride;
            stride = -stride;
        }
        ASSERT_TRUE(desktop->Capture({origin.x, origin.y, origin.x + width, origin.y + height}, first, stride));
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t got =
                    *reinterpret_cast<const std::uint32_t*>(first + y * stride + x * 4) & 0xFFFFFF;
                wrong += got != Win32TestWindow::PixelAt(x, y);
            }
        EXPECT_EQ(wrong, 0) << (bottomUp ? "bottom-up" : "top-down");
    }

    const Point screen = desktop->ScreenSize();
    std::vector<std::uint32_t> corner(20 * 20, 0xDEADBEEF);
    ASSERT_TRUE(desktop->Capture({screen.x - 10, -10, screen.x + 10, 10}, reinterpret_cast<std::uint8_t*>(corner.data()),
                                 20 * 4));
    int lit = 0; // pixels off the screen (right of it, above it) that are not black
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            lit += (x >= 10 || y < 10) && (corner[std::size_t(y * 20 + x)] & 0xFFFFFF) != 0;
    EXPECT_EQ(lit, 0);
    EXPECT_FALSE(desktop->Capture({5, 5, 5, 9}, reinterpret_cast<std::uint8_t*>(corner.data()), 4));
}

TEST_F(Win32DesktopTest, MovesThePointerToExactPixelsCornersIncluded)
{
    const Point screen = desktop->ScreenSize();
    for (const Point p : {Point{0, 0}, Point{screen.x - 1, screen.y - 1}, Point{screen.x - 1, 0},
                          Point{0, screen.y - 1}, Point{333, 517}, Point{1, 1}, Point{screen.x / 2 + 1, 7}}) {
        desktop->MoveCursor(p);
        EXPECT_EQ(desktop->CursorPos(), p);
    }
}

TEST_F(Win32DesktopTest, PressesLandOnTheCheckedPointAndARefusalPressesNothing)
{
    Win32TestWindow window("Glimmerhob", "QuorrelTestPress", kClient);
    const Point origin = window.ClientOrigin();
    const Point target{origin.x + 40, origin.y + 30};
    desktop->MoveCursor(target);

    EXPECT_FALSE(desktop->PressIf(MouseButton::Left, [] { return false; }));
    // The pointer moved by someone else while the check ran: no press where it went.
    EXPECT_FALSE(desktop->PressIf(MouseButton::Left, [&] {
        SetCursorPos(target.x + 5, target.y);
        return true;
    }));
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));

    desktop->MoveCursor(target);
    ASSERT_TRUE(desktop->PressIf(MouseButton::Left, [] { return true; }));
    EXPECT_TRUE(desktop->IsButtonDown(MouseButton::Left));
    desktop->ReleaseAt(MouseButton::Left, target);
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
    EXPECT_EQ(window.Presses(1), (std::vector<Point>{{40, 30}}));
}

TEST_F(Win32DesktopTest, StopLetsGoOfWhatIsHeldAndEndsTheSleeps)
{
    desktop->ButtonDown(MouseButton::Left);
    desktop->KeyDown(VK_CONTROL);
    ASSERT_TRUE(desktop->IsButtonDown(MouseButton::Left));
    ASSERT_TRUE(desktop->IsKeyDown(VK_CONTROL));
    desktop->Stop();
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
    EXPECT_FALSE(desktop->IsKeyDown(VK_CONTROL));
    EXPECT_FALSE(desktop->Sleep(5000)); // at once
    desktop->Resume();
    EXPECT_TRUE(desktop->Sleep(1));
}

TEST_F(Win32DesktopTest, SwappedButtonsAreReported)
{
    const bool before = desktop->AreButtonsSwapped();
    SwapMouseButton(!before);
    EXPECT_EQ(desktop->AreButtonsSwapped(), !before);
    SwapMouseButton(before);
    EXPECT_EQ(desktop->AreButtonsSwapped(), before);
}

TEST_F(Win32DesktopTest, StopKeysFireAndASecondWatchFindsThemTaken)
{
    Win32TestWindow focus("Glimmerhob", "QuorrelTestKeys", kClient); // hot keys need a focused window under Wine
    std::atomic<int> stops = 0;
    auto watch = desktop->WatchStopKeys([&] { ++stops; });
    ASSERT_TRUE(watch);
    EXPECT_TRUE(watch->TakenKeys().empty());
    {
        auto second = desktop->WatchStopKeys([] {});
        ASSERT_TRUE(second);
        EXPECT_EQ(second->TakenKeys(), (std::vector<std::string>{"Pause", "Ctrl+Alt+Q"}));
    }
    desktop->KeyDown(VK_PAUSE);
    desktop->KeyUp(VK_PAUSE);
    for (int wait = 0; wait < 200 && stops == 0; ++wait)
        Sleep(10);
    EXPECT_EQ(stops, 1);
    watch.reset();
    // Given back: a new watch takes them.
    EXPECT_TRUE(desktop->WatchStopKeys([] {})->TakenKeys().empty());
}

} // namespace
