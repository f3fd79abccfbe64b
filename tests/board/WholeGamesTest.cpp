// Whole games of the reference game played by the real play cycle on the simulated desktop,
// on virtual time: Quorrel's count must equal the game's own, and no press may land anywhere
// but on the game.
#include "board/CGlimmerhobBoard.h"
#include "tests/board/WholeGameChecks.h"
#include "sim/desktop/SimDesktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// interruptPercent sets how often messages and dialogs break into the games, and triplesPerGame 2
// keeps each game short. Every other option keeps its default.
sim::SimDesktopOptions Options(std::uint32_t seed, int interruptPercent)
{
    sim::SimDesktopOptions options;
    options.rules.seed = seed;
    options.rules.triplesPerGame = 2;
    options.rules.interruptPercent = interruptPercent;
    return options;
}

// Plays until `games` games are counted or the worker ends by itself; meanwhile another
// thread reads the board as the window would.
std::string Play(CGlimmerhobBoard& board, int games)
{
    // The end check stops play with "enough" at the target count, or with a "no progress" reason
    // once no game is counted for a while, so a stalled run fails with a reason instead of
    // hanging.
    EndAfterGames(board, games);
    board.m_nHalfPeriod = 500;
    board.m_bAutoPlay = true;
    // Atomic, so the reader thread sees the stop below without a data race.
    std::atomic<bool> done{false};
    // The reader stands in for the window. It touches the status, the snapshot under m_csBoard and
    // the cycle counter while the worker writes them.
    std::thread window([&] {
        while (!done) {
            (void)board.GetStatusText();
            {
                std::lock_guard lock(board.m_csBoard);
                (void)board.m_snapshot.m_moves.size();
                (void)board.m_snapshot.m_grid[7].m_nShape;
            }
            (void)board.m_lCycleCount.exchange(0);
            board.m_bPlayClicks = false; // a hint shown meanwhile: the worker's cycles still play
            std::this_thread::sleep_for(1ms);
        }
    });
    board.StartPlay();
    // Waits in wall time, while the worker runs on the desktop's virtual clock.
    while (board.IsPlaying())
        std::this_thread::sleep_for(2ms);
    // The flag must be set before the join, or the reader loops forever and the join never
    // returns.
    done = true;
    window.join();
    return board.WorkerEndReason();
}

TEST(WholeGames, TwoHundredGamesWithMessagesAndDialogsCountAsTheGameDoes)
{
    sim::SimDesktop desktop(Options(11, 30));
    CGlimmerhobBoard board(desktop);
    // "enough" is only returned by the end check at 200 games, not by a stall or by a lost window.
    EXPECT_EQ(Play(board, 200), "enough");
    EXPECT_EQ(board.m_nGames, 200);
    ExpectSameCount(board, desktop);
}

// A named script that puts desktop events on the virtual timeline, counted from the start time it
// is given.
struct Disturbance
{
    const char* name;
    std::function<void(sim::SimDesktop&, std::uint32_t start)> script;
};

const Disturbance kDisturbances[] = {
    {"moved",
     [](sim::SimDesktop& d, std::uint32_t t) {
         // Moved 20 s and 60 s after the start.
         d.At(t + 20000, [](sim::SimDesktop& s) { s.MoveGameWindow({120, 90}); });
         d.At(t + 60000, [](sim::SimDesktop& s) { s.MoveGameWindow({10, 5}); });
     }},
    {"covered and uncovered",
     [](sim::SimDesktop& d, std::uint32_t t) {
         d.At(t + 20000, [](sim::SimDesktop& s) {
             const WindowId cover = s.RaiseCover({300, 300, 900, 800});
             // Scheduled from inside the first event at that event's tick, so the cover lifts at
             // start + 50 s.
             s.At(s.TickCount() + 30000, [cover](sim::SimDesktop& s2) { s2.RemoveCover(cover); });
         });
     }},
    {"minimised and restored",
     [](sim::SimDesktop& d, std::uint32_t t) {
         // Minimised for 30 s, from start + 20 s to start + 50 s.
         d.At(t + 20000, [](sim::SimDesktop& s) { s.MinimiseGameWindow(true); });
         d.At(t + 50000, [](sim::SimDesktop& s) { s.MinimiseGameWindow(false); });
     }},
};

// Test names carry the case; this keeps the listings readable.
void PrintTo(const Disturbance& c, std::ostream* out)
{
    *out << c.name;
}

class DisturbedGames : public ::testing::TestWithParam<Disturbance>
{
};

TEST_P(DisturbedGames, PlayGoesOnAndNothingLandsOutsideTheGame)
{
    sim::SimDesktop desktop(Options(23, 10));
    // Scheduled before the board exists, from the desktop's current tick.
    GetParam().script(desktop, desktop.TickCount());
    CGlimmerhobBoard board(desktop);
    EXPECT_EQ(Play(board, 12), "enough");
    ExpectSameCount(board, desktop);
}

INSTANTIATE_TEST_SUITE_P(WholeGames, DisturbedGames, ::testing::ValuesIn(kDisturbances),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "covered and uncovered" becomes covered_and_uncovered.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

// After the game was hidden or changed size, play goes on with the first cycle that can see it.
TEST(WholeGames, PlayResumesWithinOnePeriodOfTheGameShowingAgain)
{
    // Each case has hide and show actions and the wait reason expected while the game is hidden.
    // "resized" hides nothing, so its reason is empty.
    struct Case
    {
        const char* name;
        std::function<void(sim::SimDesktop&)> hide, show;
        const char* reasonWhileHidden;
    };
    // Shared by reference, so the show action lifts the same cover the hide action raised.
    WindowId cover = 0;
    const Case cases[] = {
        {"covered", [&](sim::SimDesktop& s) { cover = s.RaiseCover({0, 0, 1280, 1024}); },
         [&](sim::SimDesktop& s) { s.RemoveCover(cover); }, Board::kWaitCovered},
        {"minimised", [](sim::SimDesktop& s) { s.MinimiseGameWindow(true); },
         [](sim::SimDesktop& s) { s.MinimiseGameWindow(false); }, Board::kWaitMinimised},
        {"resized", [](sim::SimDesktop&) {}, [](sim::SimDesktop& s) { s.ResizeGameWindow(1100, 900); }, ""},
    };
    // kPeriod is the two 500 ms halves that Play sets. The reason is sampled at 40999 ms, one ms
    // before the game shows again, and at 41000 + 1000 + 250 = 42250 ms, so play must resume
    // within one period plus one read.
    constexpr std::uint32_t kHide = 20000, kShow = 41000, kPeriod = 1000, kRead = 250;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No interruptions, so only the hiding can set a wait reason.
        sim::SimDesktop desktop(Options(23, 0));
        CGlimmerhobBoard board(desktop);
        std::string whileHidden = "?", after = "?";
        desktop.At(kHide, c.hide);
        // These events capture locals by reference. They run inside Play, while the locals are
        // still alive.
        desktop.At(kShow - 1, [&](sim::SimDesktop&) { whileHidden = board.GetWaitReason(); });
        desktop.At(kShow, c.show);
        desktop.At(kShow + kPeriod + kRead, [&](sim::SimDesktop&) { after = board.GetWaitReason(); });
        EXPECT_EQ(Play(board, 8), "enough");
        EXPECT_EQ(whileHidden, c.reasonWhileHidden);
        EXPECT_EQ(after, "");
        ExpectSameCount(board, desktop);
    }
}

TEST(WholeGames, ClosingTheBrowserEndsPlayWithGameNotFound)
{
    sim::SimDesktop desktop(Options(5, 0));
    // Closed 40 s in. 1000 games are never reached first, so only the closing can end play.
    desktop.At(desktop.TickCount() + 40000, [](sim::SimDesktop& s) { s.CloseGameWindow(); });
    CGlimmerhobBoard board(desktop);
    EXPECT_EQ(Play(board, 1000), "Game Not Found");
    EXPECT_EQ(board.GetStatusText(), "Game Not Found");
    // Games counted before the close are kept.
    EXPECT_GT(board.m_nGames, 0);
    EXPECT_TRUE(desktop.PressesOutsideGame().empty());
    // Ending mid-play leaves no button held down.
    EXPECT_FALSE(desktop.IsButtonDown(MouseButton::Left));
}

} // namespace
