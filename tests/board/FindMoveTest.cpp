// One play step on the playing board: the exact input it sends for 0 to 3 planned pieces,
// with the buttons swapped, and what it does when the user or the window gets in the way.
#include "board/CGlimmerhobBoard.h"
#include "sim/render/BoardLayout.h"
#include "tests/board/GamePage.h"

#include <gtest/gtest.h>

namespace {

constexpr sim::Piece kA{1, 1, 1, 1}, kB{1, 1, 2, 2}, kC{1, 1, 3, 3}; // a triple in all four attributes
// The point where the user left the pointer. The move must put it back here.
constexpr Point kUserCursor{640, 1000};

// Where the board clicks a grid piece: a fixed offset from the place's origin, in game coordinates.
Point PieceClick(int index)
{
    // For a place whose origin is (x, y), the click lands at (x + 29, y + 79) in game coordinates.
    const auto [x, y] = sim::GridOrigin(index);
    return {x + 9 + 20, y + 29 + 50};
}

// A board with pieces on some grid places and some slots already held. The expected picks complete
// a triple with the held pieces, so each held piece means one pick fewer, and three held pieces
// mean none.
struct MoveCase
{
    const char* name;
    std::vector<std::pair<int, sim::Piece>> grid;
    std::vector<sim::Piece> held;
    std::vector<int> picks; // grid places clicked, in order
};

const MoveCase kCases[] = {
    {"three to pick", {{2, kA}, {7, kB}, {13, kC}}, {}, {2, 7, 13}},
    {"two to pick", {{3, kB}, {11, kC}, {14, {2, 3, 1, 2}}}, {kA}, {3, 11}},
    {"one to pick", {{0, {3, 3, 3, 3}}, {6, kC}}, {kA, kB}, {6}},
    {"slots full", {{6, kC}}, {kA, kB, kC}, {}},
};

// Test names carry the case; this keeps the listings readable.
void PrintTo(const MoveCase& c, std::ostream* out)
{
    *out << c.name;
}

class FindMoveTest : public ::testing::TestWithParam<std::tuple<MoveCase, bool>>
{
  protected:
    // Places each grid piece at its index and each held piece in its slot, then draws the scene on
    // the page.
    void Show(const MoveCase& c)
    {
        sim::Scene scene;
        for (const auto& [index, piece] : c.grid)
            scene.grid[std::size_t(index)] = piece;
        for (std::size_t slot = 0; slot < c.held.size(); ++slot)
            scene.held[slot] = c.held[slot];
        page.Show(scene);
    }
    void Locate()
    {
        ASSERT_TRUE(board.EnsureGameWindow());
        // The empty loop body calls LocateGameArea up to six times. The ASSERT then checks that an
        // anchor was found, and it returns only from this helper on failure.
        for (int tries = 0; tries < 6 && !board.m_screen.LocateGameArea(); ++tries) {
        }
        ASSERT_NE(board.m_screen.GetAnchor(), (Point{0, 0}));
    }

    GamePage page;
    CGlimmerhobBoard board{page.desktop};
};

TEST_P(FindMoveTest, SendsExactlyThePiecesAndTheFollowUpPointAndPutsTheCursorBack)
{
    const auto& [c, swapped] = GetParam();
    Show(c);
    // Swapped buttons are set before locating, so every click below must use the right button.
    page.desktop.SetButtonsSwapped(swapped);
    Locate();
    // Sets the user's pointer and clears the log, so only FindMove's own input is compared.
    page.desktop.MoveCursor(kUserCursor);
    page.desktop.TakeLog();

    EXPECT_TRUE(board.FindMove(true, true));

    const std::string button = swapped ? "right" : "left";
    auto move = [&](Point p) { return "move " + std::to_string(p.x) + "," + std::to_string(p.y) + "\n"; };
    const std::string click = "down " + button + "\nup " + button + "\n";
    // The expected log raises window 7 once. Then, for each pick, it moves to the piece twice
    // around a 10 ms sleep, presses and releases, sleeps 8 ms, clicks the game point (497, 452),
    // sleeps 8 ms and moves back to the user's pointer. Three picks give six clicks.
    std::string expected = "foreground 7\n";
    for (const int index : c.picks) {
        const Point piece = page.Screen(PieceClick(index));
        expected += move(piece) + "sleep 10\n" + move(piece) + click + "sleep 8\n";
        expected += move(page.Screen({497, 452})) + click + "sleep 8\n" + move(kUserCursor);
    }
    EXPECT_EQ(page.desktop.TakeLog(), expected);
    // A move sent leaves a 500 ms pause after the cycle. A board with nothing to pick leaves 0.
    EXPECT_EQ(board.m_nPauseAfterCycle, c.picks.empty() ? 0 : 500);
}

INSTANTIATE_TEST_SUITE_P(Moves, FindMoveTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                             // The case name has its spaces turned into '_', and "_swapped" is
                             // added for the swapped-buttons run.
                             std::string name = std::get<0>(info.param).name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name + (std::get<1>(info.param) ? "_swapped" : "");
                         });

// Reuses the fixture's Show, Locate, page and board for tests that take no parameters.
class FindMoveGuardTest : public FindMoveTest
{
};

TEST_F(FindMoveGuardTest, HintReadsAndPlansButNeverMovesTheMouse)
{
    Show(kCases[0]);
    Locate();
    page.desktop.TakeLog();
    // With false as the second argument, all three moves are planned and no input at all is
    // logged.
    EXPECT_TRUE(board.FindMove(true, false));
    EXPECT_EQ(page.desktop.TakeLog(), "");
    EXPECT_EQ(board.m_snapshot.m_moves.size(), 3u);
}

TEST_F(FindMoveGuardTest, UserHoldingTheButtonGetsNoCaptureAndNoClick)
{
    Show(kCases[0]);
    Locate();
    // While the user holds the left button, FindMove returns false, sends nothing and clears the
    // anchor.
    page.desktop.SetUserButton(MouseButton::Left, true);
    page.desktop.TakeLog();
    EXPECT_FALSE(board.FindMove(true, true));
    EXPECT_EQ(page.desktop.TakeLog(), "");
    EXPECT_EQ(board.m_screen.GetAnchor(), (Point{0, 0})) << "the anchor is forgotten while the user drags";
}

TEST_F(FindMoveGuardTest, APressInTheMiddleOfAMoveAbandonsTheRest)
{
    Show(kCases[0]);
    Locate();
    page.desktop.MoveCursor(kUserCursor);
    bool first = true;
    // onInput sees each logged input line. At the first "up left", the user's button goes down.
    page.desktop.onInput = [&](const std::string& line) {
        if (line == "up left" && first) {
            first = false;
            page.desktop.SetUserButton(MouseButton::Left, true); // the user takes the mouse
        }
    };
    page.desktop.TakeLog();
    EXPECT_FALSE(board.FindMove(true, true));
    const std::string log = page.desktop.TakeLog();
    // Only the first piece's press goes out before the move is abandoned.
    EXPECT_EQ(Presses(log, page).size(), 1u) << log;
    // The pointer stays under the user's hand: a move back would drag with their button down.
    EXPECT_EQ(log.find("move ", log.find("up left")), std::string::npos) << log;
    EXPECT_STRCASEEQ(board.GetStatusText().c_str(), " Waiting");
}

TEST_F(FindMoveGuardTest, NoPressLandsOnAnotherWindowOrOutsideTheGame)
{
    struct Obstacle
    {
        const char* name;
        std::function<void(GamePage&)> apply;
    };
    // Each obstacle changes the desktop's windows so that a press could miss the game window.
    const Obstacle obstacles[] = {
        {"a window raised over the game",
         [](GamePage& p) {
             p.desktop.SetWindows({ScriptedDesktop::Window(9, "Editor", "Gedit", {100, 80, 1100, 900}),
                                   ScriptedDesktop::Window(GamePage::kBrowser, "Glimmerhob - Chromium",
                                                           "Chromium", p.window)});
         }},
        {"the window resized since the capture",
         [](GamePage& p) {
             Rect bigger = p.window;
             bigger.right += 40;
             p.desktop.SetWindows(
                 {ScriptedDesktop::Window(GamePage::kBrowser, "Glimmerhob - Chromium", "Chromium", bigger)});
         }},
        {"the window closed", [](GamePage& p) { p.desktop.SetWindows({}); }},
    };
    for (const Obstacle& obstacle : obstacles) {
        // A fresh page and board for each obstacle, so one obstacle's windows do not affect the
        // next.
        GamePage fresh;
        CGlimmerhobBoard b(fresh.desktop);
        sim::Scene scene;
        scene.grid[2] = kA, scene.grid[7] = kB, scene.grid[13] = kC;
        fresh.Show(scene);
        ASSERT_TRUE(b.EnsureGameWindow());
        for (int tries = 0; tries < 6 && !b.m_screen.LocateGameArea(); ++tries) {
        }
        // The board is read before the obstacle appears. FindMove is then called with false as its
        // first argument.
        b.ReadScreen(true);
        // The obstacle comes after the game window was brought to the front for the clicks.
        fresh.desktop.onInput = [&](const std::string& line) {
            // The obstacle is applied at the moment the game window is raised, just before any
            // press would go out.
            if (line == "foreground 7") obstacle.apply(fresh);
        };
        fresh.desktop.TakeLog();
        EXPECT_FALSE(b.FindMove(false, true)) << obstacle.name;
        EXPECT_TRUE(Presses(fresh.desktop.TakeLog(), fresh).empty()) << obstacle.name;
    }
}

} // namespace

namespace {

TEST(ReadScreenGuard, AGameAreaPartlyOffScreenIsNotRead)
{
    GamePage page;
    // The window starts at x 700 and is 1024 wide, so the anchor is on screen while the board's
    // right part runs past it.
    page.window = {700, 80, 700 + 1024, 80 + 768}; // the anchor on screen, the board's right part off it
    page.desktop.SetWindows(
        {ScriptedDesktop::Window(GamePage::kBrowser, "Glimmerhob - Chromium", "Chromium", page.window)});
    sim::Scene scene;
    scene.grid[2] = kA, scene.grid[7] = kB, scene.grid[13] = kC;
    page.Show(scene);
    CGlimmerhobBoard board(page.desktop);
    ASSERT_TRUE(board.EnsureGameWindow());
    for (int tries = 0; tries < 6 && !board.m_screen.LocateGameArea(); ++tries) {
    }
    // Reading must fail even though the anchor was found.
    ASSERT_NE(board.m_screen.GetAnchor(), (Point{0, 0}));
    page.desktop.TakeLog();
    EXPECT_FALSE(board.FindMove(true, true));
    EXPECT_EQ(page.desktop.TakeLog(), "");
    EXPECT_FALSE(board.m_bBoardFound);
    EXPECT_STRCASEEQ(board.GetStatusText().c_str(), " Waiting");
}

TEST(ReadScreenGuard, TheAnchorOfAnotherWindowIsNeverUsed)
{
    GamePage page;
    sim::Scene scene;
    scene.grid[2] = kA, scene.grid[7] = kB, scene.grid[13] = kC;
    page.Show(scene);
    CGlimmerhobBoard board(page.desktop);
    ASSERT_TRUE(board.EnsureGameWindow());
    for (int tries = 0; tries < 6 && !board.m_screen.LocateGameArea(); ++tries) {
    }
    // The board's window changes behind the locator's back (the window asked for a new search).
    board.SetGameWindow(GamePage::kOther);
    page.desktop.TakeLog();
    // After the window changes, the read fails and the following FindMove presses nothing.
    EXPECT_FALSE(board.ReadScreen(true));
    board.FindMove(false, true);
    EXPECT_TRUE(Presses(page.desktop.TakeLog(), page).empty());
}

} // namespace
