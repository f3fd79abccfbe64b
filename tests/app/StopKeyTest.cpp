// The stop keys in the window, on a real X server against the reference game in a real window
// that has the keyboard focus: the key stops play as the Stop button does, leaves no button
// down, gives the keys back; a key another program holds is said once and play runs on.
#include "app/CGlimmerhobDlg.h"
#include "app/CommandIds.h"
#include "app/QtTimerHost.h"
#include "appcore/ProgramFolder.h"
#include "platform/x11/X11Desktop.h"
#include "resources/ResourceIds.h"
#include "resources/Resources.h"
#include "tests/app/GuiHelpers.h"
#include "tests/appcore/TempFolder.h"
#include "tests/support/GameWindow.h"
#include "tests/support/KeyboardClient.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

// After gtest and Qt: Xlib's None and Bool macros break their templates.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace {

std::string Playing()
{
    std::string text;
    res::LoadString(res::IDS_PLAYING, text);
    return text;
}


class StopKeyTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        OverrideProgramFolder(folder.Path());
        TempFolder::Write(folder.File("Glimmerhob.ini"), "[OPTIONS]\nAlwaysHint=0\n");
        std::string error;
        desktop = X11Desktop::Open(nullptr, error);
        ASSERT_TRUE(desktop) << error;
        GameWindowOptions options;
        options.rules.seed = 17;
        options.rules.triplesPerGame = 1;
        game = std::make_unique<GameWindow>(options);
        dialog = std::make_unique<CGlimmerhobDlg>(*desktop, std::make_unique<QtTimerHost>());
    }
    void TearDown() override
    {
        dialog.reset();
        game.reset();
        ASSERT_TRUE(keyboard.SetLock(XK_Num_Lock, Mod2Mask, false));
        OverrideProgramFolder({});
    }

    // Start, with the game's window holding the keyboard and its game being played.
    void StartWithTheGameFocused()
    {
        dialog->OnCommand(cmd::IDC_START);
        ASSERT_TRUE(dialog->IsRunning());
        ASSERT_TRUE(desktop->BringToForeground(game->Id()));
        ASSERT_TRUE(WaitFor([&] { return desktop->ForegroundWindow() == game->Id(); }));
        ASSERT_TRUE(WaitFor([&] { return dialog->GetBoard().GetStatusText() == Playing(); }, 30000))
            << dialog->GetBoard().GetStatusText();
    }

    TempFolder folder;
    KeyboardClient keyboard;
    std::unique_ptr<X11Desktop> desktop;
    std::unique_ptr<GameWindow> game;
    std::unique_ptr<CGlimmerhobDlg> dialog;
};

TEST_F(StopKeyTest, CtrlAltQWithNumLockOnStopsAsTheStopButtonDoes)
{
    StartWithTheGameFocused();
    ASSERT_TRUE(keyboard.SetLock(XK_Num_Lock, Mod2Mask, true));
    keyboard.Chord({XK_Control_L, XK_Alt_L, XK_q});
    // Within one step of play: the play speed, 1000 ms by default.
    ASSERT_TRUE(WaitFor([&] { return !dialog->IsRunning(); }, 1000));
    EXPECT_FALSE(dialog->GetBoard().IsPlaying());
    EXPECT_EQ(dialog->Button(cmd::IDC_START)->text(), QStringLiteral("Start"));
    EXPECT_TRUE(dialog->Button(cmd::IDC_SHOW_HINT)->isEnabled());
    EXPECT_EQ(dialog->StatusText(1), QString());
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
    EXPECT_EQ(desktop->ForegroundWindow(), game->Id());
    // Stopped, the keys are the desktop's again.
    EXPECT_TRUE(keyboard.Grab(XK_Pause, Mod2Mask));
    EXPECT_TRUE(keyboard.Grab(XK_q, ControlMask | Mod1Mask | Mod2Mask));
    game->Settle();
    EXPECT_TRUE(game->Totals().strayClicks.empty());
}

TEST_F(StopKeyTest, APauseHeldElsewhereIsSaidOnceAndPlayRunsOn)
{
    KeyboardClient holder;
    ASSERT_TRUE(holder.Grab(XK_Pause, 0));
    const QString said = QStringLiteral(" Pause is taken by another program; use Stop");
    dialog->OnCommand(cmd::IDC_START);
    EXPECT_EQ(dialog->StatusText(0), said);
    EXPECT_TRUE(WaitFor([&] { return dialog->GetBoard().GetStatusText() == Playing(); }, 30000));
    EXPECT_TRUE(dialog->IsRunning());
    dialog->OnCommand(cmd::IDC_START);
    EXPECT_FALSE(dialog->IsRunning());
    Pause(5100); // the notice's time is over
    dialog->OnCommand(cmd::IDC_START);
    EXPECT_NE(dialog->StatusText(0), said) << "said once";
    // Ctrl+Alt+Q, not taken, still stops.
    keyboard.Chord({XK_Control_L, XK_Alt_L, XK_q});
    EXPECT_TRUE(WaitFor([&] { return !dialog->IsRunning(); }, 1000));
}

TEST_F(StopKeyTest, APressStopsOnlyTheRunItCameIn)
{
    dialog->OnCommand(cmd::IDC_START);
    keyboard.Chord({XK_Pause});
    // The press is on its way to the GUI thread, which is busy: the user stops and starts again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dialog->OnCommand(cmd::IDC_START);
    dialog->OnCommand(cmd::IDC_START);
    Pause(300);
    EXPECT_TRUE(dialog->IsRunning());
}

} // namespace
