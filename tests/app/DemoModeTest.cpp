// The window as `QUORREL_DESKTOP=sim quorrel` runs it: real timers over the simulated desktop
// paced on the wall clock. Idle, its delays pass and it reads the game; playing, the clock
// field counts real seconds. Each case runs a few seconds of real time.
#include "app/CGlimmerhobDlg.h"
#include "app/CommandIds.h"
#include "app/QtTimerHost.h"
#include "appcore/ProgramFolder.h"
#include "sim/desktop/SimDesktop.h"
#include "tests/app/GuiHelpers.h"
#include "tests/appcore/TempFolder.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class DemoModeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        OverrideProgramFolder(folder.Path());
        TempFolder::Write(folder.File("Glimmerhob.ini"), "[OPTIONS]\nAlwaysHint=0\n");
        sim::SimDesktopOptions options;
        options.rules.seed = 7;
        options.paced = true;
        desktop = std::make_unique<sim::SimDesktop>(options);
        dialog = std::make_unique<CGlimmerhobDlg>(*desktop, std::make_unique<QtTimerHost>());
        dialog->show();
    }
    void TearDown() override
    {
        dialog.reset();
        OverrideProgramFolder({});
    }

    int PiecesRead()
    {
        const auto& grid = dialog->GetBoard().m_snapshot.m_grid;
        return int(
            std::count_if(grid.begin(), grid.end(), [](const Card& card) { return card.m_nShape != 0; }));
    }

    TempFolder folder;
    std::unique_ptr<sim::SimDesktop> desktop;
    std::unique_ptr<CGlimmerhobDlg> dialog;
};

TEST_F(DemoModeTest, TheIdleWindowPassesTheZoomDelayAndFillsThePanel)
{
    const auto waiting = [&] {
        return dialog->StatusText(0).trimmed().compare(QStringLiteral("waiting"), Qt::CaseInsensitive) == 0;
    };
    EXPECT_TRUE(waiting()) << dialog->StatusText(0).toStdString();
    // The zoom-reset delay is 3 s and the hint tick 0.9 s: both pass within a few seconds.
    EXPECT_TRUE(WaitFor([&] { return !waiting() && PiecesRead() == 15; }, 8000))
        << "status \"" << dialog->StatusText(0).toStdString() << "\", " << PiecesRead() << " pieces read";
    EXPECT_EQ(dialog->StatusText(0), QStringLiteral("Monitoring game"));
    EXPECT_TRUE(dialog->GetBoard().m_bBoardFound);
    EXPECT_LT(desktop->TickCount(), 20000u) << "the desktop's clock is the wall clock's";
}

TEST_F(DemoModeTest, PlayingTheClockCountsRealSeconds)
{
    ASSERT_TRUE(WaitFor([&] { return PiecesRead() == 15; }, 8000));
    dialog->OnCommand(cmd::IDC_START);
    ASSERT_TRUE(dialog->IsRunning());
    QElapsedTimer wall;
    wall.start();
    Pause(2600);
    const QString clock = dialog->StatusText(1);
    // Seconds as the wall clock counts them (a busy machine may add a few), not the hours
    // a virtual clock runs through meanwhile.
    const QRegularExpression seconds(QStringLiteral("^00:00:(0[1-9]|1[0-9])$"));
    EXPECT_TRUE(seconds.match(clock).hasMatch())
        << clock.toStdString() << " after " << wall.elapsed() << " ms";
    EXPECT_NE(desktop->Log().find("down left"), std::string::npos) << "it plays";
    dialog->OnCommand(cmd::IDC_START);
    EXPECT_FALSE(dialog->IsRunning());
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
}

} // namespace
