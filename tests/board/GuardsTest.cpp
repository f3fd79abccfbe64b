// The guards of a read and of every press: each way a read can fail, with the status, the reason
// and the flags it leaves, and every place the board presses tried against each thing that must
// stop a press. Also the small counting guards of the end screens.
#include "board/CGlimmerhobBoard.h"
#include "resources/ResourceIds.h"
#include "resources/Resources.h"
#include "tests/board/GamePage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <thread>

using sim::ScreenKind;

namespace {

constexpr sim::Piece kA{1, 1, 1, 1}, kB{1, 1, 2, 2}, kC{1, 1, 3, 3};
constexpr Point kUserCursor{640, 1000};

sim::Scene Playing()
{
    sim::Scene scene;
    scene.grid[2] = kA, scene.grid[7] = kB, scene.grid[13] = kC;
    return scene;
}

std::string Text(int id)
{
    std::string text;
    res::LoadString(id, text);
    return text;
}

struct Located
{
    GamePage page;
    CGlimmerhobBoard board{page.desktop};

    explicit Located(const sim::Scene& scene)
    {
        page.Show(scene);
        page.desktop.MoveCursor(kUserCursor);
        EXPECT_TRUE(board.EnsureGameWindow());
        for (int tries = 0; tries < 6 && !board.m_screen.LocateGameArea(); ++tries) {
        }
        EXPECT_NE(board.m_screen.GetAnchor(), (Point{0, 0}));
        EXPECT_TRUE(board.ReadScreen(false)); // the board was read and is shown
    }
    void Windows(std::vector<WindowInfo> windows) { page.desktop.SetWindows(std::move(windows)); }
    WindowInfo Browser(Rect rect) const
    {
        return ScriptedDesktop::Window(GamePage::kBrowser, "Glimmerhob - Chromium", "Chromium", rect);
    }
};

struct ReadFailure
{
    const char* name;
    std::function<void(Located&)> make;
    int status;
    const char* reason;
    bool windowKept; // the game window stays chosen
    // Only the capture and its checks: a live 8-bit display already fails the game search.
    bool captureOnly = false;
};

const ReadFailure kReadFailures[] = {
    {"capture failed", [](Located& l) {
         l.page.desktop.failCapture = [](const Rect& r) { return r.Width() == 514 && r.Height() == 420; };
     }, res::IDS_WAITING,
     Board::kWaitCaptureFailed, false},
    {"8-bit display", [](Located& l) { l.page.desktop.SetDepth(8); }, res::IDS_256_COLORS,
     Board::kWait8Bit, false, true},
    {"button held", [](Located& l) { l.page.desktop.SetUserButton(MouseButton::Left, true); },
     res::IDS_WAITING, Board::kWaitButtonHeld, true},
    {"wrong window", [](Located& l) { l.board.SetGameWindow(GamePage::kOther); },
     res::IDS_WAITING, Board::kWaitNotFound, false},
    {"area off screen",
     [](Located& l) {
         l.page.window = {700, 80, 700 + 1024, 80 + 768}; // the anchor on screen, the board's right part off it
         l.Windows({l.Browser(l.page.window)});
         l.page.Show(Playing());
     },
     res::IDS_WAITING, Board::kWaitOffScreen, true},
    {"minimised",
     [](Located& l) {
         WindowInfo w = l.Browser(l.page.window);
         w.minimised = true;
         l.Windows({w});
     },
     res::IDS_WAITING, Board::kWaitMinimised, true},
    {"minimised, searched afresh",
     [](Located& l) {
         WindowInfo w = l.Browser(l.page.window);
         w.minimised = true;
         l.Windows({w});
         l.board.SetGameWindow(0); // as the window asks for a new search
     },
     res::IDS_WAITING, Board::kWaitMinimised, false},
    {"game not found", [](Located& l) { l.Windows({}); }, res::IDS_GAME_NOT_FOUND,
     Board::kWaitNotFound, false},
};

TEST(ReadGuards, EachFailureSaysWhyAndLeavesNoBoardToPlay)
{
    for (const ReadFailure& f : kReadFailures) {
        SCOPED_TRACE(f.name);
        Located l(Playing());
        ASSERT_TRUE(l.board.m_bShowPieces);
        f.make(l);
        l.page.desktop.TakeLog();

        if (f.captureOnly) {
            Rect game;
            l.board.GetGameRect(game);
            l.board.ReadBoard(&game, nullptr);
        } else {
            EXPECT_FALSE(l.board.FindMove(true, true));
        }

        EXPECT_STRCASEEQ(l.board.GetStatusText().c_str(), Text(f.status).c_str());
        EXPECT_EQ(l.board.GetWaitReason(), f.reason);
        EXPECT_FALSE(l.board.m_bBoardFound);
        EXPECT_EQ(l.board.GameWindow(), f.windowKept ? GamePage::kBrowser : 0u);
        EXPECT_TRUE(Presses(l.page.desktop.TakeLog(), l.page).empty());
    }
}

// --- every press site against every reason not to press ---

struct Site
{
    const char* name;
    sim::Scene screen;
};

const Site kSites[] = {
    {"a piece of the move", Playing()},
    {"game end", ScreenScene(ScreenKind::GameEnd, 25)},
    {"Play Again", ScreenScene(ScreenKind::Final, 25)},
    {"message OK", ScreenScene(ScreenKind::Message)},
    {"dialog button", ScreenScene(ScreenKind::Dialog, 0, 1)},
};

enum class Obstacle { None, Cover, ButtonHeld, Stop, OutsideTheGame, Moved, PointerMoved };

const std::pair<Obstacle, const char*> kObstacles[] = {
    {Obstacle::None, "nothing in the way"},
    {Obstacle::Cover, "a window raised over the game"},
    {Obstacle::ButtonHeld, "the user's button held"},
    {Obstacle::Stop, "a Stop"},
    {Obstacle::OutsideTheGame, "the point no longer in the game"},
    {Obstacle::Moved, "the window moved by a few pixels"},
    {Obstacle::PointerMoved, "the user's pointer moved"},
};

// A board in automatic play on one site's screen, the game located, the user's pointer away
// from it and the input log taken.
struct AtSite
{
    GamePage page;
    CGlimmerhobBoard board{page.desktop};

    explicit AtSite(const Site& site)
    {
        page.Show(site.screen);
        board.m_bAutoPlay = true;
        page.desktop.MoveCursor(kUserCursor);
        EXPECT_TRUE(board.EnsureGameWindow());
        for (int tries = 0; tries < 6 && !board.m_screen.LocateGameArea(); ++tries) {
        }
        page.desktop.TakeLog();
    }
};

TEST(PressGuards, EveryPressSiteRefusesEveryObstacleAndPutsThePointerBack)
{
    for (const Site& site : kSites) {
        for (const auto& entry : kObstacles) {
            const Obstacle obstacle = entry.first;
            const char* obstacleName = entry.second;
            SCOPED_TRACE(std::string(site.name) + ", " + obstacleName);
            AtSite at(site);
            ASSERT_NE(at.board.m_screen.GetAnchor(), (Point{0, 0}));
            GamePage& page = at.page;
            CGlimmerhobBoard& board = at.board;

            // The obstacle comes when the pointer has been put on the point to press.
            bool applied = false;
            std::thread stopper;
            const Point userElsewhere{page.window.left + 300, page.window.top + 300};
            const std::string putBack = "move " + std::to_string(kUserCursor.x) + "," + std::to_string(kUserCursor.y);
            page.desktop.onInput = [&](const std::string& line) {
                // A user fighting for the mouse takes the pointer away whenever Quorrel puts it
                // somewhere (Quorrel putting it back to the user's place aside).
                if (obstacle == Obstacle::PointerMoved && line.starts_with("move ") && line != putBack &&
                    line != "move " + std::to_string(userElsewhere.x) + "," + std::to_string(userElsewhere.y)) {
                    applied = true;
                    page.desktop.MoveCursor(userElsewhere);
                    return;
                }
                if (applied || !line.starts_with("move ")) return;
                applied = true;
                switch (obstacle) {
                case Obstacle::None:
                    break;
                case Obstacle::Cover:
                    page.desktop.SetWindows({ScriptedDesktop::Window(9, "Editor", "Gedit", {0, 0, 1280, 1024}),
                                             ScriptedDesktop::Window(GamePage::kBrowser, "Glimmerhob - Chromium",
                                                                     "Chromium", page.window)});
                    break;
                case Obstacle::ButtonHeld:
                    page.desktop.SetUserButton(MouseButton::Left, true);
                    break;
                case Obstacle::Stop:
                    stopper = std::thread([&board] { board.StopPlay(false); });
                    while (!board.IsStopRequested())
                        std::this_thread::yield();
                    break;
                case Obstacle::OutsideTheGame: {
                    // The window moved right to just left of the point: the point still lies in
                    // the game's window, but the game area now starts right of it.
                    Point point;
                    std::sscanf(line.c_str(), "move %d,%d", &point.x, &point.y);
                    Rect moved = page.window;
                    moved.left = point.x - 10, moved.right = moved.left + page.window.Width();
                    page.desktop.SetWindows({ScriptedDesktop::Window(GamePage::kBrowser, "Glimmerhob - Chromium",
                                                                     "Chromium", moved)});
                    break;
                }
                case Obstacle::Moved: {
                    Rect moved = page.window;
                    moved.left += 6, moved.right += 6;
                    page.desktop.SetWindows({ScriptedDesktop::Window(GamePage::kBrowser, "Glimmerhob - Chromium",
                                                                     "Chromium", moved)});
                    break;
                }
                case Obstacle::PointerMoved:
                    break;
                }
            };
            if (obstacle == Obstacle::Stop) {
                board.StartPlay();
                while (board.IsPlaying())
                    std::this_thread::yield();
                if (stopper.joinable()) stopper.join();
            } else {
                board.FindMove(true, true);
            }
            const std::string log = page.desktop.TakeLog();
            EXPECT_TRUE(applied);
            EXPECT_EQ(log.find("down ") != std::string::npos, obstacle == Obstacle::None) << log;
            // The pointer goes back unless the user has it: held down where it was put (no
            // motion then, which would drag), or taken elsewhere.
            const std::size_t firstMove = log.find("move ");
            const Point putThere = [&] {
                Point p;
                std::sscanf(log.c_str() + firstMove, "move %d,%d", &p.x, &p.y);
                return p;
            }();
            const Point expected = obstacle == Obstacle::ButtonHeld     ? putThere
                                   : obstacle == Obstacle::PointerMoved ? userElsewhere
                                                                        : kUserCursor;
            EXPECT_EQ(page.desktop.CursorPos(), expected) << log;
            if (obstacle == Obstacle::ButtonHeld)
                EXPECT_EQ(log.find("move ", firstMove + 1), std::string::npos) << log;
            EXPECT_FALSE(page.desktop.IsButtonDown(MouseButton::Left) && obstacle != Obstacle::ButtonHeld);
            // A press refused because play stops is no wait: the status stays as the read left it.
            if (obstacle == Obstacle::Stop) EXPECT_EQ(board.GetWaitReason(), "");
        }
    }
}

TEST(PressGuards, NoMotionOnceTheUserHoldsTheButtonAfterAPress)
{
    // The user presses while Quorrel's press is up again: the follow-up, the next piece and
    // the way back would all drag through the game with the user's button down.
    for (const Site& site : kSites) {
        SCOPED_TRACE(site.name);
        AtSite at(site);
        GamePage& page = at.page;
        CGlimmerhobBoard& board = at.board;
        page.desktop.onInput = [&](const std::string& line) {
            if (line.starts_with("up ")) page.desktop.SetUserButton(MouseButton::Left, true);
        };
        board.FindMove(true, true);
        const std::string log = page.desktop.TakeLog();
        const std::size_t up = log.find("up ");
        ASSERT_NE(up, std::string::npos) << log;
        EXPECT_EQ(log.find("move ", up), std::string::npos) << log;
        // A move has its follow-up press to make, and says why it does not.
        if (&site == &kSites[0]) EXPECT_EQ(board.GetWaitReason(), Board::kWaitButtonHeld);
    }
}

TEST(PressGuards, OnlyPointsInsideTheGameAreaMayBePressed)
{
    Located l(Playing());
    Rect game;
    l.board.GetGameRect(game);
    ASSERT_FALSE(game.IsEmpty());
    // Each point lies in the game's window, on the screen, with nothing above it.
    const std::pair<Point, bool> points[] = {
        {{game.left, game.top}, true},
        {{game.right - 1, game.bottom - 1}, true},
        {{game.left - 1, game.top + 100}, false},
        {{game.right, game.top + 100}, false},
        {{game.left + 100, game.top - 1}, false},
        {{game.left + 100, game.bottom}, false},
    };
    for (const auto& [point, allowed] : points) {
        SCOPED_TRACE(std::to_string(point.x) + "," + std::to_string(point.y));
        ASSERT_TRUE(l.page.window.Contains(point));
        l.page.desktop.MoveCursor(point);
        EXPECT_EQ(l.board.PressIsSafe(point), allowed);
    }
}

// --- the end screens' small guards ---

TEST(EndScreenGuards, TheScreenPictureShowsUntilItsButtonIsPressed)
{
    for (const bool clicks : {false, true}) {
        SCOPED_TRACE(clicks ? "pressed" : "hint");
        GamePage page;
        page.Show(ScreenScene(ScreenKind::Dialog, 0, 1));
        CGlimmerhobBoard board(page.desktop);
        ASSERT_TRUE(board.EnsureGameWindow());
        for (int tries = 0; tries < 6 && !board.m_screen.LocateGameArea(); ++tries) {
        }
        board.ReadScreen(clicks);
        EXPECT_EQ(board.m_bShowScreenPicture, !clicks);
    }
}

TEST(EndScreenGuards, TokensStopAtTheLargestNumberInsteadOfWrapping)
{
    GamePage page;
    page.Show(ScreenScene(ScreenKind::GameEnd, 25));
    CGlimmerhobBoard board(page.desktop);
    ASSERT_TRUE(board.EnsureGameWindow());
    for (int tries = 0; tries < 6 && !board.m_screen.LocateGameArea(); ++tries) {
    }
    board.m_nTokens = INT_MAX - 10;
    board.ReadScreen(false);
    EXPECT_EQ(board.m_nGames, 1);
    EXPECT_EQ(board.m_nTokens, INT_MAX);
}

TEST(EndScreenGuards, ADigitIsReadOnceThoughTheNextColumnsLookLikeOneToo)
{
    // Two ones four columns apart: the scan goes on five columns after a digit, so a digit's
    // own right part, or a neighbour closer than the game ever writes, is never a second digit.
    GamePage page;
    CGlimmerhobBoard board(page.desktop);
    CExtBitmap area;
    area.Create(514, 420, 0x00808080);
    CExtBitmap one;
    one.LoadFromResource(res::IDB_DIGIT_1);
    for (const int x : {350, 354})
        for (int y = 0; y < one.m_nHeight; ++y)
            for (int dx = 0; dx < one.m_nWidth; ++dx)
                if (one.GetPixel(dx, y) != 0x000000FF) area.SetPixel(x + dx, 189 + y, one.GetPixel(dx, y));
    EXPECT_EQ(board.ReadNumber(area, 350, 189), 1);
}

} // namespace
