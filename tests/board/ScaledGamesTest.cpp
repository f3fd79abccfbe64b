// The game drawn larger, as a browser on a desktop at 125-200 % shows it: whole games played by
// the real play cycle on the simulated desktop at each scale, smoothed and sharp, and random
// boards read through the whole locate-capture-read path at 150 % exactly as at 100 %.
#include "board/CGlimmerhobBoard.h"
#include "tests/board/WholeGameChecks.h"
#include "sim/desktop/PageScale.h"
#include "sim/desktop/SimDesktop.h"
#include "sim/game/HitBoxes.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Raster.h"
#include "sim/render/Render.h"
#include "tests/support/ScriptedDesktop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A page small enough to fit a 2560 x 1600 screen at 200 %, the final result's box still on it.
constexpr sim::PageLayout kPage{760, 540, 90, 20};

struct ScaleCase
{
    double factor;
    bool sharp;
};

void PrintTo(const ScaleCase& c, std::ostream* out)
{
    *out << c.factor << (c.sharp ? " sharp" : " smooth");
}

sim::SimDesktopOptions ScaledOptions(const ScaleCase& c, std::uint32_t seed)
{
    sim::SimDesktopOptions options;
    options.rules.seed = seed;
    options.rules.triplesPerGame = 2;
    options.rules.interruptPercent = 60; // messages and dialogs in every game or two
    options.page = kPage;
    options.scale = c.factor;
    options.sharpPage = c.sharp;
    options.screenWidth = 2560;
    options.screenHeight = 1600;
    // The page, the chrome and a little blank beyond them, at the device scale.
    const int width = int(std::ceil(kPage.width * c.factor)) + 24;
    const int height = int(std::ceil((kPage.height + sim::kBrowserChromeHeight) * c.factor)) + 16;
    options.window = {70, 50, 70 + width, 50 + height};
    return options;
}

// Plays on virtual time until `games` games are counted, or fails after two virtual minutes
// without one.
std::string Play(CGlimmerhobBoard& board, int games)
{
    EndAfterGames(board, games);
    board.m_nHalfPeriod = 500;
    board.m_bAutoPlay = true;
    board.StartPlay();
    while (board.IsPlaying())
        std::this_thread::sleep_for(2ms);
    return board.WorkerEndReason();
}

// What a press hit, judged on the device pixel pressed: the named box (capture coordinates)
// only when the whole device pixel lies inside it scaled, so a press on a box's blurred edge,
// which a browser may give to either side, counts as a miss.
struct PressKinds
{
    int pieces = 0, playAgain = 0, ok = 0, otherButtons = 0;
    std::vector<std::string> misses;
};

PressKinds Classify(const std::string& log, const sim::SimDesktopOptions& options)
{
    const double s = options.scale;
    const int pageLeft = options.window.left;
    const int pageTop = options.window.top + int(std::lround(sim::kBrowserChromeHeight * s));
    const auto inside = [&](const sim::paint::Rect& box, int dx, int dy) {
        const double left = (kPage.originX + sim::kGameToCaptureX + box.left) * s;
        const double top = (kPage.originY + sim::kGameToCaptureY + box.top) * s;
        return dx >= left && dy >= top && dx + 1 <= left + box.width * s && dy + 1 <= top + box.height * s;
    };
    PressKinds kinds;
    int x = 0, y = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (std::sscanf(line.c_str(), "move %d,%d", &x, &y) == 2 || !line.starts_with("down ")) continue;
        const int dx = x - pageLeft, dy = y - pageTop;
        bool hit = false;
        for (int i = 0; i < sim::kSceneGridPlaces; ++i)
            if (inside(sim::GridPlaceBox(i), dx, dy)) ++kinds.pieces, hit = true;
        if (inside(sim::layout::kPlayAgainHit, dx, dy)) ++kinds.playAgain, hit = true;
        if (inside(sim::layout::kOkButton, dx, dy)) ++kinds.ok, hit = true;
        for (int place = 0; place < 3; ++place)
            if (inside(sim::layout::DialogButton(place), dx, dy)) ++kinds.otherButtons, hit = true;
        if (inside(sim::layout::kGameEndContinue, dx, dy) || inside(sim::kConfirmBox, dx, dy))
            ++kinds.otherButtons, hit = true;
        if (!hit) kinds.misses.push_back(std::to_string(x) + "," + std::to_string(y));
    }
    return kinds;
}

class ScaledGames : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(ScaledGames, CountAsTheGameDoesAndPressInsideTheScaledHitBoxes)
{
    const sim::SimDesktopOptions options = ScaledOptions(GetParam(), 61);
    sim::SimDesktop desktop(options);
    CGlimmerhobBoard board(desktop);
    ASSERT_EQ(Play(board, 3), "enough") << board.GetStatusText() << " / " << board.GetWaitReason() << ", "
                                        << board.m_nGames << " games counted";

    ExpectSameCount(board, desktop);
    EXPECT_NEAR(board.m_screen.Scale().factor, GetParam().factor, 1e-9);
    EXPECT_EQ(board.m_screen.Scale().filter, GetParam().sharp ? ScaleFilter::Sharp : ScaleFilter::Smooth);

    const PressKinds kinds = Classify(desktop.Log(), options);
    EXPECT_GT(kinds.pieces, 0);
    EXPECT_GT(kinds.playAgain, 0);
    EXPECT_GT(kinds.ok, 0);
    EXPECT_TRUE(kinds.misses.empty()) << kinds.misses.size() << " presses on no whole hit box, the first at "
                                      << kinds.misses[0];
}

INSTANTIATE_TEST_SUITE_P(WholeGames, ScaledGames,
                         ::testing::Values(ScaleCase{1.25, false}, ScaleCase{1.5, false}, ScaleCase{1.75, false},
                                           ScaleCase{2.0, false}, ScaleCase{1.5, true}, ScaleCase{2.0, true}),
                         [](const auto& info) {
                             char name[32];
                             std::snprintf(name, sizeof name, "x%03d_%s", int(std::lround(info.param.factor * 100)),
                                           info.param.sharp ? "sharp" : "smooth");
                             return std::string(name);
                         });

// --- hold-out boards through the whole read ---

// Everything the read found: each place's piece and reference point, and the ready flag.
std::string Describe(const BoardSnapshot& snapshot)
{
    std::string out;
    const auto card = [&out](const Card& c) {
        out += c.m_nShape == 0 ? std::string("-") :
                                 std::to_string(c.m_nShape) + std::to_string(c.m_nColor) + std::to_string(c.m_nEyes) +
                                     std::to_string(c.m_nStalks) + "@" + std::to_string(c.m_x) + "," +
                                     std::to_string(c.m_y);
        out += ' ';
    };
    for (const Card& c : snapshot.m_grid)
        card(c);
    for (const Card& c : snapshot.m_held)
        card(c);
    return out + (snapshot.m_bReady ? "ready" : "not ready");
}

// The pieces of the scene as a read names them (without reference points).
std::string Truth(const sim::Scene& scene)
{
    std::string out;
    for (const auto& piece : scene.grid)
        out += piece ? std::to_string(piece->shape) + std::to_string(piece->color) + std::to_string(piece->eyes) +
                           std::to_string(piece->stalks) + " "
                     : "- ";
    return out;
}

std::string PiecesOf(const BoardSnapshot& snapshot)
{
    std::string out;
    for (const Card& c : snapshot.m_grid)
        out += c.m_nShape == 0 ? std::string("- ") :
                                 std::to_string(c.m_nShape) + std::to_string(c.m_nColor) +
                                     std::to_string(c.m_nEyes) + std::to_string(c.m_nStalks) + " ";
    return out;
}

struct Read
{
    std::string all;    // Describe
    std::string pieces; // PiecesOf
};

// Shows the scene's page at `factor` (smoothed) in a window at an odd place of a large screen and
// reads it as a play cycle does: locate, capture the game area, read the pieces.
Read ReadAt(const sim::Scene& scene, double factor)
{
    const CExtBitmap page = sim::RenderWindow(scene, kPage);
    const CExtBitmap shown = factor == 1.0 ? page : sim::EnlargePicture(page, factor, false);
    const Rect window{131, 77, 131 + shown.m_nWidth, 77 + shown.m_nHeight};
    CExtBitmap screen;
    screen.Create(2560, 1600, 0x00303030);
    sim::CopyRect(shown, 0, 0, screen, window.left, window.top, shown.m_nWidth, shown.m_nHeight);
    ScriptedDesktop desktop;
    desktop.SetWindows({ScriptedDesktop::Window(7, "Glimmerhob - Chromium", "Chromium", window)});
    desktop.SetScreen(screen);

    CGlimmerhobBoard board(desktop);
    if (!board.EnsureGameWindow()) return {"no game window", ""};
    // A second between reads, as play cycles are: a game at a scale is taken only once the
    // browser's zoom reset is due.
    for (int tries = 0; tries < 12; ++tries, desktop.Sleep(1000))
        if (board.ReadScreen(false)) {
            std::lock_guard lock(board.m_csBoard);
            return {Describe(board.m_snapshot), PiecesOf(board.m_snapshot)};
        }
    return {"not read: " + board.GetStatusText() + " / " + board.GetWaitReason(), ""};
}

TEST(ScaledRead, HoldOutBoardsAt150ReadAsAt100AndAsDrawn)
{
    for (std::uint64_t seed = 7100; seed < 7108; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const sim::Scene scene = sim::RandomScene(seed);
        const Read at100 = ReadAt(scene, 1.0);
        EXPECT_EQ(ReadAt(scene, 1.5).all, at100.all);
        EXPECT_EQ(at100.pieces, Truth(scene));
    }
}

} // namespace
