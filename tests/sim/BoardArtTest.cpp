// The playing board as the engine's screen check and cutter see it.
#include "sim/cut/Cutter.h"
#include "sim/render/PieceArt.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"
#include "sim/render/ScreenArt.h"

#include "resources/ResourceIds.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The colour argument passed to every MatchAt call in the probe test.
constexpr COLORREF kWhite = 0x00FFFFFF;

// The probe test asserts that each loaded template is non-empty before any board is matched
// against it.
CExtBitmap Resource(int id)
{
    CExtBitmap picture;
    picture.LoadFromResource(id);
    return picture;
}

// Builds 182 scenes: the default empty scene, then 81 scenes that each fill the grid with one kind
// and the held row with the mirrored kind 80 - kind (kind 0 pairs with 80, kind 40 with itself),
// with busy set on even kinds, then 100 random scenes from seeds 0 to 99.
std::vector<sim::Scene> SomeBoards()
{
    std::vector<sim::Scene> boards{sim::Scene{}};
    for (int kind = 0; kind < 81; ++kind) {
        sim::Scene scene;
        scene.grid.fill(sim::PieceOfKind(kind));
        scene.held.fill(sim::PieceOfKind(80 - kind));
        scene.busy = kind % 2 == 0;
        boards.push_back(scene);
    }
    for (std::uint64_t seed = 0; seed < 100; ++seed)
        boards.push_back(sim::RandomScene(seed));
    return boards;
}

// The screen check tells the playing board by its gem, and by nothing the other screens show.
TEST(BoardArt, OnlyThePlayingBoardTestsMatchABoard)
{
    // Each probe places a template at (x, y) in the rendered game area with its own tolerance and
    // the expected outcome; only the two gem templates are expected to match on a board.
    struct Probe
    {
        int id, x, y;
        double tolerance;
        bool matches;
    };
    const Probe probes[] = {
        {res::IDB_BOARD_GEM, 461, 104, 28, true},
        {res::IDB_BOARD_GEM_EDGE, 461, 104, 28, true},
        {res::IDB_GAME_END_TEXT, 115, 196, 75, false},
        {res::IDB_GAME_END_TEXT2, 115, 194, 75, false},
        {res::IDB_TRANSITION_BAR, 217, 124, 28, false},
        {res::IDB_DIALOG_BUTTON_TEXT, 268, 313, 75, false},
        {res::IDB_DIALOG_BUTTON_TEXT, 268, 242, 75, false},
        {res::IDB_DIALOG_BUTTON_TEXT, 268, 237, 75, false},
        {res::IDB_DIALOG_BUTTON_TEXT, 201, 242, 75, false},
        {res::IDB_DIALOG_BUTTON_TEXT, 201, 247, 75, false},
    };
    // Each template is loaded once per id, so the five dialog-button probes share one map entry.
    std::map<int, CExtBitmap> templates;
    for (const Probe& t : probes) {
        templates[t.id] = Resource(t.id);
        ASSERT_FALSE(templates[t.id].IsEmpty()) << t.id;
    }
    // Indexes the scenes in SomeBoards order for failure messages; board 0 is the default empty
    // scene.
    int board = 0;
    for (const sim::Scene& scene : SomeBoards()) {
        const CExtBitmap area = sim::RenderGameArea(scene);
        for (const Probe& t : probes)
            EXPECT_EQ(templates[t.id].MatchAt(area, t.x, t.y, kWhite, t.tolerance), t.matches)
                << "board " << board << ", template " << t.id << " at (" << t.x << ", " << t.y << ")";
        ++board;
    }
}

// Pieces come from a cache of pictures; each must be exactly the piece drawn in place.
TEST(BoardArt, CachedPiecesEqualPiecesDrawnInPlace)
{
    const CExtBitmap empty = sim::RenderGameArea(sim::Scene{});
    // Renders one piece of each kind at grid place 6 and compares it over the whole 514 by 420
    // area with the empty board plus DrawPiece at 209, 252.
    for (int kind = 0; kind < 81; ++kind) {
        sim::Scene scene;
        scene.grid[6] = sim::PieceOfKind(kind);
        const CExtBitmap cached = sim::RenderGameArea(scene);
        CExtBitmap drawn = empty;
        sim::DrawPiece(drawn, 209, 252, *scene.grid[6]); // grid place 6's origin
        int differing = 0;
        for (int y = 0; y < 420; ++y)
            for (int x = 0; x < 514; ++x)
                if (cached.GetPixel(x, y) != drawn.GetPixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0) << "kind " << kind;
        // Keeps the comparison from passing vacuously: pixel (230, 290), 21 right and 38 down from
        // place 6's origin, must change once the piece is drawn.
        EXPECT_NE(cached.GetPixel(230, 290), empty.GetPixel(230, 290)) << "kind " << kind << " is drawn";
    }
}

TEST(BoardArt, WindowShowsTheGameAreaAtTheGamesOriginPlus20And50)
{
    const sim::Scene scene = sim::RandomScene(7);
    const CExtBitmap area = sim::RenderGameArea(scene);
    // Checks the default layout and a 900 by 600 page with origin (150, 90); for the second, area
    // pixel (0, 0) is read at page (170, 140).
    for (const sim::PageLayout layout : {sim::PageLayout{}, sim::PageLayout{900, 600, 150, 90}}) {
        const CExtBitmap page = sim::RenderWindow(scene, layout);
        ASSERT_EQ(page.GetSize(), std::make_pair(layout.width, layout.height));
        int differing = 0;
        for (int y = 0; y < 420; ++y)
            for (int x = 0; x < 514; ++x)
                if (page.GetPixel(layout.originX + 20 + x, layout.originY + 50 + y) != area.GetPixel(x, y))
                    ++differing;
        EXPECT_EQ(differing, 0) << layout.originX << ", " << layout.originY;
    }
}

// The committed artwork is what the cutter makes from today's renderer.
TEST(BoardArt, CommittedArtIsWhatTheCutterMakes)
{
    // Counts sink calls: the board cutter must yield exactly 49 bitmaps, and the screen cutter at
    // least one more.
    int cut = 0;
    const sim::CutSink compare = [&cut](int id, const CExtBitmap& picture) {
        ++cut;
        const CExtBitmap committed = Resource(id);
        // A failed ASSERT returns only from this lambda, so a size mismatch skips that bitmap's
        // pixel count while the cutter goes on to the next.
        ASSERT_EQ(committed.GetSize(), picture.GetSize())
            << "bitmap " << id << " (" << res::BitmapFileName(id) << ")";
        int differing = 0;
        for (int y = 0; y < picture.m_nHeight; ++y)
            for (int x = 0; x < picture.m_nWidth; ++x)
                if (committed.GetPixel(x, y) != picture.GetPixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0) << "bitmap " << id << " (" << res::BitmapFileName(id) << ")";
    };
    sim::CutBoardArt(compare);
    EXPECT_EQ(cut, 49);
    sim::CutScreenArt(compare);
    EXPECT_GT(cut, 49);
}

} // namespace
