// The mouse primitives through XTest into a real window, with the buttons as set and swapped.
#include "framework/MouseInput.h"
#include "tests/support/TestWindow.h"
#include "tests/support/X11Fixture.h"

#include <X11/Xlib.h>

namespace {

using Events = std::vector<std::string>;

// Sets the pointer mapping for one test and always puts the user's mapping back.
class PointerMapping
{
  public:
    explicit PointerMapping(bool swapped) : m_pDisplay(XOpenDisplay(nullptr))
    {
        m_nCount = XGetPointerMapping(m_pDisplay, m_original, 256);
        unsigned char map[256];
        std::copy(m_original, m_original + m_nCount, map);
        for (int i = 0; i < m_nCount; ++i)
            map[i] = static_cast<unsigned char>(i + 1);
        if (swapped && m_nCount >= 3) std::swap(map[0], map[2]);
        Apply(map);
    }
    ~PointerMapping()
    {
        Apply(m_original);
        XCloseDisplay(m_pDisplay);
    }

  private:
    void Apply(unsigned char* map)
    {
        // The server refuses a new mapping while a button is down (MappingBusy): retry a while.
        WaitUntil([&] { return XSetPointerMapping(m_pDisplay, map, m_nCount) == MappingSuccess; });
        XSync(m_pDisplay, False);
    }
    Display* m_pDisplay;
    unsigned char m_original[256] = {};
    int m_nCount = 0;
};

class MouseX11 : public X11Fixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(MouseX11, PrimaryClicksReachTheWindowAsButtonOne)
{
    const bool swapped = GetParam();
    PointerMapping mapping(swapped);
    EXPECT_EQ(desktop->AreButtonsSwapped(), swapped);

    TestWindow window("Clicks", "QuorrelTest", {240, 180, 740, 640});
    ASSERT_TRUE(desktop->BringToForeground(window.Id()));
    ASSERT_TRUE(WaitUntil([&] { return desktop->WindowAt({300, 300}) == window.Id(); }));

    MoveCursorAbsolute(*desktop, 300, 300);
    ClickPrimary(*desktop);
    EXPECT_EQ(window.WaitEvents(2), (Events{"press 1", "release 1"}));

    // While the primary button is held, it reads as down, whichever physical button it is. (A
    // manager's click-to-focus grab may hold the pointer state back a moment.)
    desktop->ButtonDown(swapped ? MouseButton::Right : MouseButton::Left);
    EXPECT_TRUE(WaitUntil([&] { return IsPrimaryButtonDown(*desktop); }));
    EXPECT_FALSE(desktop->IsButtonDown(swapped ? MouseButton::Left : MouseButton::Right));
    desktop->ButtonUp(swapped ? MouseButton::Right : MouseButton::Left);
    EXPECT_TRUE(WaitUntil([&] { return !IsPrimaryButtonDown(*desktop); }));

    // Button 1 of ClickInWindowRect is the secondary button: logical 3 either way.
    ASSERT_TRUE(ClickInWindowRect(*desktop, window.Id(), 100, 100, 140, 120, 1, false, 0, 0));
    EXPECT_EQ(window.WaitEvents(6),
              (Events{"press 1", "release 1", "press 1", "release 1", "press 3", "release 3"}));
}

INSTANTIATE_TEST_SUITE_P(Buttons, MouseX11, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Swapped" : "AsSet"; });

TEST_F(X11Fixture, ClickInWindowRectClicksInsideAndRestoresTheCursor)
{
    TestWindow window("Target", "QuorrelTest", {240, 180, 740, 640});
    ASSERT_TRUE(desktop->BringToForeground(window.Id()));
    WindowInfo info;
    ASSERT_TRUE(WaitUntil([&] { return desktop->GetWindowInfo(window.Id(), info) && info.visible; }));
    ASSERT_TRUE(WaitUntil([&] {
        return desktop->WindowAt({info.rect.left + 60, info.rect.top + 60}) == window.Id();
    }));

    desktop->MoveCursor({5, 6});
    ASSERT_TRUE(ClickInWindowRect(*desktop, window.Id(), 50, 50, 90, 80, 0, true, 0, 0));
    EXPECT_EQ(desktop->CursorPos(), (Point{5, 6}));
    EXPECT_EQ(window.WaitEvents(2), (Events{"press 1", "release 1"}));

    window.Close();
    ASSERT_TRUE(WaitUntil([&] { return !desktop->IsWindow(window.Id()); }));
    EXPECT_FALSE(ClickInWindowRect(*desktop, window.Id(), 50, 50, 90, 80, 0, true, 0, 0));
}

} // namespace
