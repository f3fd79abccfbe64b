// GameScreen on a scripted desktop: a 1280 x 1024 screen on which the reference game's page is
// pasted into browser-like windows (a title bar above the page), other windows beside or over
// it, input recorded as text and time virtual.
#include "screen/GameScreen.h"

#include "screen/DisplayScale.h"
#include "engine/BoardSnapshot.h"
#include "engine/PieceRecognizer.h"

#include "framework/MouseInput.h"
#include "resources/ResourceIds.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"
#include "sim/render/ScreenArt.h"
#include "sim/render/ScreenPaint.h"
#include "tests/support/ScriptedDesktop.h"
#include "textrecog/WindowCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using sim::ScreenKind;

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
constexpr int kTitleBar = 24; // the frame above the page: window and page coordinates differ by it
constexpr COLORREF kDesk = 0x503018;
constexpr COLORREF kFrame = 0xC8C8C8;
constexpr WindowId kBrowser = 10, kOther = 20, kOwn = 30;
const std::string kZoomKeys = "key down 0x11\nkey down 0x30\nkey up 0x30\nkey up 0x11\n";

// A browser window of 1260 x 984 (page 1260 x 960), so the quarters are 630 x 492.
constexpr Rect kBig{10, 20, 10 + 1260, 20 + 984};
// A browser window showing the default 1024 x 768 page.
constexpr Rect kDefault{100, 60, 100 + 1024, 60 + 768 + kTitleBar};

sim::Scene OnScreen(sim::ScreenScene screen)
{
    sim::Scene scene;
    scene.screen = screen;
    return scene;
}

// The page of the game in a window of `rect`, the game's origin at (originX, originY) of the page.
CExtBitmap GamePage(const Rect& rect, int originX, int originY, const sim::Scene& scene = {})
{
    static std::map<std::string, CExtBitmap> cache; // rendering a page takes a while
    const sim::PageLayout layout{rect.Width(), rect.Height() - kTitleBar, originX, originY};
    std::ostringstream key;
    key << layout.width << ',' << layout.height << ',' << originX << ',' << originY << ','
        << sim::SceneToJson(scene).dump();
    auto it = cache.find(key.str());
    if (it == cache.end()) it = cache.emplace(key.str(), sim::RenderWindow(scene, layout)).first;
    return it->second;
}

CExtBitmap Plain(const Rect& rect, COLORREF color)
{
    CExtBitmap page;
    page.Create(rect.Width(), rect.Height() - kTitleBar, color);
    return page;
}

// Where the anchor lies in window coordinates for a page with that game origin.
Point AnchorAt(int originX, int originY)
{
    return {originX + GameScreen::kAnchorGameX, originY + GameScreen::kAnchorGameY + kTitleBar};
}

struct Shown
{
    WindowInfo info;
    CExtBitmap page; // below the title bar
};

Shown Window(WindowId id, const std::string& className, const Rect& rect, CExtBitmap page)
{
    return {ScriptedDesktop::Window(id, "Window " + std::to_string(id), className, rect), std::move(page)};
}

Shown Browser(const Rect& rect, int originX, int originY, const sim::Scene& scene = {})
{
    Shown shown = Window(kBrowser, "Chromium", rect, GamePage(rect, originX, originY, scene));
    shown.info.title = "Glimmerhob - Zentava - Chromium";
    return shown;
}

// The searched region of each phase, by the table of the game search (right and bottom exclusive).
Rect PhaseRegion(int phase, int w, int h, Point anchor = {})
{
    const Rect regions[] = {{0, 0, w / 2 + 1, h / 2 + 1},
                            {w / 2, 0, w + 1, h / 2 + 1},
                            {0, h / 2, w / 2 + 1, h + 1},
                            {w / 2, h / 2, w + 1, h + 1},
                            {w / 2 - 30, 0, w / 2 + 31, h + 1},
                            {0, h / 2 - 30, w + 1, h / 2 + 31},
                            {anchor.x - 25, anchor.y - 25, anchor.x + 26, anchor.y + 26}};
    return regions[phase - 1];
}

class GameScreenTest : public ::testing::Test
{
  protected:
    // The windows, topmost first, drawn bottom up.
    void Show(std::vector<Shown> windows)
    {
        CExtBitmap picture;
        picture.Create(m_screenSize.x, m_screenSize.y, kDesk);
        std::vector<WindowInfo> infos;
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            const Rect& r = it->info.rect;
            if (!it->info.visible || it->info.minimised) continue;
            sim::paint::FillRect(picture, {r.left, r.top, r.Width(), kTitleBar}, kFrame);
            sim::paint::Blit(picture, it->page, r.left, r.top + kTitleBar);
        }
        for (const Shown& w : windows)
            infos.push_back(w.info);
        desktop.SetScreen(picture);
        desktop.SetWindows(infos);
        m_shown = std::move(windows);
    }

    // LocateGameArea until it finds the anchor, at most `tries` times; the phases searched.
    static std::vector<int> Locate(GameScreen& s, int tries = 6)
    {
        std::vector<int> phases;
        for (int i = 0; i < tries; ++i) {
            const bool found = s.LocateGameArea();
            phases.push_back(s.SearchPhase());
            if (found) break;
        }
        return phases;
    }
    std::vector<int> Locate() { return Locate(screen); }

    // The key lines recorded since the last call.
    std::string Keys()
    {
        std::istringstream log(desktop.TakeLog());
        std::string keys, line;
        while (std::getline(log, line))
            if (line.starts_with("key ")) keys += line + '\n';
        return keys;
    }

    ScriptedDesktop desktop;
    GameScreen screen{desktop};
    std::vector<Shown> m_shown;
    Point m_screenSize{kScreenWidth, kScreenHeight};
};

std::vector<int> Phases(int last)
{
    std::vector<int> phases;
    for (int p = 1; p <= last; ++p)
        phases.push_back(p);
    return phases;
}

struct PlaceCase
{
    const char* name;
    int originX, originY;
    int phase; // the phase that finds the anchor
    sim::Scene scene;
};

const PlaceCase kPlaces[] = {
    {"top-left quarter", 100, 10, 1, {}},
    {"top-right quarter", 700, 10, 2, {}},
    {"bottom-left quarter", 100, 300, 3, {}},
    {"bottom-right quarter", 700, 300, 4, {}},
    {"across the vertical centre line", 630 - 117, 10, 5, {}},
    {"across the horizontal centre line", 100, 492 - 429 - kTitleBar, 6, {}},
    {"final screen: the Play Again strip stands in", 700, 300, 4,
     OnScreen({.kind = ScreenKind::Final, .number = 3})},
    {"final screen, button under the mouse", 100, 300, 3,
     OnScreen({.kind = ScreenKind::Final, .number = 3, .variant = 1})},
};

TEST_F(GameScreenTest, SearchesThePhasesInOrderAndTracksWhatItFound)
{
    for (const PlaceCase& c : kPlaces) {
        SCOPED_TRACE(c.name);
        GameScreen fresh(desktop);
        Show({Browser(kBig, c.originX, c.originY, c.scene)});
        const Point anchor = AnchorAt(c.originX, c.originY);
        for (int phase = 1; phase <= c.phase; ++phase) {
            const bool found = fresh.LocateGameArea();
            EXPECT_EQ(fresh.SearchPhase(), phase);
            EXPECT_EQ(fresh.SearchRegion(), PhaseRegion(phase, kBig.Width(), kBig.Height()));
            EXPECT_EQ(found, phase == c.phase);
        }
        EXPECT_EQ(fresh.GetAnchor(), anchor);
        EXPECT_EQ(fresh.LocatedWindow(), kBrowser);
        EXPECT_EQ(fresh.LocatedWindowRect(), kBig);
        // Found: from now on only the neighbourhood of the last match.
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(fresh.LocateGameArea());
            EXPECT_EQ(fresh.SearchPhase(), 7);
            EXPECT_EQ(fresh.SearchRegion(), PhaseRegion(7, 0, 0, anchor));
            EXPECT_EQ(fresh.GetAnchor(), anchor);
        }
        EXPECT_EQ(fresh.LockedWindow(), kBrowser);
    }
}

TEST_F(GameScreenTest, AnAnchorThatMovedIsFoundAgainInOneSearch)
{
    for (const PlaceCase& c : kPlaces) {
        if (c.originX == 100 && c.originY == 10) continue; // where it starts
        SCOPED_TRACE(c.name);
        GameScreen fresh(desktop);
        Show({Browser(kBig, 100, 10)});
        ASSERT_EQ(Locate(fresh), Phases(1));
        // The page scrolled: the neighbourhood of the last match is empty now, and the game,
        // seen before, is looked for in every region at once.
        Show({Browser(kBig, c.originX, c.originY, c.scene)});
        EXPECT_TRUE(fresh.LocateGameArea());
        EXPECT_EQ(fresh.SearchPhase(), c.phase);
        EXPECT_EQ(fresh.SearchRegion(), PhaseRegion(c.phase, kBig.Width(), kBig.Height()));
        EXPECT_EQ(fresh.GetAnchor(), AnchorAt(c.originX, c.originY));
        EXPECT_EQ(fresh.LockedWindow(), kBrowser); // the window stays the game window
        // Gone from the window altogether: every region was searched, and the last one failed.
        Show({Window(kBrowser, "Chromium", kBig, Plain(kBig, 0xE8E8E8))});
        EXPECT_FALSE(fresh.LocateGameArea());
        EXPECT_EQ(fresh.SearchPhase(), 6);
        EXPECT_EQ(fresh.GetAnchor(), Point{});
        EXPECT_EQ(fresh.LocatedWindow(), 0u);
        EXPECT_EQ(fresh.LastFailure(), GameScreen::Failure::NoAnchor);
    }
}

TEST_F(GameScreenTest, AResizeRestartsTheSearchAndAMoveKeepsIt)
{
    Show({Browser(kBig, 700, 300)});
    ASSERT_EQ(Locate(), Phases(4));
    ASSERT_TRUE(screen.LocateGameArea());
    const Point anchor = AnchorAt(700, 300);

    // Moved by the window manager: same size, the anchor in the same window coordinates.
    const Rect moved{20, 40, 20 + kBig.Width(), 40 + kBig.Height()};
    Show({Browser(moved, 700, 300)});
    EXPECT_TRUE(screen.LocateGameArea());
    EXPECT_EQ(screen.SearchPhase(), 7);
    EXPECT_EQ(screen.GetAnchor(), anchor);
    EXPECT_EQ(screen.LocatedWindowRect(), moved);

    // Resized by one column: the search starts over at the top-left quarter and goes on
    // through the regions in the same search.
    const Rect resized{20, 40, 20 + kBig.Width() - 1, 40 + kBig.Height()};
    Show({Browser(resized, 700, 300)});
    EXPECT_EQ(Locate(), std::vector<int>{4});
    EXPECT_EQ(screen.SearchRegion(), PhaseRegion(4, resized.Width(), resized.Height()));
    EXPECT_EQ(screen.GetAnchor(), anchor);
    EXPECT_EQ(screen.LocatedWindowRect(), resized);
}

TEST_F(GameScreenTest, AStripWithoutTheButtonAroundItIsNoAnchor)
{
    // Picture 154 (or 155) alone on a plain page; the button's dark lettering ground to the
    // right of it and its orange edge below or above confirm it.
    const Rect rect{100, 100, 100 + 800, 100 + 600};
    const Point p{300, 300}; // the strip's centre in window coordinates
    struct Case
    {
        const char* name;
        int picture;
        bool dark, black, orangeBelow, orangeAbove;
        bool found;
    };
    const Case cases[] = {
        {"strip alone", res::IDB_PLAY_AGAIN_STRIP, false, false, false, false, false},
        {"no orange edge", res::IDB_PLAY_AGAIN_STRIP, true, false, false, false, false},
        {"no dark ground", res::IDB_PLAY_AGAIN_STRIP, false, false, true, false, false},
        {"dark ground and orange below", res::IDB_PLAY_AGAIN_STRIP, true, false, true, false, true},
        {"black ground and orange above", res::IDB_PLAY_AGAIN_STRIP, false, true, false, true, true},
        {"the lighter strip, confirmed", res::IDB_PLAY_AGAIN_STRIP_HOVER, true, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CExtBitmap page = Plain(rect, 0xE8E8E8);
        CExtBitmap strip;
        strip.LoadFromResource(c.picture);
        const auto [w, h] = strip.GetSize();
        const int y = p.y - kTitleBar; // page coordinates
        sim::paint::Blit(page, strip, p.x - w / 2, y - h / 2);
        if (c.dark) sim::paint::FillRect(page, {p.x + 35, y - 8, 106, 19}, 0x212121);
        if (c.black) sim::paint::FillRect(page, {p.x + 35, y - 8, 106, 19}, 0x000000);
        if (c.orangeBelow) sim::paint::FillRect(page, {p.x + 20, y + 12, 11, 17}, 0x0096FF);
        if (c.orangeAbove) sim::paint::FillRect(page, {p.x + 20, y - 23, 11, 17}, 0x0096FF);
        Show({Window(kBrowser, "Chromium", rect, page)});
        GameScreen fresh(desktop);
        Locate(fresh);
        EXPECT_EQ(fresh.LocatedWindow(), c.found ? kBrowser : 0u);
        EXPECT_EQ(fresh.GetAnchor(), c.found ? p : Point{});
    }
}

TEST_F(GameScreenTest, ChoosesTheTopmostCandidate)
{
    // One window over the game's browser; is it taken as the game window?
    struct Case
    {
        const char* name;
        Shown top;
        bool chosen;
    };
    const Rect small{0, 0, 700, 500};
    Case cases[] = {
        {"a large window", Window(kOther, "XTerm", small, Plain(small, 0)), true},
        {"450 x 600", Window(kOther, "Chromium", {0, 0, 450, 600}, Plain({0, 0, 450, 600}, 0)), false},
        {"600 x 400", Window(kOther, "Chromium", {0, 0, 600, 400}, Plain({0, 0, 600, 400}, 0)), false},
        {"a panel class", Window(kOther, "Xfce4-panel", small, Plain(small, 0)), false},
        {"untitled", Window(kOther, "XTerm", small, Plain(small, 0)), false},
        {"a dock of a browser's class", Window(kOther, "Chromium", small, Plain(small, 0)), false},
        {"a desktop of a browser's class", Window(kOther, "Chromium", small, Plain(small, 0)), false},
        {"minimised", Window(kOther, "XTerm", small, Plain(small, 0)), false},
        {"hidden", Window(kOther, "XTerm", small, Plain(small, 0)), false},
        {"our own window", Window(kOwn, "XTerm", small, Plain(small, 0)), false},
    };
    cases[4].top.info.title.clear();
    cases[5].top.info.type = WindowType::Dock;
    cases[6].top.info.type = WindowType::Desktop;
    cases[7].top.info.minimised = true;
    cases[8].top.info.visible = false;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowId top = c.top.info.id;
        Show({std::move(c.top), Browser(kDefault, 200, 40)});
        GameScreen fresh(desktop);
        fresh.SetOwnWindow(kOwn);
        EXPECT_TRUE(fresh.FindGameWindow());
        EXPECT_EQ(fresh.GetWindow(), c.chosen ? top : kBrowser);
        EXPECT_EQ(fresh.CollectCandidateWindows().size(), c.chosen || top == kOwn ? 2u : 1u);
    }
}

TEST_F(GameScreenTest, NoCandidateNoGameWindow)
{
    Show({Window(kOther, "Chromium", {0, 0, 450, 600}, Plain({0, 0, 450, 600}, 0))});
    EXPECT_FALSE(screen.FindGameWindow());
    EXPECT_FALSE(screen.LocateGameArea());
    EXPECT_EQ(screen.GetWindow(), 0u);
    EXPECT_EQ(screen.FindChildByTitle(kOther, {"Microsoft Edge"}, {}, false), 0u);
}

TEST_F(GameScreenTest, TheLockedWindowHoldsWhateverLiesAboveIt)
{
    const Rect cover{0, 0, 1280, 1024};
    Show({Browser(kDefault, 200, 40)});
    ASSERT_EQ(Locate(), Phases(3));
    EXPECT_EQ(screen.LockedWindow(), 0u); // confirmed at the next search
    ASSERT_TRUE(screen.LocateGameArea());
    EXPECT_EQ(screen.LockedWindow(), kBrowser);

    Show({Window(kOther, "XTerm", cover, Plain(cover, 0)), Browser(kDefault, 200, 40)});
    EXPECT_TRUE(screen.FindGameWindow());
    EXPECT_EQ(screen.GetWindow(), kBrowser);
    // Its game is not to be seen, and the locator says why.
    EXPECT_FALSE(screen.LocateGameArea());
    EXPECT_EQ(screen.LastFailure(), GameScreen::Failure::Covered);
}

TEST_F(GameScreenTest, AWindowRaisedOverTheGameBeforeTheLockIsNotLocked)
{
    // Found once, then another large window comes to the front before the lock was confirmed:
    // it covers the anchor point, so it must not be locked as the game window.
    const Rect cover{0, 0, 1280, 1024};
    Show({Browser(kDefault, 200, 40)});
    ASSERT_EQ(Locate(), Phases(3));
    Show({Window(kOther, "XTerm", cover, Plain(cover, 0)), Browser(kDefault, 200, 40)});
    EXPECT_FALSE(screen.LocateGameArea());
    EXPECT_EQ(screen.LockedWindow(), 0u);
    EXPECT_EQ(screen.GetAnchor(), Point{});
    // Unknown again: the topmost window is searched, in vain.
    EXPECT_FALSE(screen.LocateGameArea());
    EXPECT_EQ(screen.GetWindow(), kOther);
    EXPECT_EQ(screen.LockedWindow(), 0u);
    // The browser comes back to the front: found at once, and locked.
    Show({Browser(kDefault, 200, 40), Window(kOther, "XTerm", cover, Plain(cover, 0))});
    EXPECT_EQ(Locate().size(), 1u);
    EXPECT_EQ(screen.LocatedWindow(), kBrowser);
    EXPECT_TRUE(screen.LocateGameArea());
    EXPECT_EQ(screen.LockedWindow(), kBrowser);
}

TEST_F(GameScreenTest, AMinimisedOrClosedGameWindowIsLetGo)
{
    const Rect other{300, 300, 1100, 900};
    struct Case
    {
        const char* name;
        void (*change)(std::vector<Shown>&);
    };
    const Case cases[] = {
        {"minimised", [](std::vector<Shown>& w) { w[0].info.minimised = true; }},
        {"hidden", [](std::vector<Shown>& w) { w[0].info.visible = false; }},
        {"closed", [](std::vector<Shown>& w) { w.erase(w.begin()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameScreen fresh(desktop);
        auto windows = [&] {
            std::vector<Shown> w;
            w.push_back(Browser(kDefault, 200, 40));
            w.push_back(Window(kOther, "XTerm", other, Plain(other, 0x808080)));
            return w;
        };
        Show(windows());
        ASSERT_EQ(Locate(fresh), Phases(3));
        ASSERT_TRUE(fresh.LocateGameArea());
        ASSERT_EQ(fresh.LockedWindow(), kBrowser);

        std::vector<Shown> changed = windows();
        c.change(changed);
        Show(std::move(changed));
        EXPECT_FALSE(fresh.LocateGameArea());
        EXPECT_EQ(fresh.LockedWindow(), 0u);
        EXPECT_EQ(fresh.GetAnchor(), Point{});
        EXPECT_EQ(fresh.LocatedWindow(), 0u);
        // The other window is searched now, and shows no game.
        EXPECT_FALSE(fresh.LocateGameArea());
        EXPECT_EQ(fresh.GetWindow(), kOther);

        // Restored to the front: found again by the first search.
        Show(windows());
        EXPECT_EQ(Locate(fresh).size(), 1u);
        EXPECT_EQ(fresh.LocatedWindow(), kBrowser);
    }
}

TEST_F(GameScreenTest, HeldPrimaryButtonForgetsTheAnchor)
{
    Show({Browser(kDefault, 200, 40)});
    ASSERT_EQ(Locate(), Phases(3));
    ASSERT_TRUE(screen.LocateGameArea());
    desktop.SetUserButton(MouseButton::Left, true);
    EXPECT_FALSE(screen.LocateGameArea());
    EXPECT_EQ(screen.GetAnchor(), Point{});
    // With the buttons swapped the left one is the secondary button.
    desktop.SetButtonsSwapped(true);
    EXPECT_EQ(Locate(), std::vector<int>{3}); // every region again, in one search
    desktop.SetUserButton(MouseButton::Right, true);
    EXPECT_FALSE(screen.LocateGameArea());
}

TEST_F(GameScreenTest, ZoomResetOnlyForBrowsersAfterThreeSecondsInFront)
{
    struct Case
    {
        const char* className;
        bool reset;
    };
    const Case cases[] = {{"Chromium", true},
                          {"chromium", true},
                          {"firefox-esr", true},
                          {"Navigator", true},
                          {"Google-chrome", true},
                          {"XTerm", false},
                          {"ApplicationFrameWindow", false}};
    // The reset does not wait for the game: a page still loading gets it too.
    const Rect page{100, 100, 100 + 600, 100 + 450};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        GameScreen fresh(desktop);
        Show({Window(kBrowser, c.className, page, Plain(page, 0xF0F0F0))});
        Keys();
        fresh.LocateGameArea();
        EXPECT_TRUE(fresh.IsZoomResetPending());
        desktop.Sleep(GameScreen::kZoomResetDelay - 1);
        fresh.LocateGameArea();
        EXPECT_EQ(Keys(), "");
        desktop.Sleep(1);
        fresh.LocateGameArea();
        EXPECT_EQ(Keys(), c.reset ? kZoomKeys : "");
        EXPECT_FALSE(fresh.IsZoomResetPending());
        desktop.Sleep(10000);
        fresh.LocateGameArea();
        EXPECT_EQ(Keys(), "");
    }
}

TEST_F(GameScreenTest, ZoomResetWaitsForTheForegroundAndComesOncePerNewWindow)
{
    const Rect other{900, 500, 1280, 1024};
    Show({Browser(kDefault, 200, 40), Window(kOther, "XTerm", other, Plain(other, 0))});
    desktop.SetForeground(kOther);
    screen.LocateGameArea();
    desktop.Sleep(60000);
    screen.LocateGameArea();
    EXPECT_EQ(Keys(), "");
    EXPECT_TRUE(screen.IsZoomResetPending());
    desktop.SetForeground(kBrowser);
    screen.LocateGameArea();
    EXPECT_EQ(Keys(), kZoomKeys);

    // Another browser window becomes the game window: its zoom is reset too, once.
    Shown second = Browser(kDefault, 200, 40);
    second.info.id = kBrowser + 1;
    Show({std::move(second)});
    desktop.SetForeground(kBrowser + 1);
    for (int i = 0; i < 8; ++i) {
        screen.LocateGameArea();
        desktop.Sleep(1000);
    }
    EXPECT_EQ(Keys(), kZoomKeys);
}

struct ProbeCase
{
    const char* name;
    sim::Scene scene;
};

const ProbeCase kProbeScreens[] = {
    {"playing board", sim::RandomScene(1)},
    {"game end", OnScreen({.kind = ScreenKind::GameEnd, .number = 25})},
    {"final", OnScreen({.kind = ScreenKind::Final, .number = 4096})},
    {"final, button under the mouse", OnScreen({.kind = ScreenKind::Final, .number = 17, .variant = 1})},
    {"transition", OnScreen({.kind = ScreenKind::Transition})},
    {"message", OnScreen({.kind = ScreenKind::Message})},
    {"dialog", OnScreen({.kind = ScreenKind::Dialog, .dialogButton = 2})},
};

TEST_F(GameScreenTest, ProbesAnswerOnEachScreenAndPressOnlyWhenAsked)
{
    std::vector<std::tuple<WindowId, int, int, int, int>> presses;
    screen.SetPressButton([&](WindowId window, int left, int top, int right, int bottom) {
        presses.emplace_back(window, left, top, right, bottom);
        ClickInWindowRect(desktop, window, left, top, right + 1, bottom + 1, 0, true, 0, 0);
    });
    constexpr int kOriginX = 200, kOriginY = 40;
    // A point of the game area (capture coordinates) on the screen.
    const auto onScreen = [&](int x, int y) {
        return Point{kDefault.left + kOriginX + 20 + x, kDefault.top + kTitleBar + kOriginY + 50 + y};
    };
    for (const ProbeCase& c : kProbeScreens) {
        SCOPED_TRACE(c.name);
        const ScreenKind kind = c.scene.screen.kind;
        Show({Browser(kDefault, kOriginX, kOriginY, c.scene)});
        ASSERT_TRUE(Locate().size() <= 6 && screen.GetAnchor() != Point{});
        desktop.TakeLog();
        presses.clear();

        EXPECT_EQ(screen.FindPlayAgainButton(false), kind == ScreenKind::Final ? 'X' : '.');
        EXPECT_EQ(screen.FindOkButton(false), kind == ScreenKind::Message ? 'X' : '.');
        EXPECT_EQ(screen.ReadResultNumber(), kind == ScreenKind::Final ? c.scene.screen.number : 0);
        EXPECT_EQ(desktop.TakeLog(), "");

        // Pressed: one click inside the button as drawn, in the located window.
        const char playAgain = screen.FindPlayAgainButton(true);
        const char ok = screen.FindOkButton(true);
        EXPECT_EQ(presses.size(), std::size_t(playAgain == 'X') + std::size_t(ok == 'X'));
        const std::string log = desktop.TakeLog();
        if (presses.empty()) {
            EXPECT_EQ(log, "");
            continue;
        }
        EXPECT_EQ(std::get<0>(presses[0]), kBrowser);
        Point at;
        ASSERT_EQ(std::sscanf(log.c_str(), "move %d,%d", &at.x, &at.y), 2) << log;
        EXPECT_NE(log.find("down left\n"), std::string::npos);
        const sim::paint::Rect button =
            kind == ScreenKind::Final ? sim::layout::kPlayAgainHit : sim::layout::kOkButton;
        const Point from = onScreen(button.left, button.top), to = onScreen(button.Right(), button.Bottom());
        EXPECT_TRUE(at.x >= from.x && at.x < to.x && at.y >= from.y && at.y < to.y) << at.x << "," << at.y;
    }
}

TEST_F(GameScreenTest, ProbesBelongToTheWindowTheyWereCapturedFrom)
{
    std::vector<WindowId> pressed;
    screen.SetPressButton([&](WindowId window, int, int, int, int) { pressed.push_back(window); });
    const sim::Scene final = OnScreen({.kind = ScreenKind::Final, .number = 5});
    Show({Browser(kDefault, 200, 40, final)});
    ASSERT_EQ(Locate(), Phases(3));
    // Another window comes in front before the lock: the game window changes, the capture and
    // the anchor still belong to the browser, and so does any press.
    const Rect cover{0, 0, 1280, 1024};
    Show({Window(kOther, "XTerm", cover, Plain(cover, 0)), Browser(kDefault, 200, 40, final)});
    screen.FindGameWindow();
    EXPECT_NE(screen.GetWindow(), screen.LocatedWindow());
    EXPECT_EQ(screen.LocatedWindow(), kBrowser);
    EXPECT_EQ(screen.FindPlayAgainButton(true), 'X');
    EXPECT_EQ(pressed, std::vector<WindowId>{kBrowser});

    // Not located: the probes find nothing and press nothing.
    GameScreen fresh(desktop);
    EXPECT_EQ(fresh.FindPlayAgainButton(true), '.');
    EXPECT_EQ(fresh.FindOkButton(true), '.');
    EXPECT_EQ(fresh.ReadResultNumber(), 0);
    EXPECT_EQ(desktop.TakeLog(), "");
}

} // namespace

TEST_F(GameScreenTest, ABrowserClosedAndOpenedAgainIsFoundByTheSearchAlone)
{
    const Rect other{300, 300, 1100, 900};
    Show({Browser(kDefault, 200, 40), Window(kOther, "XTerm", other, Plain(other, 0x808080))});
    ASSERT_EQ(Locate(), Phases(3));
    ASSERT_TRUE(screen.LocateGameArea());

    // Closed: the board asks for the game window before it locates anything.
    Show({Window(kOther, "XTerm", other, Plain(other, 0x808080))});
    EXPECT_FALSE(screen.FindGameWindow());
    EXPECT_EQ(screen.GetAnchor(), Point{});

    // Opened again as a new window: it is the topmost candidate, searched and located.
    Shown reopened = Browser(kDefault, 200, 40);
    reopened.info.id = kBrowser + 100;
    Show({std::move(reopened), Window(kOther, "XTerm", other, Plain(other, 0x808080))});
    EXPECT_TRUE(screen.FindGameWindow());
    EXPECT_EQ(screen.GetWindow(), kBrowser + 100);
    EXPECT_LE(Locate().size(), 6u);
    EXPECT_EQ(screen.LocatedWindow(), kBrowser + 100);
}

namespace {

// --- the game drawn larger, as browsers draw it on a screen at 125-200 % ---

// A page that fits a 2560 x 1600 screen at 200 %: the game's origin at page (70, 0).
constexpr int kPageWidth = 640, kPageHeight = 540, kScaledOriginX = 70;
constexpr Point kScaledPlace{30, 20}; // the browser window's top-left on the screen

struct ScaledCase
{
    double factor;
    double phase; // where the device grid falls, in device pixels, across and down
    ScaleFilter filter;
};

std::string Name(const ScaledCase& c)
{
    return std::to_string(int(c.factor * 100)) + " % " + (c.filter == ScaleFilter::Sharp ? "sharp" : "smooth") +
           ", grid at " + std::to_string(c.phase);
}

// How the game is placed in the window when drawn as `c` says.
DisplayScale PlacedAs(const ScaledCase& c)
{
    return {c.factor, c.filter, c.phase + kScaledOriginX * c.factor, kTitleBar + c.phase};
}

CExtBitmap ToBitmap(const PixelImage& image)
{
    std::vector<COLORREF> pixels;
    pixels.reserve(std::size_t(image.Width()) * image.Height());
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            pixels.push_back(image.GetPixel(x, y));
    CExtBitmap bitmap;
    bitmap.SetPixelsTopDown(image.Width(), image.Height(), pixels);
    return bitmap;
}

// The page showing `scene` enlarged as `c` says, in a browser window just big enough for it.
Shown ScaledBrowser(const ScaledCase& c, const sim::Scene& scene = {})
{
    const CExtBitmap page =
        GamePage({0, 0, kPageWidth, kPageHeight + kTitleBar}, kScaledOriginX, 0, scene);
    CExtBitmap enlarged = ToBitmap(Enlarge(ToPixelImage(page), c.factor, c.filter, c.phase, c.phase));
    const auto [w, h] = enlarged.GetSize();
    const Rect rect{kScaledPlace.x, kScaledPlace.y, kScaledPlace.x + w, kScaledPlace.y + h + kTitleBar};
    Shown shown = Window(kBrowser, "Chromium", rect, std::move(enlarged));
    shown.info.title = "Glimmerhob - Zentava - Chromium";
    return shown;
}

class ScaledGameScreenTest : public GameScreenTest
{
  protected:
    ScaledGameScreenTest() { m_screenSize = {2560, 1600}; }

    // Locate once the browser's zoom was reset: until then a page zoom could be what enlarges
    // the game, and nothing but 100 % is taken.
    std::vector<int> LocateAfterZoomReset(GameScreen& s)
    {
        for (int phase = 1; phase <= 6; ++phase)
            EXPECT_FALSE(s.LocateGameArea()) << "a scaled game taken before the zoom reset";
        EXPECT_TRUE(s.IsZoomResetPending());
        desktop.Sleep(GameScreen::kZoomResetDelay);
        // Sent, but the browser may not have drawn the page at 100 % yet.
        for (int phase = 1; phase <= 6; ++phase)
            EXPECT_FALSE(s.LocateGameArea()) << "a scaled game taken right after the zoom reset";
        EXPECT_FALSE(s.IsZoomResetPending());
        desktop.Sleep(GameScreen::kZoomSettleTime);
        return Locate(s);
    }

    // The largest difference of any colour byte between the game area read through the
    // locator and the one drawn at 100 %.
    int GameAreaError(GameScreen& located, const sim::Scene& scene)
    {
        const Rect area = located.GameAreaInWindow();
        const Rect onScreen{kScaledPlace.x + area.left, kScaledPlace.y + area.top, kScaledPlace.x + area.right,
                            kScaledPlace.y + area.bottom};
        CExtBitmap read;
        int bits = 0;
        if (!located.CaptureGameArea(onScreen, read, bits)) return 256;
        const CExtBitmap truth = sim::RenderGameArea(scene);
        if (read.GetSize() != truth.GetSize()) return 256;
        int most = 0;
        for (int y = 0; y < 420; ++y)
            for (int x = 0; x < 514; ++x)
                for (int shift = 0; shift < 24; shift += 8)
                    most = std::max(most, std::abs(int(read.GetPixel(x, y) >> shift & 0xFF) -
                                                   int(truth.GetPixel(x, y) >> shift & 0xFF)));
        return most;
    }
};

const ScaledCase kScaledCases[] = {
    {1.25, 0.0, ScaleFilter::Smooth},  {1.25, 0.5, ScaleFilter::Smooth},  {1.5, 0.5, ScaleFilter::Smooth},
    {1.75, 0.25, ScaleFilter::Smooth}, {2.0, 0.0, ScaleFilter::Smooth},   {1.25, 0.75, ScaleFilter::Sharp},
    {1.5, 0.0, ScaleFilter::Sharp},    {2.0, 0.0, ScaleFilter::Sharp},
};

TEST_F(ScaledGameScreenTest, FindsTheScaleAndItsPlacementAndReadsTheGameAreaBack)
{
    const sim::Scene board = sim::RandomScene(11);
    for (const ScaledCase& c : kScaledCases) {
        SCOPED_TRACE(Name(c));
        GameScreen fresh(desktop);
        Show({ScaledBrowser(c, board)});
        LocateAfterZoomReset(fresh);
        ASSERT_NE(fresh.LocatedWindow(), 0u);
        const DisplayScale expected = PlacedAs(c);
        const DisplayScale& found = fresh.Scale();
        EXPECT_EQ(found.factor, expected.factor);
        EXPECT_EQ(found.filter, expected.filter);
        // Smooth pictures fix the placement exactly; sharp ones within a block, so every game
        // pixel's centre must land in its own block.
        if (c.filter == ScaleFilter::Smooth) {
            EXPECT_DOUBLE_EQ(found.originX, expected.originX);
            EXPECT_DOUBLE_EQ(found.originY, expected.originY);
        }
        for (int g = -60; g < 540; g += 7) {
            EXPECT_EQ(int(std::floor((found.DeviceX(g) + 0.5 - expected.originX) / c.factor)), g);
            EXPECT_EQ(int(std::floor((found.DeviceY(g) + 0.5 - expected.originY) / c.factor)), g);
        }
        EXPECT_EQ(fresh.GetAnchor(), (Point{found.DeviceX(GameScreen::kAnchorGameX),
                                            found.DeviceY(GameScreen::kAnchorGameY)}));
        // Kept: tracked where it is, at the same placement.
        const DisplayScale before = found;
        EXPECT_TRUE(fresh.LocateGameArea());
        EXPECT_EQ(fresh.SearchPhase(), 7);
        EXPECT_DOUBLE_EQ(fresh.Scale().originX, before.originX);
        EXPECT_DOUBLE_EQ(fresh.Scale().originY, before.originY);
        EXPECT_LE(GameAreaError(fresh, board), c.filter == ScaleFilter::Sharp ? 0 : 2);
    }
}

TEST_F(ScaledGameScreenTest, ProbesReadEachScreenBroughtBackAndPressInsideTheEnlargedButton)
{
    std::vector<std::tuple<WindowId, int, int, int, int>> presses;
    screen.SetPressButton([&](WindowId window, int left, int top, int right, int bottom) {
        presses.emplace_back(window, left, top, right, bottom);
    });
    for (const ScaledCase c : {ScaledCase{1.5, 0.0, ScaleFilter::Smooth}, ScaledCase{1.25, 0.5, ScaleFilter::Smooth},
                               ScaledCase{2.0, 0.0, ScaleFilter::Sharp}}) {
        // The scale is learnt on the playing board; the screens come after it.
        Show({ScaledBrowser(c, sim::RandomScene(1))});
        if (screen.IsZoomResetPending() || screen.GetWindow() == 0)
            LocateAfterZoomReset(screen);
        else
            Locate();
        ASSERT_EQ(screen.Scale().factor, c.factor) << Name(c);
        const DisplayScale placed = PlacedAs(c);
        for (const ProbeCase& p : kProbeScreens) {
            SCOPED_TRACE(Name(c) + ", " + p.name);
            const ScreenKind kind = p.scene.screen.kind;
            Show({ScaledBrowser(c, p.scene)});
            ASSERT_TRUE(screen.LocateGameArea());
            presses.clear();
            EXPECT_EQ(screen.FindPlayAgainButton(true), kind == ScreenKind::Final ? 'X' : '.');
            EXPECT_EQ(screen.FindOkButton(true), kind == ScreenKind::Message ? 'X' : '.');
            EXPECT_EQ(screen.ReadResultNumber(), kind == ScreenKind::Final ? p.scene.screen.number : 0);
            if (kind != ScreenKind::Final && kind != ScreenKind::Message) {
                EXPECT_TRUE(presses.empty());
                continue;
            }
            // The press rectangle lies inside the button as the browser drew it.
            ASSERT_EQ(presses.size(), 1u);
            const auto [window, left, top, right, bottom] = presses[0];
            EXPECT_EQ(window, kBrowser);
            const sim::paint::Rect button =
                kind == ScreenKind::Final ? sim::layout::kPlayAgainHit : sim::layout::kOkButton;
            // Capture coordinates are game coordinates less (20, 50).
            EXPECT_GE(left, placed.originX + (button.left + 20) * c.factor);
            EXPECT_GE(top, placed.originY + (button.top + 50) * c.factor);
            EXPECT_LE(right + 1, placed.originX + (button.Right() + 20) * c.factor);
            EXPECT_LE(bottom + 1, placed.originY + (button.Bottom() + 50) * c.factor);
            EXPECT_GT(right - left, button.width * c.factor - 3);
        }
    }
}

TEST_F(ScaledGameScreenTest, AScaleItCannotReadIsNamedAndAChangedScaleIsFoundAgain)
{
    // At 110 % the ball is there, but no searched factor brings it back.
    Show({ScaledBrowser({1.1, 0.0, ScaleFilter::Smooth})});
    EXPECT_EQ(LocateAfterZoomReset(screen).size(), 6u);
    EXPECT_EQ(screen.LocatedWindow(), 0u);
    EXPECT_EQ(screen.LastFailure(), GameScreen::Failure::UnreadableScale);
    EXPECT_EQ(screen.UnreadableScaleText(), "unreadable scale (about 110 %)");

    // The user sets the desktop to 150 %, then back to 100 %: each is found at once.
    Show({ScaledBrowser({1.5, 0.0, ScaleFilter::Smooth})});
    Locate();
    EXPECT_EQ(screen.Scale().factor, 1.5);
    EXPECT_EQ(screen.LastFailure(), GameScreen::Failure::None);
    EXPECT_EQ(screen.UnreadableScaleText(), "");
    Show({ScaledBrowser({1.0, 0.0, ScaleFilter::Smooth})});
    EXPECT_EQ(Locate().size(), 2u); // the window shrank past the old anchor point: let go, then found
    EXPECT_EQ(screen.Scale().factor, 1.0);
    EXPECT_EQ(screen.GetAnchor(), AnchorAt(kScaledOriginX, 0));

    // A plain page names no scale.
    const Rect rect{0, 0, 800, 600};
    Show({Window(kBrowser, "Chromium", rect, Plain(rect, 0xE8E8E8))});
    Locate();
    EXPECT_EQ(screen.LastFailure(), GameScreen::Failure::NoAnchor);
    EXPECT_EQ(screen.UnreadableScaleText(), "");
}

// The pieces a read finds, place by place, and whether the board is ready.
std::string PiecesRead(const CExtBitmap& gameArea)
{
    static const PieceRecognizer recognizer;
    std::recursive_mutex lock;
    BoardSnapshot snapshot(lock);
    recognizer.ReadPieces(gameArea, snapshot);
    std::string out;
    const auto add = [&out](const Card& c) {
        out += std::to_string(c.m_nShape) + std::to_string(c.m_nColor) + std::to_string(c.m_nEyes) +
               std::to_string(c.m_nStalks) + ' ';
    };
    std::for_each(snapshot.m_grid.begin(), snapshot.m_grid.end(), add);
    std::for_each(snapshot.m_held.begin(), snapshot.m_held.end(), add);
    return out + (snapshot.m_bReady ? "ready" : "not ready");
}

// Boards none of the other tests were tuned on, at every factor searched and both filters: the
// game area captured at the scale reads exactly as the same board drawn at 100 %.
TEST_F(ScaledGameScreenTest, HoldOutBoardsReadAsAtOneHundredPercentAtEveryScale)
{
    const ScaledCase cases[] = {
        {1.25, 0.25, ScaleFilter::Smooth}, {1.5, 0.5, ScaleFilter::Smooth},  {1.75, 0.0, ScaleFilter::Smooth},
        {2.0, 0.75, ScaleFilter::Smooth},  {1.25, 0.5, ScaleFilter::Sharp},  {1.5, 0.25, ScaleFilter::Sharp},
        {1.75, 0.75, ScaleFilter::Sharp},  {2.0, 0.5, ScaleFilter::Sharp},
    };
    m_screenSize = {1320, 1160}; // the largest window, at 200 %
    for (const ScaledCase& c : cases) {
        GameScreen located(desktop);
        Show({ScaledBrowser(c, sim::RandomScene(7100))});
        LocateAfterZoomReset(located);
        ASSERT_EQ(located.Scale().factor, c.factor) << Name(c);
        for (std::uint64_t seed = 7100; seed < 7108; ++seed) {
            SCOPED_TRACE(Name(c) + ", seed " + std::to_string(seed));
            const sim::Scene scene = sim::RandomScene(seed);
            Show({ScaledBrowser(c, scene)}); // the same window: the game stays where it was found
            const Rect area = located.GameAreaInWindow();
            CExtBitmap read;
            int bits = 0;
            ASSERT_TRUE(located.CaptureGameArea({kScaledPlace.x + area.left, kScaledPlace.y + area.top,
                                                 kScaledPlace.x + area.right, kScaledPlace.y + area.bottom},
                                                read, bits));
            EXPECT_EQ(PiecesRead(read), PiecesRead(sim::RenderGameArea(scene)));
        }
    }
}

// A tracked game drawn larger is copied only around itself; moved far within its window, it
// is found again in the same call, from a copy of the whole window.
TEST_F(ScaledGameScreenTest, AScaledGameMovedFarInItsWindowIsFoundAgainInOneSearch)
{
    const ScaledCase c{1.5, 0.0, ScaleFilter::Smooth};
    const auto page = [&](int originX, int originY) {
        const CExtBitmap drawn = GamePage({0, 0, 1000, 760 + kTitleBar}, originX, originY);
        CExtBitmap enlarged = ToBitmap(Enlarge(ToPixelImage(drawn), c.factor, c.filter));
        const auto [w, h] = enlarged.GetSize();
        return Window(kBrowser, "Chromium", {kScaledPlace.x, kScaledPlace.y, kScaledPlace.x + w,
                                             kScaledPlace.y + h + kTitleBar},
                      std::move(enlarged));
    };
    Show({page(kScaledOriginX, 0)});
    LocateAfterZoomReset(screen);
    ASSERT_EQ(screen.Scale().factor, c.factor);
    ASSERT_TRUE(screen.LocateGameArea());
    EXPECT_EQ(screen.SearchPhase(), 7);
    const auto [width, height] = GetBitmapSize(screen.Capture().Image());
    EXPECT_LT(width * height, m_shown[0].info.rect.Width() * m_shown[0].info.rect.Height() / 2);

    Show({page(kScaledOriginX + 300, 200)});
    ASSERT_TRUE(screen.LocateGameArea());
    EXPECT_DOUBLE_EQ(screen.Scale().originX, (kScaledOriginX + 300) * c.factor);
    EXPECT_DOUBLE_EQ(screen.Scale().originY, kTitleBar + 200 * c.factor);
    EXPECT_EQ(screen.CaptureOrigin(), Point{});
}

// What real browsers draw: one practice scene as Chromium and Firefox showed it enlarged
// (fixtures/README.txt says how each was made), read as at 100 %.
TEST_F(ScaledGameScreenTest, BrowserScreenshotsAreReadExactlyAsAtOneHundredPercent)
{
    struct Case
    {
        const char* file;
        double factor;
        ScaleFilter filter;
    };
    const Case cases[] = {
        {"browser-chromium-1.25.png", 1.25, ScaleFilter::Smooth},
        {"browser-chromium-1.5.png", 1.5, ScaleFilter::Smooth},
        {"browser-chromium-2.png", 2.0, ScaleFilter::Smooth},
        {"browser-firefox-1.5.png", 1.5, ScaleFilter::Smooth},
        {"browser-chromium-1.5-sharp.png", 1.5, ScaleFilter::Sharp},
    };
    const std::string folder = QUORREL_SCREEN_FIXTURES;
    // The crops hold page x 140..760, y 60..540; the game area is page (220, 90) on.
    CExtBitmap page;
    ASSERT_TRUE(page.LoadFromFile(folder + "/page-1x.png"));
    const CExtBitmap truth = sim::paint::Crop(page, {80, 30, 514, 420});
    const PieceRecognizer recognizer;
    std::recursive_mutex lock;
    BoardSnapshot expected(lock), read(lock);
    recognizer.ReadPieces(truth, expected);
    ASSERT_TRUE(expected.m_bReady);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CExtBitmap shot;
        ASSERT_TRUE(shot.LoadFromFile(folder + "/" + c.file));
        const auto [w, h] = shot.GetSize();
        const Rect rect{kScaledPlace.x, kScaledPlace.y, kScaledPlace.x + w, kScaledPlace.y + h + kTitleBar};
        Show({Window(kBrowser, "Chromium", rect, shot)});
        GameScreen fresh(desktop);
        LocateAfterZoomReset(fresh);
        ASSERT_NE(fresh.LocatedWindow(), 0u);
        EXPECT_EQ(fresh.Scale().factor, c.factor);
        EXPECT_EQ(fresh.Scale().filter, c.filter);
        // The game's origin, page (200, 40), lies (60, -20) game pixels from the crop's corner.
        EXPECT_NEAR(fresh.Scale().originX, 60 * c.factor, c.filter == ScaleFilter::Sharp ? 0.5 : 0.0);
        EXPECT_NEAR(fresh.Scale().originY, kTitleBar - 20 * c.factor, c.filter == ScaleFilter::Sharp ? 0.5 : 0.0);
        EXPECT_EQ(fresh.FindPlayAgainButton(false), '.');
        EXPECT_EQ(fresh.FindOkButton(false), '.');

        const Rect area = fresh.GameAreaInWindow();
        CExtBitmap image;
        int bits = 0;
        ASSERT_TRUE(fresh.CaptureGameArea({rect.left + area.left, rect.top + area.top, rect.left + area.right,
                                           rect.top + area.bottom},
                                          image, bits));
        recognizer.ReadPieces(image, read);
        EXPECT_EQ(read.m_bReady, expected.m_bReady);
        for (std::size_t i = 0; i < expected.m_grid.size(); ++i) {
            const Card& a = read.m_grid[i];
            const Card& b = expected.m_grid[i];
            EXPECT_EQ(std::tie(a.m_nShape, a.m_nColor, a.m_nEyes, a.m_nStalks),
                      std::tie(b.m_nShape, b.m_nColor, b.m_nEyes, b.m_nStalks))
                << "grid place " << i;
        }
        for (std::size_t i = 0; i < expected.m_held.size(); ++i)
            EXPECT_EQ(read.m_held[i].m_nShape, expected.m_held[i].m_nShape) << "slot " << i;
    }
}

} // namespace
