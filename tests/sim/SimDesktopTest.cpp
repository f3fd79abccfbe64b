/*
 * Tests for the simulated desktop. Each test builds a SimDesktop from options (seed, two triples
 * per game, pacing, scale) and drives it through the calls a player makes: MoveCursor,
 * ButtonDown/ButtonUp, Capture, Sleep and keys. It then checks the screen against the renderer's
 * pictures, pixel by pixel, and checks what reached the game against the current scene and the
 * totals. Grab and Differences turn Capture's byte buffer into a picture and count the pixels that
 * differ. Time is virtual unless the options ask for pacing: it moves only inside Sleep, which
 * also runs the events scheduled with At in order. The last test checks how MakeDesktop picks the
 * pace from QUORREL_DESKTOP and from the caller.
 */
#include "sim/desktop/SimDesktop.h"

#include "launch/MakeDesktop.h"
#include "sim/desktop/GameAreaCache.h"
#include "sim/desktop/PageScale.h"
#include "sim/desktop/PixelBlock.h"
#include "sim/game/HitBoxes.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

using sim::ClickResult;
using sim::GamePoint;
using sim::Scene;
using sim::ScreenKind;
using sim::SimDesktop;
using sim::SimDesktopOptions;

// Height of the browser chrome above the page: the page's top is the window's top plus this, as
// the window and page checks below expect.
constexpr int kChrome = sim::kBrowserChromeHeight;

// The screen rectangle as a picture, through the desktop's own Capture.
CExtBitmap Grab(Desktop& desktop, const Rect& rect)
{
    // One pixel value per screen pixel of the rectangle, and 4 capture bytes per pixel.
    std::vector<COLORREF> pixels(std::size_t(rect.Width()) * rect.Height());
    std::vector<std::uint8_t> bytes(pixels.size() * 4);
    // The row stride is width * 4, so rows are packed with no padding. A failed capture gives an
    // empty picture, which the failure test checks with IsEmpty.
    if (!desktop.Capture(rect, bytes.data(), rect.Width() * 4)) return {};
    // Packs the first three bytes of each pixel high to low and drops the fourth: bytes {0x11,
    // 0x22, 0x33, any} give 0x112233.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = COLORREF(bytes[i * 4]) << 16 | COLORREF(bytes[i * 4 + 1]) << 8 | bytes[i * 4 + 2];
    CExtBitmap image;
    image.SetPixelsTopDown(rect.Width(), rect.Height(), pixels);
    return image;
}

// Number of pixels in which two pictures of one size differ (all of them when the sizes differ).
int Differences(const CExtBitmap& a, const CExtBitmap& b)
{
    // The +1 keeps the count nonzero even when a is 0 by 0: a 0x0 picture against a 5x5 one gives
    // 1, never a false match.
    if (a.GetSize() != b.GetSize()) return a.m_nWidth * a.m_nHeight + 1;
    int count = 0;
    for (int y = 0; y < a.m_nHeight; ++y)
        for (int x = 0; x < a.m_nWidth; ++x)
            count += a.GetPixel(x, y) != b.GetPixel(x, y);
    return count;
}

// Seed 5 by default. Two triples per game make a game end after the second triple, which the
// end-screen tests rely on.
SimDesktopOptions Options(std::uint32_t seed = 5)
{
    SimDesktopOptions options;
    options.rules.seed = seed;
    options.rules.triplesPerGame = 2;
    return options;
}

// The game area's rectangle on the screen.
Rect AreaOnScreen(SimDesktop& desktop)
{
    // The game area starts at game point (20, 50). Mapping that point gives its screen corner
    // wherever the window is, and the size adds on in screen pixels.
    const Point origin = desktop.ScreenPointOf({20, 50});
    return {origin.x, origin.y, origin.x + sim::kAreaWidth, origin.y + sim::kAreaHeight};
}

void Press(Desktop& desktop, Point at, MouseButton button = MouseButton::Left)
{
    // The cursor moves first so that both button events land at the point.
    desktop.MoveCursor(at);
    desktop.ButtonDown(button);
    desktop.ButtonUp(button);
}

// The first valid triple's grid places.
std::array<int, 3> Triple(const Scene& scene)
{
    // All three places are -1 when FirstTriple finds no triple on the board.
    return sim::FirstTriple(scene.grid).value_or(std::array{-1, -1, -1});
}

TEST(GameAreaCache, DrawsEveryScreenExactlyAsTheRenderer)
{
    sim::GameAreaCache cache;
    std::vector<Scene> scenes;
    for (std::uint64_t seed = 1; seed <= 12; ++seed)
        scenes.push_back(sim::RandomScene(seed));
    Scene all; // every kind somewhere: six boards of fifteen
    // Six boards, with first at 0, 15, 30, 45, 60 and 75. Kind indices step by 7 and wrap at 81:
    // first 75, place 14 gives (75 + 98) % 81 = 11.
    for (int first = 0; first < 81; first += 15) {
        for (int place = 0; place < 15; ++place)
            all.grid[std::size_t(place)] = sim::PieceOfKind((first + place * 7) % 81);
        for (int slot = 0; slot < 3; ++slot)
            all.held[std::size_t(slot)] = sim::PieceOfKind((first + 40 + slot * 11) % 81);
        // `all` is reused, so each push stores a copy of the boards written so far.
        scenes.push_back(all);
    }
    for (auto kind : {ScreenKind::GameEnd, ScreenKind::Final, ScreenKind::Transition, ScreenKind::Message})
        for (int variant : {0, 1}) {
            Scene scene = sim::RandomScene(3);
            // Each end-type screen is drawn twice, with variant 0 and variant 1 and a different
            // second field, on one random scene.
            scene.screen = {kind, variant ? 375 : 40, 0, variant};
            scenes.push_back(scene);
        }
    // One otherwise default scene for each dialog place, from 0 to kDialogPlaces - 1.
    for (int place = 0; place < sim::kDialogPlaces; ++place) {
        Scene dialog;
        dialog.screen = {ScreenKind::Dialog, 0, place, 0};
        scenes.push_back(dialog);
    }
    // On a mismatch the scene is printed as JSON so the failing case can be rebuilt.
    for (const Scene& scene : scenes)
        EXPECT_EQ(Differences(cache.Area(scene), sim::RenderGameArea(scene)), 0)
            << sim::SceneToJson(scene).dump();
}

TEST(SimDesktop, ShowsTheBrowserWindowWithOtherWindows)
{
    SimDesktop desktop(Options());
    const auto windows = desktop.ListWindows();
    // Two other windows besides the browser: three in all, the browser first in the list and a
    // dock third.
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0].id, desktop.GameWindow());
    EXPECT_EQ(windows[0].className, "Chromium");
    EXPECT_EQ(windows[0].title, "Glimmerhob - Zentava - Chromium");
    EXPECT_EQ(windows[0].rect, (Rect{40, 30, 1080, 890}));
    EXPECT_EQ(windows[2].type, WindowType::Dock);
    EXPECT_EQ(desktop.ForegroundWindow(), desktop.GameWindow());
    EXPECT_EQ(desktop.ScreenSize(), (Point{1280, 1024}));
    // Game point (0, 0) sits 200 pixels right of and 40 below the page's top-left, which is the
    // window corner (40, 30) plus the chrome.
    EXPECT_EQ(desktop.ScreenPointOf({0, 0}), (Point{40 + 200, 30 + kChrome + 40}));

    SimDesktopOptions alone = Options();
    alone.otherWindows = false;
    // Without the other windows the browser is alone on the list.
    EXPECT_EQ(SimDesktop(alone).ListWindows().size(), 1u);
}

// The screen shows exactly what the renderer draws, however it was brought up to date: after a
// pick (only the game area redrawn), a move (all of it), and on the final screen with its result.
TEST(SimDesktop, CaptureShowsTheRenderedPageAtTheWindowsPlace)
{
    SimDesktop desktop(Options());
    // The page rectangle is worked out again at each call, so it follows the window after
    // MoveGameWindow.
    const auto page = [&] {
        const Point p = desktop.PageTopLeft();
        return Rect{p.x, p.y, p.x + 1024, p.y + 768};
    };
    const auto expectPage = [&](const char* when) {
        const CExtBitmap expected = sim::RenderWindow(desktop.CurrentScene(), {});
        EXPECT_EQ(Differences(Grab(desktop, page()), expected), 0) << when;
    };
    expectPage("dealt");
    const auto triple = Triple(desktop.CurrentScene());
    // A single pick redraws only the game area, and the whole page must still match.
    Press(desktop, desktop.ScreenPointOf(sim::PieceClickPoint(triple[0])));
    expectPage("one piece picked");
    // After a move the whole window is redrawn at its new place.
    desktop.MoveGameWindow({100, 60});
    expectPage("moved");
    Press(desktop, desktop.ScreenPointOf(sim::PieceClickPoint(triple[1])));
    Press(desktop, desktop.ScreenPointOf(sim::PieceClickPoint(triple[2])));
    // The third pick completes a triple and puts the game into its busy phase.
    expectPage("busy");
    // 1000 ms is more than the 700 ms busy phase that the timing test measures.
    desktop.Sleep(1000);
    const auto next = Triple(desktop.CurrentScene());
    for (int index : next)
        Press(desktop, desktop.ScreenPointOf(sim::PieceClickPoint(index)));
    // The second triple ends the two-triple game, so the scene reaches GameEnd.
    desktop.Sleep(1000);
    ASSERT_EQ(desktop.CurrentScene().screen.kind, ScreenKind::GameEnd);
    expectPage("game end");
    // Game point (170, 357) is pressed on the GameEnd screen, and the scene must then be Final.
    Press(desktop, desktop.ScreenPointOf({170, 357}));
    ASSERT_EQ(desktop.CurrentScene().screen.kind, ScreenKind::Final);
    expectPage("final, result on the page");
    // Pressing the centre of the Play Again hit box leads to the transition screen, with the
    // result gone from the page.
    Press(desktop, desktop.ScreenPointOf(sim::CentreOf(sim::layout::kPlayAgainHit)));
    expectPage("transition, result gone");
    EXPECT_TRUE(desktop.PressesOutsideGame().empty());
    EXPECT_TRUE(desktop.Totals().strayClicks.empty());

    // Beyond the page the browser is blank, and above it sits the chrome.
    const Point p = desktop.PageTopLeft();
    // 1030 pixels right is past the page's 1024-pixel width, where the browser reads white.
    EXPECT_EQ(Grab(desktop, {p.x + 1030, p.y + 700, p.x + 1031, p.y + 701}).GetPixel(0, 0), 0x00FFFFFFu);
    // The strip above the page (chrome) must differ from the page's own top strip of equal size.
    EXPECT_NE(Differences(Grab(desktop, {p.x, p.y - kChrome, p.x + 300, p.y}),
                          Grab(desktop, {p.x, p.y, p.x + 300, p.y + kChrome})),
              0);
}

TEST(SimDesktop, PressesReachTheGameOnlyWhereItsPageShows)
{
    SimDesktop desktop(Options());
    const Scene dealt = desktop.CurrentScene();
    const Point piece0 = desktop.ScreenPointOf(sim::PieceClickPoint(0));
    const Point page = desktop.PageTopLeft();
    struct Case
    {
        const char* name;
        // A null setup means the press is made on the desktop as dealt.
        std::function<void(SimDesktop&)> setup;
        Point at;
        bool reachesGame;
        bool outside; // counted among the presses outside the game
        MouseButton button = MouseButton::Left;
        std::size_t strays = 0; // presses the page posted to the game that hit nothing there
    };
    // piece0 and page are screen points of the undisturbed desktop, so the setups that move, cover
    // or shrink the window decide whether the same point still reaches the game.
    const Case cases[] = {
        {"piece", nullptr, piece0, true, false},
        {"secondary button", nullptr, piece0, false, false, MouseButton::Right},
        {"swapped buttons: right is primary", [](SimDesktop& d) { d.SetButtonsSwapped(true); }, piece0, true,
         false, MouseButton::Right},
        {"swapped buttons: left is secondary", [](SimDesktop& d) { d.SetButtonsSwapped(true); }, piece0,
         false, false},
        {"chrome above the page", nullptr, {page.x + 300, page.y - 10}, false, true},
        {"terminal beside the browser", nullptr, {1200, 300}, false, true},
        {"wallpaper", nullptr, {10, 1000}, false, true},
        {"moved away",
         [](SimDesktop& d) {
             // The page moves away while piece0 stays at the old screen point, so the press hits
             // no game.
             d.MoveGameWindow({600, 500});
         },
         piece0, false, true},
        {"minimised", [](SimDesktop& d) { d.MinimiseGameWindow(true); }, piece0, false, true},
        {"restored",
         [](SimDesktop& d) {
             // Minimising then restoring must bring back delivery of presses.
             d.MinimiseGameWindow(true);
             d.MinimiseGameWindow(false);
         },
         piece0, true, false},
        {"closed", [](SimDesktop& d) { d.CloseGameWindow(); }, piece0, false, true},
        {"covered",
         [&](SimDesktop& d) {
             // A 55 by 55 window over the piece point takes the press.
             d.RaiseCover({piece0.x - 5, piece0.y - 5, piece0.x + 50, piece0.y + 50});
         },
         piece0, false, true},
        {"cover removed",
         [&](SimDesktop& d) {
             // RaiseCover returns the cover's id, and removing it at once leaves the piece
             // reachable.
             d.RemoveCover(d.RaiseCover({piece0.x - 5, piece0.y - 5, piece0.x + 50, piece0.y + 50}));
         },
         piece0, true, false},
        {"page beyond a shrunk window", [](SimDesktop& d) { d.ResizeGameWindow(300, 300); }, piece0, false,
         true},
        // The game area is (20, 50) to (534, 470) in game points; the page around it is no game.
        {"game area's top-left pixel", nullptr, desktop.ScreenPointOf({20, 50}), false, false,
         MouseButton::Left, 1},
        {"game area's bottom-right pixel", nullptr, desktop.ScreenPointOf({533, 469}), false, false,
         MouseButton::Left, 1},
        {"page left of the game area", nullptr, desktop.ScreenPointOf({19, 300}), false, true,
         MouseButton::Left, 1},
        {"page above the game area", nullptr, desktop.ScreenPointOf({300, 49}), false, true,
         MouseButton::Left, 1},
        {"page right of the game area", nullptr, desktop.ScreenPointOf({534, 300}), false, true,
         MouseButton::Left, 1},
        {"page below the game area", nullptr, desktop.ScreenPointOf({300, 470}), false, true,
         MouseButton::Left, 1},
    };
    // Each case gets a fresh desktop with the same seed, so setups never carry over and grid place
    // 0 is the one that was dealt.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop d(Options());
        if (c.setup) c.setup(d);
        Press(d, c.at, c.button);
        // A press that reaches the game picks piece 0 into the first held slot. Any other press
        // leaves that slot empty.
        EXPECT_EQ(d.CurrentScene().held[0].has_value(), c.reachesGame);
        if (c.reachesGame) {
            EXPECT_EQ(d.CurrentScene().held[0], dealt.grid[0]);
        }
        // Presses outside the game are recorded by their screen point.
        EXPECT_EQ(d.PressesOutsideGame(), c.outside ? std::vector<Point>{c.at} : std::vector<Point>{});
        EXPECT_EQ(d.PressesElsewhere(), c.outside ? 1 : 0);
        // The corner pixels of the area count as inside the game yet still hit nothing, so they
        // are strays but not outside. The page just beyond each edge is both.
        EXPECT_EQ(d.Totals().strayClicks.size(), c.strays);
    }
}

// The page posts it to the game as the practice page does, and it landed on no game all the same.
TEST(SimDesktop, APressOnThePageBesideTheGameIsAStrayClickAndAPressElsewhere)
{
    SimDesktop desktop(Options());
    const Point page = desktop.PageTopLeft();
    // Page offset (50, 300) is left of the game area, on the page itself.
    Press(desktop, {page.x + 50, page.y + 300}); // the page's own background, left of the game
    // A press at the confirm point adds nothing to either record, so only the first press shows up
    // in the checks.
    Press(desktop, desktop.ScreenPointOf(sim::kConfirmPoint));
    EXPECT_EQ(desktop.PressesOutsideGame(), (std::vector<Point>{{page.x + 50, page.y + 300}}));
    EXPECT_EQ(desktop.PressesElsewhere(), 1);
    // Strays are kept in game points: page offset minus the game's (200, 40) offset, here (-150,
    // 260).
    EXPECT_EQ(desktop.Totals().strayClicks, (std::vector<GamePoint>{{50 - 200, 300 - 40}}));
}

TEST(SimDesktop, CaptureFollowsTheWindowsAndFailsOnceWhenTold)
{
    SimDesktop desktop(Options());
    const Rect area = AreaOnScreen(desktop);
    const CExtBitmap shown = sim::RenderGameArea(desktop.CurrentScene());
    EXPECT_EQ(Differences(Grab(desktop, area), shown), 0);

    // Only the next capture fails. The second Grab must match again.
    desktop.FailNextCapture();
    EXPECT_TRUE(Grab(desktop, area).IsEmpty());
    EXPECT_EQ(Differences(Grab(desktop, area), shown), 0) << "only one capture fails";

    desktop.MinimiseGameWindow(true);
    // A minimised window leaves other content at the area, so most of it differs.
    EXPECT_GT(Differences(Grab(desktop, area), shown), 100000);
    EXPECT_NE(desktop.WindowAt({area.left + 5, area.top + 5}), desktop.GameWindow());
    desktop.MinimiseGameWindow(false);
    EXPECT_EQ(Differences(Grab(desktop, area), shown), 0);

    // A new cover goes to the top of the window list and owns the point under it.
    const WindowId cover = desktop.RaiseCover({area.left, area.top, area.left + 100, area.top + 80});
    EXPECT_EQ(desktop.ListWindows().front().id, cover);
    EXPECT_EQ(desktop.WindowAt({area.left + 5, area.top + 5}), cover);
    CExtBitmap covered = shown;
    // Expected picture: the game area with a 100 by 80 plain window drawn over its top-left
    // corner.
    sim::CopyBlock(sim::DrawPlainWindow(100, 80, "Notes - Mousepad"), 0, 0, covered, 0, 0, 100, 80);
    EXPECT_EQ(Differences(Grab(desktop, area), covered), 0);
    desktop.RemoveCover(cover);
    EXPECT_EQ(Differences(Grab(desktop, area), shown), 0);

    // After the move the area rectangle is recomputed from the new window place.
    desktop.MoveGameWindow({0, 0});
    const Rect moved = AreaOnScreen(desktop);
    EXPECT_EQ(Differences(Grab(desktop, moved), shown), 0);
    desktop.ResizeGameWindow(500, 500);
    // Resizing keeps the top-left corner and sets the size: {0, 0, 500, 500}.
    EXPECT_EQ(desktop.ListWindows().front().rect, (Rect{0, 0, 500, 500}));
    desktop.CloseGameWindow();
    EXPECT_FALSE(desktop.IsWindow(desktop.GameWindow()));
    EXPECT_GT(Differences(Grab(desktop, moved), shown), 100000);
    // Beyond the screen reads black.
    const CExtBitmap edge = Grab(desktop, {1270, 1020, 1290, 1030});
    EXPECT_EQ(edge.GetPixel(15, 8), 0u);
}

TEST(SimDesktop, ZoomScalesThePageUntilCtrlZeroReachesTheBrowser)
{
    SimDesktop desktop(Options());
    const Rect area = AreaOnScreen(desktop);
    const CExtBitmap shown = sim::RenderGameArea(desktop.CurrentScene());
    // At 125 % the page is drawn larger, so the unscaled area no longer matches.
    desktop.SetZoomPercent(125);
    EXPECT_GT(Differences(Grab(desktop, area), shown), 10000);

    // Scaled, a press lands where the scaled page shows the piece.
    const Point page = desktop.PageTopLeft();
    const Point atFull = desktop.ScreenPointOf(sim::PieceClickPoint(7));
    // Offsets from the page corner are scaled with integer division: an offset of (300, 200)
    // becomes (375, 250).
    Press(desktop, {page.x + (atFull.x - page.x) * 125 / 100, page.y + (atFull.y - page.y) * 125 / 100});
    // A fresh Game built from the same rules gives the dealt grid, so the press must have picked
    // place 7.
    EXPECT_EQ(desktop.CurrentScene().held[0], sim::Game(Options().rules, 0).CurrentScene().grid[7]);

    // Ctrl+0 goes to the foreground window only.
    desktop.BringToForeground(SimDesktop::kTerminalId);
    desktop.KeyDown(vk::kControl);
    desktop.KeyDown(vk::kZero);
    desktop.KeyUp(vk::kZero);
    desktop.KeyUp(vk::kControl);
    EXPECT_EQ(desktop.ZoomPercent(), 125);
    desktop.BringToForeground(desktop.GameWindow());
    // Zero without Ctrl held does nothing to the zoom.
    desktop.KeyDown(vk::kZero); // without Ctrl
    desktop.KeyUp(vk::kZero);
    EXPECT_EQ(desktop.ZoomPercent(), 125);
    // Ctrl held around the zero key, with the browser in front, resets the zoom to 100.
    desktop.KeyDown(vk::kControl);
    desktop.KeyDown(vk::kZero);
    desktop.KeyUp(vk::kZero);
    desktop.KeyUp(vk::kControl);
    EXPECT_EQ(desktop.ZoomPercent(), 100);
    EXPECT_EQ(Differences(Grab(desktop, area), sim::RenderGameArea(desktop.CurrentScene())), 0);
}

// At a device scale the page on the screen is, after every change the game shows, the page at
// 100 % enlarged (smoothed or sharp), presses land on the pieces drawn there, and Ctrl+0 undoes
// a page zoom but never the scale.
TEST(SimDesktop, AtADeviceScaleThePageIsThePageEnlargedAfterEveryChange)
{
    struct Case
    {
        double scale;
        bool sharp;
    };
    for (const Case c : {Case{1.25, false}, Case{1.5, true}, Case{2.0, false}}) {
        SCOPED_TRACE(std::to_string(c.scale) + (c.sharp ? " sharp" : " smooth"));
        SimDesktopOptions plain = Options(9);
        // The page is 700 by 520 at 100 %, the size each comparison grabs.
        plain.page = {700, 520, 80, 10};
        // The plain window holds exactly the chrome and the page.
        plain.window = {20, 20, 20 + 700, 20 + kChrome + 520};
        SimDesktopOptions scaled = plain;
        scaled.scale = c.scale;
        scaled.sharpPage = c.sharp;
        scaled.screenWidth = 2560;
        scaled.screenHeight = 1600;
        // The scaled window is 1410 wide and holds twice the plain window's height (2 * kChrome +
        // 1040), so it has room for the page at up to scale 2.
        scaled.window = {33, 41, 33 + 1410, 41 + 2 * kChrome + 1040};
        SimDesktop atFull(plain), large(scaled);
        EXPECT_EQ(large.ScreenSize(), (Point{2560, 1600}));
        // The chrome scales too, rounded to the nearest pixel, so the page starts that far below
        // the window top.
        EXPECT_EQ(large.PageTopLeft(), (Point{33, 41 + int(std::lround(kChrome * c.scale))}));

        // The large desktop's capture must equal the 100 % page put through EnlargePicture. The
        // captured size is taken from the enlarged picture.
        const auto expectSamePage = [&](const char* when) {
            const Point p = atFull.PageTopLeft(), q = large.PageTopLeft();
            const CExtBitmap page = Grab(atFull, {p.x, p.y, p.x + 700, p.y + 520});
            const CExtBitmap enlarged = sim::EnlargePicture(page, c.scale, c.sharp);
            EXPECT_EQ(Differences(Grab(large, {q.x, q.y, q.x + enlarged.m_nWidth, q.y + enlarged.m_nHeight}),
                                  enlarged),
                      0)
                << when;
        };
        // The same game point is pressed on both desktops, and their scenes must stay equal after
        // each press.
        const auto both = [&](GamePoint point) {
            Press(atFull, atFull.ScreenPointOf(point));
            Press(large, large.ScreenPointOf(point));
            EXPECT_EQ(large.CurrentScene(), atFull.CurrentScene()) << point.x << "," << point.y;
        };
        expectSamePage("at the start");
        // A whole game of two triples: picks, the busy marker, the end screens, Play Again.
        for (int triple = 0; triple < 2; ++triple) {
            for (const int index : Triple(atFull.CurrentScene())) {
                both(sim::PieceClickPoint(index));
                expectSamePage("after a pick");
            }
            // Each sleep outlasts the busy phase on both desktops.
            atFull.Sleep(1000);
            large.Sleep(1000);
            expectSamePage("after the busy marker");
        }
        // Long enough for both desktops to reach the final screen, which the next check requires.
        atFull.Sleep(5000);
        large.Sleep(5000);
        ASSERT_EQ(large.CurrentScene().screen.kind, ScreenKind::Final);
        expectSamePage("on the final screen");
        both(sim::CentreOf(sim::layout::kPlayAgainHit));
        expectSamePage("after Play Again");
        EXPECT_TRUE(large.Totals().strayClicks.empty());
        // Equal totals mean no press on the scaled desktop was lost or landed differently.
        EXPECT_EQ(large.Totals(), atFull.Totals());

        // After a page zoom, Ctrl+0 restores 100 % and leaves the device scale alone, so the page
        // must again equal the enlarged one.
        large.SetZoomPercent(125);
        large.BringToForeground(large.GameWindow());
        large.KeyDown(vk::kControl);
        large.KeyDown(vk::kZero);
        large.KeyUp(vk::kZero);
        large.KeyUp(vk::kControl);
        EXPECT_EQ(large.ZoomPercent(), 100);
        expectSamePage("after Ctrl+0");
    }
}

TEST(SimDesktop, LogsInputAsThePictureDesktopDoes)
{
    SimDesktop desktop(Options());
    // Marks the left button as held by the user rather than by this program. Nothing is logged.
    desktop.SetUserButton(MouseButton::Left, true);
    EXPECT_TRUE(desktop.IsButtonDown(MouseButton::Left)) << "the user holds it";
    desktop.MoveCursor({300, 400});
    desktop.ButtonDown(MouseButton::Left);
    desktop.ButtonUp(MouseButton::Left);
    desktop.Sleep(25);
    desktop.KeyDown(vk::kControl);
    // One line for each action, with keys written as hexadecimal codes.
    EXPECT_EQ(desktop.TakeLog(), "move 300,400\ndown left\nup left\nsleep 25\nkey down 0x11\n");
    desktop.ButtonDown(MouseButton::Right);
    // Stop releases what this program holds (the right button and Ctrl), and each release is
    // logged.
    desktop.Stop(); // releases what this program holds
    EXPECT_EQ(desktop.TakeLog(), "down right\nup right\nkey up 0x11\n");
    EXPECT_TRUE(desktop.IsButtonDown(MouseButton::Left)) << "but never the user's button";
    // Log keeps every line, while TakeLog returns only the lines since the last take.
    EXPECT_EQ(desktop.Log(),
              "move 300,400\ndown left\nup left\nsleep 25\nkey down 0x11\ndown right\nup right\n"
              "key up 0x11\n");
}

TEST(SimDesktop, TimeMovesOnlyWhenSomeoneSleepsAndEventsRunOnTime)
{
    SimDesktop desktop(Options());
    EXPECT_EQ(desktop.TickCount(), 0u);
    std::vector<std::pair<std::uint32_t, std::string>> seen;
    // Each event records the tick it ran at and its label. The label pointer is copied and `seen`
    // is shared by reference.
    const auto note = [&](const char* what) {
        return [&seen, what](SimDesktop& d) { seen.emplace_back(d.TickCount(), what); };
    };
    desktop.At(300, note("b"));
    desktop.At(120, note("a"));
    desktop.At(300, note("c")); // the same time: in the order scripted
    // A due time that has already passed runs at once, before At returns, so `seen` holds one
    // entry.
    desktop.At(0, note("now")); // already due: at once
    EXPECT_EQ(seen.size(), 1u);

    // Sleep returns true when it ran its full time.
    EXPECT_TRUE(desktop.Sleep(100));
    EXPECT_EQ(desktop.TickCount(), 100u);
    EXPECT_TRUE(desktop.Sleep(250));
    EXPECT_EQ(desktop.TickCount(), 350u);
    // Events run at their due tick during the sleeps, and the two at 300 run in the order they
    // were scheduled.
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::string>>{
                        {0, "now"}, {120, "a"}, {300, "b"}, {300, "c"}}));

    // The game runs on the same clock: its busy phase ends while someone sleeps.
    const auto triple = Triple(desktop.CurrentScene());
    for (int index : triple)
        Press(desktop, desktop.ScreenPointOf(sim::PieceClickPoint(index)));
    EXPECT_TRUE(desktop.CurrentScene().busy);
    // The busy phase lasts 700 ms: still busy after 699, over after one more.
    desktop.Sleep(699);
    EXPECT_TRUE(desktop.CurrentScene().busy);
    desktop.Sleep(1);
    EXPECT_FALSE(desktop.CurrentScene().busy);

    // A Wake from an event ends the sleep there; a Stop ends it and every later one.
    desktop.At(1100, [](SimDesktop& d) { d.Wake(); });
    EXPECT_FALSE(desktop.Sleep(5000));
    EXPECT_EQ(desktop.TickCount(), 1100u);
    // After Stop, every sleep returns false at once without moving the clock, until Resume.
    desktop.At(1200, [](SimDesktop& d) { d.Stop(); });
    EXPECT_FALSE(desktop.Sleep(5000));
    EXPECT_EQ(desktop.TickCount(), 1200u);
    EXPECT_FALSE(desktop.Sleep(10));
    EXPECT_EQ(desktop.TickCount(), 1200u);
    desktop.Resume();
    EXPECT_TRUE(desktop.Sleep(10));
    EXPECT_EQ(desktop.TickCount(), 1210u);

    // Scripted window changes happen at their time.
    desktop.At(1300, [](SimDesktop& d) { d.MoveGameWindow({5, 5}); });
    desktop.Sleep(89);
    EXPECT_EQ(desktop.PageTopLeft(), (Point{40, 30 + kChrome}));
    desktop.Sleep(1);
    EXPECT_EQ(desktop.PageTopLeft(), (Point{5, 5 + kChrome}));
}

// Whole games through the desktop: capture, press, sleep, as a player does.
TEST(SimDesktop, WholeGamesPlayThroughTheScreen)
{
    SimDesktop desktop(Options(17));
    std::vector<std::uint8_t> pixels(std::size_t(sim::kAreaWidth) * sim::kAreaHeight * 4);
    // The step cap makes a stuck game fail the test instead of hanging it.
    for (int step = 0; step < 2000 && desktop.Totals().games < 10; ++step) {
        const Rect area = AreaOnScreen(desktop);
        // Every capture of the area must succeed while the game is playing.
        ASSERT_TRUE(desktop.Capture(area, pixels.data(), area.Width() * 4));
        const Scene scene = desktop.CurrentScene();
        switch (scene.screen.kind) {
        case ScreenKind::Playing:
            // All three picks are made only when the game is not busy. During the busy phase the
            // step just sleeps.
            if (!scene.busy)
                for (int index : Triple(scene))
                    Press(desktop, desktop.ScreenPointOf(sim::PieceClickPoint(index)));
            break;
        case ScreenKind::Final:
            Press(desktop, desktop.ScreenPointOf(sim::CentreOf(sim::layout::kPlayAgainHit)));
            break;
        default:
            break;
        }
        // At 250 ms a step, a 700 ms busy phase passes within three steps.
        desktop.Sleep(250);
    }
    const auto totals = desktop.Totals();
    EXPECT_EQ(totals.games, 10);
    // Ten games of two triples give at least 200 tokens.
    EXPECT_GE(totals.tokens, 10 * 2 * 10);
    EXPECT_TRUE(totals.strayClicks.empty());
    EXPECT_TRUE(desktop.PressesOutsideGame().empty());
}

// A worker presses and sleeps while another thread reads the totals and moves the window.
TEST(SimDesktop, AWorkerAndATestThreadShareIt)
{
    SimDesktop desktop(Options());
    std::atomic<bool> done = false;
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i) {
            // Confirm-point presses add no strays, as the last check requires.
            Press(desktop, desktop.ScreenPointOf(sim::kConfirmPoint));
            desktop.Sleep(10);
        }
        done = true;
    });
    int reads = 0;
    while (!done) {
        // Counts every read, showing the test thread really ran alongside the worker.
        reads += desktop.Totals().games >= 0;
        // The move goes to the window's starting place, so the worker's presses keep landing on
        // the page.
        desktop.MoveGameWindow({40, 30});
        Grab(desktop, {0, 0, 64, 64});
    }
    worker.join();
    EXPECT_GT(reads, 0);
    // 300 sleeps of 10 ms make 3000 ticks. The test thread never sleeps, so it adds no time.
    EXPECT_EQ(desktop.TickCount(), 3000u);
    EXPECT_TRUE(desktop.Totals().strayClicks.empty());
}

// Paced, the clock is the wall clock since the desktop was made: asking the time brings the
// clock and the scripted events up to it, a sleep really waits, and a Wake or Stop from another
// thread ends it at once.
TEST(SimDesktop, PacedTheClockFollowsTheWallClock)
{
    using namespace std::chrono;
    const auto wallSince = [](steady_clock::time_point start) {
        // Wall milliseconds since `start`, truncated to 32 bits.
        return std::uint32_t(duration_cast<milliseconds>(steady_clock::now() - start).count());
    };
    // `start` is taken before the desktop exists, so wallSince is an upper bound for the desktop's
    // clock.
    const auto start = steady_clock::now();
    SimDesktopOptions options = Options();
    options.paced = true;
    SimDesktop desktop(options);
    // Events placed from the clock as it reads now, with room to spare: on a busy machine the
    // desktop's making alone can take a tenth of a second.
    const std::uint32_t t0 = desktop.TickCount();
    std::vector<std::uint32_t> seen;
    // The two events are due 200 and 700 ms after t0.
    desktop.At(t0 + 200, [&seen](SimDesktop& d) { seen.push_back(d.TickCount()); });
    desktop.At(t0 + 700, [&seen](SimDesktop& d) { seen.push_back(d.TickCount()); });

    // Nobody sleeps: the clock still moves, and an event runs at its own time when it is asked.
    std::this_thread::sleep_for(milliseconds(300));
    // Reading the clock after 300 wall ms runs the event due at t0 + 200, and only that one.
    const std::uint32_t asked = desktop.TickCount();
    EXPECT_GE(asked, t0 + 300);
    EXPECT_LE(asked, wallSince(start));
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{t0 + 200}));

    // A sleep waits its time on the wall clock, with the event due meanwhile run at its time.
    const auto before = steady_clock::now();
    const std::uint32_t from = desktop.TickCount();
    EXPECT_TRUE(desktop.Sleep(500));
    // 490 leaves 10 ms of slack for timer coarseness.
    EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - before).count(), 490);
    EXPECT_GE(desktop.TickCount(), from + 500);
    EXPECT_LE(desktop.TickCount(), wallSince(start));
    // The sleep runs from at least t0 + 300 for 500 ms, so the t0 + 700 event ran during it, at
    // its own tick.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{t0 + 200, t0 + 700}));

    // The game's busy phase ends on the wall clock too.
    for (int index : Triple(desktop.CurrentScene()))
        Press(desktop, desktop.ScreenPointOf(sim::PieceClickPoint(index)));
    EXPECT_TRUE(desktop.CurrentScene().busy);
    // 750 ms passes the 700 ms busy phase without any sleep.
    std::this_thread::sleep_for(milliseconds(750));
    // The result is discarded: the call only brings the clock and the game up to the wall time.
    desktop.TickCount();
    EXPECT_FALSE(desktop.CurrentScene().busy);

    // A Wake or a Stop from another thread ends a long sleep at once.
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop" : "wake");
        std::thread other([&] {
            std::this_thread::sleep_for(milliseconds(100));
            stop ? desktop.Stop() : desktop.Wake();
        });
        const auto sleepStart = steady_clock::now();
        // The other thread ends the 20000 ms sleep after about 100 ms, and Sleep returns false.
        EXPECT_FALSE(desktop.Sleep(20000));
        other.join();
        EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - sleepStart).count(), 2000);
    }
    // After the Stop in the loop, sleeps keep returning false.
    EXPECT_FALSE(desktop.Sleep(10)) << "stopped";
}

// The tools keep virtual time and the window asks for the wall clock; pace= in QUORREL_DESKTOP
// overrides either.
TEST(SimDesktopOptions, PaceComesFromTheCallerUnlessTheSettingNamesIt)
{
    const struct
    {
        const char* value;
        SimPace pace;
        bool paced;
    } cases[] = {
        {"sim", SimPace::Virtual, false},
        {"sim", SimPace::Real, true},
        {"sim:4,lag=20", SimPace::Real, true},
        {"sim,pace=real", SimPace::Virtual, true},
        {"sim:3,pace=virtual,faults=on", SimPace::Real, false},
    };
    // The current setting is saved so it can be restored after the test.
    const char* saved = std::getenv("QUORREL_DESKTOP");
    const std::string savedValue = saved ? saved : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.pace == SimPace::Real ? " real" : " virtual"));
        // The final argument 1 makes setenv overwrite the value left by the previous case.
        setenv("QUORREL_DESKTOP", c.value, 1);
        std::string error;
        // The caller's pace applies unless the value names pace= itself. lag= and faults= leave it
        // alone.
        const auto desktop = MakeDesktop(error, c.pace);
        const auto* simulated = dynamic_cast<SimDesktop*>(desktop.get());
        ASSERT_TRUE(simulated) << error;
        EXPECT_EQ(simulated->Options().paced, c.paced);
    }
    // An unknown pace and a pace given twice both fail, with an error that names pace.
    for (const char* bad : {"sim,pace=fast", "sim,pace=real,pace=virtual"}) {
        setenv("QUORREL_DESKTOP", bad, 1);
        std::string error;
        EXPECT_FALSE(MakeDesktop(error, SimPace::Real)) << bad;
        EXPECT_NE(error.find("pace"), std::string::npos) << error;
    }
    // The variable is restored, or removed if it was unset before.
    if (saved)
        setenv("QUORREL_DESKTOP", savedValue.c_str(), 1);
    else
        unsetenv("QUORREL_DESKTOP");
}

} // namespace
