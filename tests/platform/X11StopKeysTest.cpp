// The stop keys on a real X server: pressed (through XTest) while another client's window has
// the keyboard focus, in every lock state; given back when the watch ends; and a key another
// client holds is reported taken while the other key still stops.
#include "tests/support/KeyboardClient.h"
#include "tests/support/TestWindow.h"
#include "tests/support/X11Fixture.h"

// After gtest: Xlib's None macro breaks its templates.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;


class X11StopKeys : public X11Fixture
{
  protected:
    void SetUp() override
    {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The keyboard belongs to someone else's window, as the browser's during play.
        m_pWindow = std::make_unique<TestWindow>("Browser", "QuorrelTest", Rect{200, 200, 500, 400});
        ASSERT_TRUE(desktop->BringToForeground(m_pWindow->Id()));
        ASSERT_TRUE(WaitUntil([&] { return desktop->ForegroundWindow() == m_pWindow->Id(); }));
    }
    void TearDown() override
    {
        ASSERT_TRUE(other.SetLock(XK_Num_Lock, Mod2Mask, false));
        ASSERT_TRUE(other.SetLock(XK_Caps_Lock, LockMask, false));
    }

    std::unique_ptr<StopKeyWatch> Watch()
    {
        return desktop->WatchStopKeys([this] { ++presses; });
    }
    // Whether the count reaches `count` soon, and stays there a moment.
    bool CountsExactly(int count)
    {
        WaitUntil([&] { return presses.load() >= count; }, 2s);
        std::this_thread::sleep_for(100ms);
        return presses.load() == count;
    }

    KeyboardClient other;
    std::unique_ptr<TestWindow> m_pWindow;
    std::atomic<int> presses{0};
};

TEST_F(X11StopKeys, EachKeyStopsInEveryLockStateWhileAnotherWindowHasTheFocus)
{
    struct Case
    {
        const char* name;
        std::vector<KeySym> chord;
        bool numLock, capsLock;
        int presses;
    };
    const Case cases[] = {
        {"Pause", {XK_Pause}, false, false, 1},
        {"Pause, Num Lock on", {XK_Pause}, true, false, 1},
        {"Pause, Caps Lock on", {XK_Pause}, false, true, 1},
        {"Pause, both locks on", {XK_Pause}, true, true, 1},
        {"Ctrl+Alt+Q", {XK_Control_L, XK_Alt_L, XK_q}, false, false, 1},
        {"Ctrl+Alt+Q, Num Lock on", {XK_Control_L, XK_Alt_L, XK_q}, true, false, 1},
        {"Ctrl+Alt+Q, both locks on", {XK_Control_L, XK_Alt_L, XK_q}, true, true, 1},
        {"Ctrl+Q is no stop key", {XK_Control_L, XK_q}, false, false, 0},
        {"Shift+Pause is no stop key", {XK_Shift_L, XK_Pause}, false, false, 0},
    };
    auto watch = Watch();
    ASSERT_TRUE(watch);
    EXPECT_TRUE(watch->TakenKeys().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(other.SetLock(XK_Num_Lock, Mod2Mask, c.numLock));
        ASSERT_TRUE(other.SetLock(XK_Caps_Lock, LockMask, c.capsLock));
        presses = 0;
        other.Chord(c.chord);
        EXPECT_TRUE(CountsExactly(c.presses)) << presses.load();
    }
    EXPECT_EQ(desktop->ForegroundWindow(), m_pWindow->Id()) << "the focus never moved";
}

TEST_F(X11StopKeys, KeysAreGivenBackWhenTheWatchEnds)
{
    auto watch = Watch();
    ASSERT_TRUE(watch);
    EXPECT_FALSE(other.Grab(XK_Pause, Mod2Mask)) << "held while watched";
    watch.reset();
    for (unsigned locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)}) {
        EXPECT_TRUE(other.Grab(XK_Pause, locks)) << locks;
        EXPECT_TRUE(other.Grab(XK_q, ControlMask | Mod1Mask | locks)) << locks;
    }
    presses = 0;
    other.Chord({XK_Pause});
    EXPECT_TRUE(CountsExactly(0)) << "no call after the watch ended";
}

TEST_F(X11StopKeys, AKeyAnotherProgramHoldsIsTakenAndTheOtherStillStops)
{
    // Held with Num Lock on only: the variants grabbed before it are given back at once.
    KeyboardClient holder;
    ASSERT_TRUE(holder.Grab(XK_Pause, Mod2Mask));
    {
        auto watch = Watch();
        ASSERT_TRUE(watch);
        EXPECT_EQ(watch->TakenKeys(), std::vector<std::string>{"Pause"});
        other.Chord({XK_Pause});
        EXPECT_TRUE(CountsExactly(0));
        other.Chord({XK_Control_L, XK_Alt_L, XK_q});
        EXPECT_TRUE(CountsExactly(1));
        EXPECT_TRUE(other.Grab(XK_Pause, 0)) << "none of Pause's variants stays ours";
        EXPECT_TRUE(other.Grab(XK_Pause, LockMask));
    }
    EXPECT_FALSE(other.Grab(XK_Pause, Mod2Mask)) << "the holder's grab is left alone";
}

} // namespace
