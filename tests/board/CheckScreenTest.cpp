// The screen check on every screen the reference game shows, with and without clicks,
// automatic play and Always play again: what it says, counts, pauses for and clicks.
#include "board/CGlimmerhobBoard.h"
#include "resources/ResourceIds.h"
#include "sim/render/RandomScene.h"
#include "tests/board/GamePage.h"

#include <gtest/gtest.h>

using sim::ScreenKind;

namespace {

// Finds the game window and its anchor, as the first cycles of a session do.
void Locate(CGlimmerhobBoard& board)
{
    ASSERT_TRUE(board.EnsureGameWindow());
    // LocateGameArea gets up to six calls and returns at the first success. FAIL inside this
    // helper returns only from the helper, and the calling test carries on with the failure
    // recorded.
    for (int tries = 0; tries < 6; ++tries)
        if (board.m_screen.LocateGameArea()) return;
    FAIL() << "the anchor was not found in six phases";
}

sim::Scene OnScreen(sim::ScreenScene screen)
{
    // Only a playing screen gets a random board with pieces. Every other screen starts from an
    // empty scene, and the screen itself is set in both cases.
    sim::Scene scene = screen.kind == ScreenKind::Playing ? sim::RandomScene(5) : sim::Scene{};
    scene.screen = screen;
    return scene;
}

// An empty area makes a row compare exact press points instead.
constexpr Rect kNoArea{};
constexpr Rect kPlayAgainButton{128, 423, 241, 451}; // game coordinates, right and bottom exclusive
constexpr Rect kOkButton{121, 168, 162, 195};

// One read of one screen: the screen, whether clicks are allowed, automatic play and Always play
// again are the inputs. The rest is what the board must show afterwards. games and tokens are
// totals after a single read, so the best score must equal tokens.
struct Row
{
    const char* name;
    sim::ScreenScene screen;
    bool clicks, autoPlay, always;
    const char* status;
    int pause;
    std::vector<Point> presses; // exact game points
    Rect pressArea;             // or one press somewhere in here
    int games, tokens;
    bool gameOver, boardFound;
};

// clang-format off
const Row kRows[] = {
    // name, screen, clicks, auto, always, status, pause, presses, press area, games, tokens, over, found
    {"game end, playing on", {ScreenKind::GameEnd, 25}, true, true, true, "Monitoring game", 1500, {{170, 357}}, kNoArea, 1, 25, false, false},
    {"game end, stop after it", {ScreenKind::GameEnd, 25}, true, true, false, "Monitoring game", 1000, {}, kNoArea, 1, 25, true, false},
    {"game end, hint", {ScreenKind::GameEnd, 25}, false, false, true, "Monitoring game", 1500, {}, kNoArea, 1, 25, false, false},
    {"game end, hint, stop after it", {ScreenKind::GameEnd, 25}, false, false, false, "Monitoring game", 1000, {}, kNoArea, 1, 25, false, false},
    {"game end, dark number", {ScreenKind::GameEnd, 307, 0, 1}, true, true, true, "Monitoring game", 1500, {{170, 357}}, kNoArea, 1, 307, false, false},
    {"final, playing on", {ScreenKind::Final, 40}, true, true, true, "Monitoring game", 1500, {}, kPlayAgainButton, 1, 40, false, false},
    {"final, not automatic", {ScreenKind::Final, 40}, true, false, true, "Monitoring game", 1500, {}, kNoArea, 1, 40, false, false},
    {"final, hint during automatic play", {ScreenKind::Final, 40}, false, true, true, "Monitoring game", 1500, {}, kNoArea, 1, 40, false, false},
    {"final with no tokens", {ScreenKind::Final, 0}, true, true, false, "Monitoring game", 1000, {}, kNoArea, 1, 0, true, false},
    {"transition", {ScreenKind::Transition}, true, true, true, "Monitoring game", 500, {}, kNoArea, 0, 0, false, false},
    {"message, play hint", {ScreenKind::Message}, true, false, true, "Monitoring game", 500, {}, kOkButton, 0, 0, false, false},
    {"message, hint during automatic play", {ScreenKind::Message}, false, true, true, "Monitoring game", 500, {}, kNoArea, 0, 0, false, false},
    {"dialog 0", {ScreenKind::Dialog, 0, 0}, true, true, true, "Monitoring game", 500, {{280, 368}}, kNoArea, 0, 0, false, false},
    {"dialog 1", {ScreenKind::Dialog, 0, 1}, true, true, true, "Monitoring game", 500, {{298, 301}}, kNoArea, 0, 0, false, false},
    {"dialog 2", {ScreenKind::Dialog, 0, 2}, true, true, true, "Monitoring game", 500, {{298, 287}}, kNoArea, 0, 0, false, false},
    {"dialog 3", {ScreenKind::Dialog, 0, 3}, true, true, true, "Monitoring game", 500, {{221, 292}}, kNoArea, 0, 0, false, false},
    {"dialog 4", {ScreenKind::Dialog, 0, 4}, true, true, true, "Monitoring game", 500, {{221, 292}}, kNoArea, 0, 0, false, false},
    {"dialog, hint", {ScreenKind::Dialog, 0, 4}, false, false, true, "Monitoring game", 500, {}, kNoArea, 0, 0, false, false},
    {"playing, automatic", {ScreenKind::Playing}, true, true, true, "Playing", 0, {}, kNoArea, 0, 0, false, true},
    {"playing, hint", {ScreenKind::Playing}, false, false, true, "Monitoring game", 0, {}, kNoArea, 0, 0, false, true},
};
// clang-format on

// Test names carry the case; this keeps the listings readable.
void PrintTo(const Row& c, std::ostream* out)
{
    *out << c.name;
}

class CheckScreenTest : public ::testing::TestWithParam<Row>
{
};

TEST_P(CheckScreenTest, SaysCountsPausesAndClicks)
{
    // Each row starts from a fresh page and board, so no count carries over between rows.
    const Row& row = GetParam();
    GamePage page;
    page.Show(OnScreen(row.screen));
    CGlimmerhobBoard board(page.desktop);
    board.m_bAutoPlay = row.autoPlay;
    board.m_bAlwaysPlayAgain = row.always;
    Locate(board);
    // Clears the input logged while locating, so only presses made by ReadScreen are compared.
    page.desktop.TakeLog();

    board.ReadScreen(row.clicks);

    EXPECT_EQ(board.GetStatusText(), row.status);
    EXPECT_EQ(board.m_nPauseAfterCycle, row.pause);
    const std::vector<Point> presses = Presses(page.desktop.TakeLog(), page);
    // With no area, the exact list of presses must match, and that list may be empty. With an
    // area, exactly one press must land inside it.
    if (row.pressArea.IsEmpty()) {
        EXPECT_EQ(presses, row.presses);
    } else {
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_TRUE(row.pressArea.Contains(presses[0])) << presses[0].x << "," << presses[0].y;
    }
    EXPECT_EQ(board.m_nGames, row.games);
    EXPECT_EQ(board.m_nTokens, row.tokens);
    EXPECT_EQ(board.m_nBest, row.tokens);
    EXPECT_EQ(board.m_bGameOver, row.gameOver);
    EXPECT_EQ(board.m_bBoardFound, row.boardFound);
    // The pieces are shown exactly when the board is found.
    EXPECT_EQ(board.m_bShowPieces, row.boardFound);

    // The same end screen read again counts nothing more.
    board.ReadScreen(row.clicks);
    EXPECT_EQ(board.m_nGames, row.games);
    EXPECT_EQ(board.m_nTokens, row.tokens);
}

// Each row's name becomes its test name, with every character that is not a letter or digit turned
// into '_', e.g. "dialog 0" becomes dialog_0.
INSTANTIATE_TEST_SUITE_P(Screens, CheckScreenTest, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(CheckScreen, NothingKnownCountsConsecutiveReadsAndForgetsTheWindow)
{
    GamePage page;
    // The playing board without its blue gem: the anchor is there, nothing else is known.
    page.Show(OnScreen({ScreenKind::Playing}), [&](CExtBitmap& p) {
        // Paints a light patch from x - 4 to x + 12 and y - 4 to y + 14 around that spot on the
        // page.
        const int x = page.layout.originX + 20 + 461, y = page.layout.originY + 50 + 104;
        sim::FillRect(p, {x - 4, y - 4, x + 12, y + 14}, 0x00E0E0E0);
    });
    CGlimmerhobBoard board(page.desktop);
    Locate(board);
    // Reads 1 to 10 each fail, raise the count by one and keep the game window.
    for (int read = 1; read <= 10; ++read) {
        EXPECT_FALSE(board.ReadScreen(true));
        EXPECT_EQ(board.m_nUnrecognisedReads, read);
        EXPECT_EQ(board.GetStatusText(), " Waiting");
        EXPECT_EQ(board.GameWindow(), GamePage::kBrowser) << "read " << read;
    }
    // The eleventh read drops the window, so GameWindow returns 0.
    EXPECT_FALSE(board.ReadScreen(true));
    EXPECT_EQ(board.m_nUnrecognisedReads, 11);
    EXPECT_EQ(board.GameWindow(), 0u) << "more than ten reads of nothing: the window is looked for again";

    // A read that knows the screen starts the count again.
    page.Show(OnScreen({ScreenKind::Transition}));
    // The window has to be found again before a read can recognise anything.
    board.EnsureGameWindow();
    board.ReadScreen(true);
    EXPECT_EQ(board.m_nUnrecognisedReads, 0);
}

TEST(CheckScreen, ResultsAddUpOverGamesAndTheBestIsKept)
{
    GamePage page;
    CGlimmerhobBoard board(page.desktop);
    board.m_bAlwaysPlayAgain = false; // no click between the reads
    for (const int tokens : {30, 120, 45}) {
        page.Show(OnScreen({ScreenKind::Transition}));
        // Locate runs only while the anchor is still zero. Later games reuse the anchor already
        // found.
        if (board.m_screen.GetAnchor() == Point{0, 0}) Locate(board);
        board.ReadScreen(true);
        page.Show(OnScreen({ScreenKind::GameEnd, tokens}));
        board.ReadScreen(true);
        // The second read of the same end screen adds nothing. So the totals are 30 + 120 + 45 =
        // 195 over three games, with 120 kept as the best.
        board.ReadScreen(true);
    }
    EXPECT_EQ(board.m_nGames, 3);
    EXPECT_EQ(board.m_nTokens, 195);
    EXPECT_EQ(board.m_nBest, 120);
}

TEST(ReadNumber, ReadsBothDigitSets)
{
    GamePage page;
    CGlimmerhobBoard board(page.desktop);
    for (const int number : {0, 7, 25, 1999, 80416}) {
        // The screen's last field is number % 2, so odd and even numbers draw with different digit
        // sets and both sets are read.
        const CExtBitmap area = sim::RenderGameArea(OnScreen({ScreenKind::GameEnd, number, 0, number % 2}));
        EXPECT_EQ(board.ReadNumber(area, 350, 189), number);
    }
    CExtBitmap blank;
    blank.Create(514, 420, 0x00FFFFFF);
    // A plain white area holds no digits and reads as 0.
    EXPECT_EQ(board.ReadNumber(blank, 350, 189), 0);
}

} // namespace

TEST(ReadNumber, ManyDigitsSaturateInsteadOfOverflowing)
{
    GamePage page;
    CGlimmerhobBoard board(page.desktop);
    CExtBitmap area;
    area.Create(514, 420, 0x00808080);
    // "3111111111", each digit where the scan looks after the one before: past the largest int.
    auto paste = [&](int id, int x) {
        CExtBitmap digit;
        digit.LoadFromResource(id);
        for (int y = 0; y < digit.m_nHeight; ++y)
            for (int dx = 0; dx < digit.m_nWidth; ++dx)
                if (digit.GetPixel(dx, y) != 0x000000FF)
                    area.SetPixel(x + dx, 189 + y, digit.GetPixel(dx, y));
    };
    paste(res::IDB_DIGIT_3, 350);
    // The 3 sits at 350 and nine 1s follow at 356, 361, ... 396, five apart. The ten digits make
    // 3111111111, above 2147483647, so the reading must stop at the largest int.
    for (int i = 0; i < 9; ++i)
        paste(res::IDB_DIGIT_1, 356 + i * 5);
    EXPECT_EQ(board.ReadNumber(area, 350, 189), 2147483647);
}
