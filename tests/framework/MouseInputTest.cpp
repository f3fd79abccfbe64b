/*
 * Checks the mouse helpers against a scripted desktop: coordinate normalisation, the click
 * generator's fixed draw sequence, where and how ClickInWindowRect presses, and how the
 * swapped-button setting maps logical buttons. The fixture restarts the click sequence and puts
 * window 9 at {100, 200, 900, 800}, so each expected cursor position is a draw, taken modulo the
 * rectangle's size, plus that corner. Every test reads and clears the desktop's log with TakeLog,
 * which gives the moves, sleeps and button events in order.
 */
#include "framework/MouseInput.h"

#include "tests/support/ScriptedDesktop.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(MouseInput, NormalisedAbsoluteCoordinates)
{
    struct Case
    {
        // The expected values fit pixel × 65535 / (extent − 1), rounded down. For example, 960 ×
        // 65535 / 1919 = 32784.6 gives 32784, and the last pixel of any extent gives 65535.
        int pixel, extent, expected;
    } const cases[] = {
        {1919, 1920, 65535}, {1079, 1080, 65535}, {960, 1920, 32784},  {540, 1080, 32797},
        {0, 1920, 0},        {1, 1920, 34},       {1279, 1280, 65535}, {0, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalisedAbsolute(c.pixel, c.extent), c.expected) << c.pixel;
}

TEST(MouseInput, TheGeneratorIsTheRuntimesUnseededSequence)
{
    CrtRandom random;
    for (int expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464})
        EXPECT_EQ(random.Next(), expected);
}

class MouseInputTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // This puts the shared click sequence back at its first draw, so each test's positions and
        // holds start from 41.
        RestartClickRandom();
        desktop.SetWindows({ScriptedDesktop::Window(9, "Game", "Chromium", {100, 200, 900, 800})});
        desktop.MoveCursor({3, 4});
        // This clears the setup's own move from the log, so the tests see only what the click
        // sends.
        desktop.TakeLog();
    }
    ScriptedDesktop desktop;
};

TEST_F(MouseInputTest, ClickInWindowRectSequence)
{
    // From a fresh sequence: x = 41 % 100, y = 18467 % 50, hold 8 + 6334 % 8.
    ASSERT_TRUE(ClickInWindowRect(desktop, 9, 0, 0, 100, 50, 0, false, false, 0, 25));
    // 41 + 100 = 141 and 18467 % 50 = 17, with 17 + 200 = 217. The hold is 8 + 6 = 14 ms, and the
    // 25 ms sleep comes before the button goes down.
    EXPECT_EQ(desktop.TakeLog(), "move 141,217\nsleep 25\ndown left\nsleep 14\nup left\n");
    // The next draws go on: 26500 % 1, 19169 % 1, then 15724 % 8 for the first hold and,
    // after 10 ms, 11478 % 8 for the second.
    ASSERT_TRUE(ClickInWindowRect(desktop, 9, 10, 20, 11, 21, 0, true, true, 40, 0));
    // A one-pixel rectangle puts the point at its corner, 10 + 100 and 20 + 200. The holds are 8 +
    // 4 and 8 + 6. The 40 ms wait comes before the move back.
    EXPECT_EQ(desktop.TakeLog(), "move 110,220\nsleep 0\ndown left\nsleep 12\nup left\nsleep 10\n"
                                 "down left\nsleep 14\nup left\nsleep 40\nmove 141,217\n");
    EXPECT_EQ(desktop.CursorPos(), (Point{141, 217})); // back where the first click left it
}

TEST_F(MouseInputTest, ButtonsFollowTheSwappedMouse)
{
    struct Case
    {
        bool swapped;
        int button;
        const char* pressed;
    } const cases[] = {
        {false, 0, "left"}, {false, 1, "right"}, {false, 2, "middle"},
        {true, 0, "right"}, {true, 1, "left"},   {true, 2, "middle"},
    };
    for (const auto& c : cases) {
        desktop.SetButtonsSwapped(c.swapped);
        // Index 0 is the primary button and 1 the secondary; only these two change places when
        // swapped.
        ASSERT_TRUE(ClickInWindowRect(desktop, 9, 10, 20, 11, 21, c.button, false, 0, 0));
        const std::string log = desktop.TakeLog();
        EXPECT_NE(log.find(std::string("down ") + c.pressed + "\n"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("up ") + c.pressed + "\n"), std::string::npos) << log;
    }
    for (bool swapped : {false, true}) {
        desktop.SetButtonsSwapped(swapped);
        ClickPrimary(desktop);
        EXPECT_EQ(desktop.TakeLog(), swapped ? "down right\nup right\n" : "down left\nup left\n");
    }
}

TEST_F(MouseInputTest, PrimaryButtonDownReadsThePrimaryButton)
{
    struct Case
    {
        bool swapped;
        MouseButton held;
        bool primaryDown;
    } const cases[] = {
        {false, MouseButton::Left, true},   {false, MouseButton::Right, false},
        {true, MouseButton::Right, true},   {true, MouseButton::Left, false},
        {true, MouseButton::Middle, false},
    };
    for (const auto& c : cases) {
        desktop.SetButtonsSwapped(c.swapped);
        desktop.SetUserButton(c.held, true);
        EXPECT_EQ(IsPrimaryButtonDown(desktop), c.primaryDown);
        desktop.SetUserButton(c.held, false);
    }
}

// Each call below returns false and sends nothing. The rectangles are of zero width, of zero
// height and inverted.
TEST_F(MouseInputTest, NothingIsSentForAGoneWindowOrAnEmptyRectangle)
{
    EXPECT_FALSE(ClickInWindowRect(desktop, 77, 0, 0, 100, 50, 0, true, 0, 0));
    // These are rejected before anything is drawn, so only the gone-window call used up draws,
    // namely 41 and 18467.
    for (Rect empty : {Rect{10, 10, 10, 20}, Rect{10, 10, 20, 10}, Rect{10, 10, 5, 20}})
        EXPECT_FALSE(
            ClickInWindowRect(desktop, 9, empty.left, empty.top, empty.right, empty.bottom, 0, true, 0, 0));
    EXPECT_EQ(desktop.TakeLog(), "");
    // The point was drawn before the window test: the next click goes on from the third value.
    ASSERT_TRUE(ClickInWindowRect(desktop, 9, 0, 0, 100, 50, 0, false, 0, 0));
    EXPECT_EQ(desktop.TakeLog().substr(0, 12), "move 134,200"); // 6334 % 100, 26500 % 50
}

TEST_F(MouseInputTest, RectanglesSpanningTheIntRangeDoNotOverflow)
{
    // Its width, 2^32 − 1, does not fit an int, yet 41 % width stays 41 and lands at INT_MIN +
    // 141.
    ASSERT_TRUE(ClickInWindowRect(desktop, 9, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, false, 0, 0));
    EXPECT_EQ(desktop.CursorPos(), (Point{INT_MIN + 41 + 100, INT_MIN + 18467 + 200}));
}

TEST_F(MouseInputTest, WindowToScreenAddsTheOuterCorner)
{
    Point p{5, 7};
    EXPECT_TRUE(WindowToScreen(desktop, 9, p));
    EXPECT_EQ(p, (Point{105, 207}));
    // For an unknown window the point is left as it was.
    EXPECT_FALSE(WindowToScreen(desktop, 8, p));
    EXPECT_EQ(p, (Point{105, 207}));
}

} // namespace
