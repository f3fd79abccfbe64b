// After a press, the next decision waits for a frame that shows it: a browser may draw the press
// late, and a decision on the old frame presses again where the game has moved on. Also the
// board's state around that: counting across odd frames between the end screens, forgetting a
// board that is gone, and no board lock held across the move's pauses.
#include "board/CGlimmerhobBoard.h"
#include "sim/render/BoardLayout.h"
#include "sim/render/RandomScene.h"
#include "tests/board/GamePage.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>

using sim::ScreenKind;

namespace {

constexpr sim::Piece kA{1, 1, 1, 1}, kB{1, 1, 2, 2}, kC{1, 1, 3, 3};

sim::Scene Board(bool picked)
{
    sim::Scene scene;
    if (picked) {
        scene.held[0] = kA, scene.held[1] = kB, scene.held[2] = kC;
        scene.busy = true;
    } else {
        scene.grid[2] = kA, scene.grid[7] = kB, scene.grid[13] = kC;
    }
    return scene;
}

class PressEffectTest : public ::testing::Test
{
  protected:
    void Locate()
    {
        ASSERT_TRUE(board.EnsureGameWindow());
        for (int tries = 0; tries < 6 && !board.m_screen.LocateGameArea(); ++tries) {
        }
        ASSERT_NE(board.m_screen.GetAnchor(), (Point{0, 0}));
    }
    // The ticks of the presses from now on.
    std::vector<std::uint32_t>& RecordPressTicks()
    {
        page.desktop.onInput = [this](const std::string& line) {
            if (line.starts_with("down ")) m_pressTicks.push_back(page.desktop.TickCount());
            if (m_onSleep && line.starts_with("sleep ")) m_onSleep(page.desktop.TickCount());
        };
        return m_pressTicks;
    }

    // Plays the move on the board with three pieces; the tick of its last press. The presses
    // are recorded from then on (cleared here).
    std::uint32_t PlayTheMove()
    {
        page.Show(Board(false));
        Locate();
        auto& presses = RecordPressTicks();
        EXPECT_TRUE(board.FindMove(true, true));
        EXPECT_EQ(presses.size(), 6u); // three pieces, each with the follow-up point
        const std::uint32_t last = presses.empty() ? 0 : presses.back();
        presses.clear();
        return last;
    }

    GamePage page;
    CGlimmerhobBoard board{page.desktop};
    std::vector<std::uint32_t> m_pressTicks;
    std::function<void(std::uint32_t now)> m_onSleep;
};

TEST_F(PressEffectTest, AMoveIsNotPlayedAgainOnAFrameThatStillShowsItsPieces)
{
    const std::uint32_t lastPress = PlayTheMove();
    auto& presses = m_pressTicks;
    // The browser has not drawn the picks yet: the same pieces on the next reads. Nothing is
    // pressed until the wait for the effect runs out; then the move is played again.
    EXPECT_TRUE(board.FindMove(true, true));
    ASSERT_EQ(presses.size(), 6u);
    EXPECT_GE(presses.front() - lastPress, CGlimmerhobBoard::kPressEffectWait);
}

TEST_F(PressEffectTest, TheFrameThatShowsTheMoveIsPlayedAtOnce)
{
    const std::uint32_t lastPress = PlayTheMove();
    auto& presses = m_pressTicks;
    // Drawn 600 ms late: the read after that sees the pieces in the slots and plans nothing.
    m_onSleep = [&](std::uint32_t now) {
        if (now - lastPress >= 600) page.Show(Board(true));
    };
    EXPECT_TRUE(board.FindMove(true, true));
    EXPECT_TRUE(presses.empty());
    EXPECT_LT(page.desktop.TickCount() - lastPress, 600 + 2 * CGlimmerhobBoard::kStaleReadPause);
    EXPECT_TRUE(board.m_snapshot.m_moves.empty());
}

TEST_F(PressEffectTest, AFrameThatShowsOnlySomeOfTheMoveIsNotPlayedOn)
{
    const std::uint32_t lastPress = PlayTheMove();
    auto& presses = m_pressTicks;
    // The first pick drawn, the other two not yet: the rest of the move would be pressed again.
    sim::Scene partly = Board(false);
    partly.grid[2] = {};
    partly.held[0] = kA;
    page.Show(partly);
    EXPECT_TRUE(board.FindMove(true, true));
    ASSERT_FALSE(presses.empty());
    EXPECT_GE(presses.front() - lastPress, CGlimmerhobBoard::kPressEffectWait);
}

struct ButtonCase
{
    const char* name;
    sim::Scene screen;
    sim::Scene next; // what the press leads to
};

const ButtonCase kButtons[] = {
    {"game end, Continue", ScreenScene(ScreenKind::GameEnd, 25), ScreenScene(ScreenKind::Final, 25)},
    {"final, Play Again", ScreenScene(ScreenKind::Final, 25), ScreenScene(ScreenKind::Transition)},
    {"message, OK", ScreenScene(ScreenKind::Message), Board(false)},
    {"dialog, its button", ScreenScene(ScreenKind::Dialog, 0, 2), Board(false)},
};

TEST_F(PressEffectTest, AButtonIsNotPressedAgainWhileItsScreenStillShows)
{
    for (const ButtonCase& c : kButtons) {
        SCOPED_TRACE(c.name);
        GamePage fresh;
        CGlimmerhobBoard b(fresh.desktop);
        b.m_bAutoPlay = true;
        std::vector<std::uint32_t> presses;
        std::optional<std::uint32_t> showNextAt;
        fresh.desktop.onInput = [&](const std::string& line) {
            if (line.starts_with("down ")) presses.push_back(fresh.desktop.TickCount());
            if (showNextAt && line.starts_with("sleep ") && fresh.desktop.TickCount() >= *showNextAt)
                fresh.Show(c.next);
        };
        fresh.Show(c.screen);
        ASSERT_TRUE(b.EnsureGameWindow());
        for (int tries = 0; tries < 6 && !b.m_screen.LocateGameArea(); ++tries) {
        }
        b.FindMove(true, true);
        ASSERT_EQ(presses.size(), 1u);
        const std::uint32_t pressed = presses.back();
        // The screen goes 700 ms after the press: nothing is pressed on it meanwhile.
        showNextAt = pressed + 700;
        b.FindMove(true, true);
        for (const std::uint32_t tick : presses)
            EXPECT_TRUE(tick == pressed || tick >= *showNextAt) << "pressed again at +" << tick - pressed;
        EXPECT_GE(fresh.desktop.TickCount(), *showNextAt);
    }
}

// Counting on the frames a browser shows between the two end screens: the score of one game is
// counted once, whatever comes between them, and again only after the next game began.
TEST_F(PressEffectTest, OneGameCountsOnceAcrossOddFramesBetweenTheEndScreens)
{
    struct Between
    {
        const char* name;
        std::function<void(GamePage&)> show;
    };
    const Between kBetween[] = {
        {"a faded frame",
         [](GamePage& p) {
             p.Show(ScreenScene(ScreenKind::GameEnd, 25), [](CExtBitmap& page) {
                 for (int y = 0; y < page.m_nHeight; ++y)
                     for (int x = 0; x < page.m_nWidth; ++x)
                         page.SetPixel(x, y, (page.GetPixel(x, y) >> 1) & 0x007F7F7F);
             });
         }},
        {"a notification over the result",
         [](GamePage& p) {
             p.Show(ScreenScene(ScreenKind::GameEnd, 25), [&p](CExtBitmap& page) {
                 const int x = p.layout.originX + 20 + 100, y = p.layout.originY + 50 + 170;
                 for (int dy = 0; dy < 80; ++dy)
                     for (int dx = 0; dx < 320; ++dx)
                         page.SetPixel(x + dx, y + dy, 0x00F4F0EC);
             });
         }},
        {"a message", [](GamePage& p) { p.Show(ScreenScene(ScreenKind::Message)); }},
    };
    for (const Between& between : kBetween) {
        SCOPED_TRACE(between.name);
        GamePage fresh;
        CGlimmerhobBoard b(fresh.desktop);
        fresh.Show(ScreenScene(ScreenKind::GameEnd, 25));
        ASSERT_TRUE(b.EnsureGameWindow());
        for (int tries = 0; tries < 6 && !b.m_screen.LocateGameArea(); ++tries) {
        }
        const auto read = [&] { b.ReadScreen(false); };
        read();
        ASSERT_EQ(b.m_nGames, 1);
        between.show(fresh);
        read();
        if (std::string(between.name) == "a notification over the result")
            EXPECT_EQ(b.GetScreenState(), CGlimmerhobBoard::ScreenState::Nothing);
        fresh.Show(ScreenScene(ScreenKind::Final, 25));
        read();
        read();
        EXPECT_EQ(b.m_nGames, 1);
        EXPECT_EQ(b.m_nTokens, 25);
        // The next game: counted once more.
        fresh.Show(ScreenScene(ScreenKind::Transition));
        read();
        fresh.Show(ScreenScene(ScreenKind::Final, 30));
        read();
        EXPECT_EQ(b.m_nGames, 2);
        EXPECT_EQ(b.m_nTokens, 55);
    }
}

TEST_F(PressEffectTest, ABoardThatIsGoneIsNeitherShownNorTakenAsFound)
{
    page.Show(Board(false));
    Locate();
    ASSERT_TRUE(board.ReadScreen(false));
    ASSERT_TRUE(board.m_bBoardFound);
    ASSERT_TRUE(board.m_bShowPieces);
    int repaints = 0;
    board.SetRepaintRequest([&] { ++repaints; });
    // Another page in the browser: no anchor anywhere.
    CExtBitmap blank;
    blank.Create(1280, 1024, 0x00F0F0F0);
    page.desktop.SetScreen(blank);
    EXPECT_FALSE(board.ReadScreen(false));
    EXPECT_FALSE(board.m_bBoardFound);
    EXPECT_FALSE(board.m_bShowPieces);
    EXPECT_EQ(repaints, 1);
    // A browser window found moments ago may still be zoomed: its reset to 100 % is pending.
    EXPECT_EQ(board.GetStatusText(), " waiting");
    EXPECT_EQ(board.GetWaitReason(), Board::kWaitZoomed);
    page.desktop.Sleep(GameScreen::kZoomResetDelay);
    EXPECT_FALSE(board.ReadScreen(false));
    EXPECT_EQ(board.GetStatusText(), " Waiting");
    EXPECT_EQ(board.GetWaitReason(), Board::kWaitUnrecognised);
}

TEST_F(PressEffectTest, TheBoardLockIsFreeDuringTheMovesPauses)
{
    page.Show(Board(false));
    Locate();
    int sleeps = 0, locked = 0;
    m_onSleep = [&](std::uint32_t) {
        ++sleeps;
        // The window paints under the board lock, from its own thread.
        if (std::async(std::launch::async, [&] {
                if (!board.m_csBoard.try_lock()) return false;
                board.m_csBoard.unlock();
                return true;
            }).get())
            ++locked;
    };
    RecordPressTicks();
    ASSERT_TRUE(board.FindMove(true, true));
    EXPECT_EQ(sleeps, 9); // 10 + 8 + 8 ms for each of three pieces
    EXPECT_EQ(locked, sleeps);
}

} // namespace
