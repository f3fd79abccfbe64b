// The status line's tooltip: why play waits, beside the status text. The window runs over the
// simulated desktop on virtual time; a tooltip is asked for as Qt asks when the pointer rests.
#include "app/CGlimmerhobDlg.h"
#include "app/CommandIds.h"
#include "app/VirtualTimerHost.h"
#include "appcore/ProgramFolder.h"
#include "framework/Board.h"
#include "sim/desktop/SimDesktop.h"
#include "tests/app/GuiHelpers.h"
#include "tests/appcore/TempFolder.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QThread>
#include <QToolTip>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

class StatusTipTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        OverrideProgramFolder(folder.Path());
        TempFolder::Write(folder.File("Glimmerhob.ini"), "[OPTIONS]\nAlwaysHint=0\n");
        sim::SimDesktopOptions simOptions;
        simOptions.rules.seed = 5;
        desktop = std::make_unique<sim::SimDesktop>(simOptions);
        auto host = std::make_unique<VirtualTimerHost>([this] { return desktop->TickCount(); },
                                                       [this](std::uint32_t ms) { desktop->Sleep(ms); });
        timers = host.get();
        dialog = std::make_unique<CGlimmerhobDlg>(*desktop, std::move(host));
        dialog->show();
        // The hint tick finds the browser window, resets its zoom and reads the board.
        ASSERT_TRUE(RunUntil([&] { return dialog->GetBoard().m_bBoardFound.load(); }))
            << dialog->GetBoard().GetStatusText();
    }
    void TearDown() override
    {
        QToolTip::hideText();
        dialog.reset();
        OverrideProgramFolder({});
    }

    bool RunUntil(const std::function<bool()>& condition) { return RunTimersUntil(*timers, condition); }

    // One read of the game as Show Hint makes it, shown in the status line.
    void Read()
    {
        dialog->GetBoard().FindMove(true, false);
        dialog->RefreshDisplay();
    }

    // The tooltip Qt shows when the pointer rests at `point` of the client area ("" for none).
    std::string TipAt(QPoint point)
    {
        QWidget* client = dialog->Client();
        // The pointer there first, its motion delivered: a tip hides when the pointer leaves its slot.
        QCursor::setPos(client->mapToGlobal(point));
        Pause(100);
        QHelpEvent event(QEvent::ToolTip, point, client->mapToGlobal(point));
        QApplication::sendEvent(client, &event);
        return ShownTip();
    }

    // The tooltip on screen, once Qt's hiding (on a timer) is done.
    static std::string ShownTip()
    {
        WaitFor([] { return !QToolTip::isVisible(); }, 600);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    }

    std::string Tip() const { return dialog->StatusTip(0).toStdString(); }

    WindowId CoverEverything() { return desktop->RaiseCover({0, 0, 1280, 1024}); }

    TempFolder folder;
    std::unique_ptr<sim::SimDesktop> desktop;
    VirtualTimerHost* timers = nullptr;
    std::unique_ptr<CGlimmerhobDlg> dialog;
};

TEST_F(StatusTipTest, TheStatusLinesTooltipIsWhyPlayWaitsAndNoneWhileTheGameIsRead)
{
    const QPoint status = dialog->SlotRect(0).center(), clock = dialog->SlotRect(1).center();
    EXPECT_EQ(Tip(), "") << "the game is read";
    EXPECT_EQ(TipAt(status), "");

    const WindowId cover = CoverEverything();
    Read();
    EXPECT_EQ(dialog->StatusText(0).toStdString(), dialog->GetBoard().GetStatusText());
    EXPECT_EQ(Tip(), dialog->GetBoard().GetWaitReason());
    EXPECT_EQ(Tip(), Board::kWaitCovered);
    EXPECT_EQ(TipAt(status), Board::kWaitCovered);
    EXPECT_EQ(TipAt(clock), "") << "only the status line has the tip";
    EXPECT_EQ(TipAt({2, 2}), "");

    // Shown while the reason changes: the tip on screen follows, and goes with the reason.
    EXPECT_EQ(TipAt(status), Board::kWaitCovered);
    desktop->RemoveCover(cover);
    desktop->MinimiseGameWindow(true);
    Read();
    EXPECT_EQ(Tip(), dialog->GetBoard().GetWaitReason());
    ASSERT_NE(Tip(), "");
    EXPECT_NE(Tip(), Board::kWaitCovered);
    EXPECT_EQ(ShownTip(), Tip());
    desktop->MinimiseGameWindow(false);
    ASSERT_TRUE(RunUntil([&] {
        Read();
        return dialog->GetBoard().GetWaitReason().empty();
    }));
    EXPECT_EQ(Tip(), "");
    EXPECT_EQ(ShownTip(), "");
    EXPECT_EQ(TipAt(status), "");
}

TEST_F(StatusTipTest, StopTakesTheTipAwayWithTheStatusItReplaces)
{
    dialog->OnCommand(cmd::IDC_START); // brings the game window to the top
    timers->RunFor(1000);
    CoverEverything();
    ASSERT_TRUE(RunUntil([&] { return !Tip().empty(); })) << "the watchdog shows the reason";
    dialog->OnCommand(cmd::IDC_START);
    EXPECT_FALSE(dialog->IsRunning());
    EXPECT_EQ(Tip(), "");
}

} // namespace
