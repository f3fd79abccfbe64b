// The simulated desktop's real-world ways on virtual time: a press's effect shown late, the
// seeded schedule of a user's faults, the options that choose them, and a log that stays small.
#include "launch/MakeDesktop.h"
#include "sim/desktop/GameAreaCache.h"
#include "sim/desktop/PixelBlock.h"
#include "sim/desktop/SimDesktop.h"
#include "sim/game/HitBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

namespace {

using sim::Scene;
using sim::ScreenKind;
using sim::SimDesktop;
using sim::SimDesktopOptions;

SimDesktopOptions Options(std::uint32_t seed, std::uint32_t lagMs, bool faults = false)
{
    SimDesktopOptions options;
    options.rules.seed = seed;
    options.rules.triplesPerGame = 2;
    options.lagMs = lagMs;
    options.faults = faults;
    return options;
}

Rect AreaOnScreen(SimDesktop& desktop)
{
    const Point origin = desktop.ScreenPointOf({20, 50});
    return {origin.x, origin.y, origin.x + sim::kAreaWidth, origin.y + sim::kAreaHeight};
}

// The game area as captured, rows top first, 4 bytes a pixel; empty when the capture failed.
std::vector<std::uint8_t> CaptureArea(SimDesktop& desktop)
{
    const Rect area = AreaOnScreen(desktop);
    std::vector<std::uint8_t> pixels(std::size_t(sim::kAreaWidth) * sim::kAreaHeight * 4);
    if (!desktop.Capture(area, pixels.data(), sim::kAreaWidth * 4)) return {};
    return pixels;
}

// Whether the captured pixels are exactly the picture.
bool Shows(const std::vector<std::uint8_t>& captured, const CExtBitmap& picture)
{
    if (captured.empty()) return false;
    const std::size_t row = std::size_t(sim::kAreaWidth) * 4;
    for (int y = 0; y < sim::kAreaHeight; ++y)
        if (std::memcmp(sim::RowOf(picture, y), captured.data() + std::size_t(y) * row, row) != 0)
            return false;
    return true;
}

void Press(Desktop& desktop, Point at)
{
    desktop.MoveCursor(at);
    desktop.ButtonDown(MouseButton::Left);
    desktop.ButtonUp(MouseButton::Left);
}

std::array<int, 3> Triple(const Scene& scene)
{
    return sim::FirstTriple(scene.grid).value_or(std::array{-1, -1, -1});
}

// --- lag ---

// Ticks from a pick of grid place `index` until the screen shows it, stepping 1 ms; what the
// screen showed meanwhile must be the picture from before the press.
std::uint32_t TicksUntilShown(SimDesktop& desktop, int index)
{
    sim::GameAreaCache cache;
    const CExtBitmap before = cache.Area(desktop.CurrentScene());
    const std::uint32_t start = desktop.TickCount();
    Press(desktop, desktop.ScreenPointOf(sim::PieceClickPoint(index)));
    const CExtBitmap after = cache.Area(desktop.CurrentScene());
    for (std::uint32_t waited = 0; waited < 2000; ++waited) {
        const auto shown = CaptureArea(desktop);
        if (Shows(shown, after)) return desktop.TickCount() - start;
        EXPECT_TRUE(Shows(shown, before)) << "at " << waited << " ms: neither the old picture nor the new";
        desktop.Sleep(1);
    }
    return ~0u;
}

TEST(SimDesktopLag, ThePictureFromBeforeThePressShowsUntilItsEffectIsDue)
{
    for (const std::uint32_t lag : {0u, 1u, 150u, 1000u}) {
        SCOPED_TRACE(lag);
        SimDesktop desktop(Options(5, lag));
        const Scene dealt = desktop.CurrentScene();
        const std::uint32_t shownAfter = TicksUntilShown(desktop, 0);
        EXPECT_GE(shownAfter, lag);
        EXPECT_LE(shownAfter, lag + lag / 2);
        EXPECT_EQ(desktop.CurrentScene().held[0], dealt.grid[0]) << "the game took the press at once";
    }
}

// The final result beside the game is part of the page and waits with it.
TEST(SimDesktopLag, ThePageResultWaitsToo)
{
    SimDesktop desktop(Options(5, 300));
    for (int triple = 0; triple < 2; ++triple) {
        for (int index : Triple(desktop.CurrentScene()))
            Press(desktop, desktop.ScreenPointOf(sim::PieceClickPoint(index)));
        desktop.Sleep(1000);
    }
    ASSERT_EQ(desktop.CurrentScene().screen.kind, ScreenKind::GameEnd);
    desktop.Sleep(1000);
    const Point page = desktop.PageTopLeft();
    const Rect strip{page.x, page.y + 300, page.x + 200, page.y + 500}; // left of the game: the result
    const auto grab = [&] {
        std::vector<std::uint8_t> pixels(std::size_t(strip.Width()) * strip.Height() * 4);
        desktop.Capture(strip, pixels.data(), strip.Width() * 4);
        return pixels;
    };
    const auto plain = grab();
    Press(desktop, desktop.ScreenPointOf({170, 357})); // Continue: the final screen, the result on the page
    ASSERT_EQ(desktop.CurrentScene().screen.kind, ScreenKind::Final);
    desktop.Sleep(299);
    EXPECT_EQ(grab(), plain);
    desktop.Sleep(151);
    EXPECT_NE(grab(), plain);
}

TEST(SimDesktopLag, APressWhileAnEffectIsAwaitedPutsTheEndFurtherOff)
{
    SimDesktop desktop(Options(5, 150));
    sim::GameAreaCache cache;
    const CExtBitmap before = cache.Area(desktop.CurrentScene());
    const auto triple = Triple(desktop.CurrentScene());
    Press(desktop, desktop.ScreenPointOf(sim::PieceClickPoint(triple[0])));
    desktop.Sleep(140);
    Press(desktop, desktop.ScreenPointOf(sim::PieceClickPoint(triple[1])));
    const CExtBitmap twoPicked = cache.Area(desktop.CurrentScene());
    desktop.Sleep(149); // 289 ms after the first press, 149 after the second
    EXPECT_TRUE(Shows(CaptureArea(desktop), before)) << "neither pick shown yet";
    desktop.Sleep(76); // 225 after the second: the longest jitter has passed
    EXPECT_TRUE(Shows(CaptureArea(desktop), twoPicked));
}

// The jitter comes from the seed alone: the same seed gives the same ticks, other seeds others.
TEST(SimDesktopLag, JitterIsSeeded)
{
    const auto delays = [](std::uint32_t seed) {
        SimDesktop desktop(Options(seed, 200));
        std::vector<std::uint32_t> ticks;
        for (int index : Triple(desktop.CurrentScene())) {
            ticks.push_back(TicksUntilShown(desktop, index));
            desktop.Sleep(10);
        }
        return ticks;
    };
    std::set<std::uint32_t> seen;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        const auto ticks = delays(seed);
        EXPECT_EQ(ticks, delays(seed)) << "seed " << seed;
        for (std::uint32_t tick : ticks) {
            EXPECT_GE(tick, 200u);
            EXPECT_LE(tick, 300u);
            seen.insert(tick);
        }
    }
    EXPECT_GE(seen.size(), 6u) << "twelve presses, hardly any jitter";
}

// --- faults ---

// A careful player looking at the screen only: it presses only on a frame that shows the game as
// it is (so never on a stale, covered or odd one), checks the window under the point and the
// user's button in the same step as each press, and counts a game when it presses Play Again
// on the final screen.
struct CarefulPlayer
{
    SimDesktop& desktop;
    sim::GameAreaCache cache;
    std::vector<int> pending; // grid places of the move still to pick
    int games = 0;

    // Presses at a game point when the game is still where the frame showed it; false otherwise.
    bool PressAt(sim::GamePoint point, Point areaOrigin)
    {
        const Point at = desktop.ScreenPointOf(point);
        desktop.MoveCursor(at);
        const bool pressed = desktop.PressIf(MouseButton::Left, [&] {
            return desktop.ScreenPointOf({20, 50}) == areaOrigin &&
                   desktop.WindowAt(at) == desktop.GameWindow() && !desktop.IsButtonDown(MouseButton::Left);
        });
        if (pressed) desktop.ReleaseAt(MouseButton::Left, at);
        return pressed;
    }

    void Look()
    {
        const Point origin = desktop.ScreenPointOf({20, 50});
        const auto shown = CaptureArea(desktop);
        const Scene scene = desktop.CurrentScene();
        if (!Shows(shown, cache.Area(scene))) return;
        if (scene.screen.kind == ScreenKind::Final) {
            if (PressAt(sim::CentreOf(sim::layout::kPlayAgainHit), origin)) ++games;
        } else if (scene.screen.kind == ScreenKind::Playing && !scene.busy) {
            if (pending.empty()) {
                const auto triple = Triple(scene);
                pending.assign(triple.begin(), triple.end());
            }
            while (!pending.empty() && PressAt(sim::PieceClickPoint(pending.front()), origin)) {
                pending.erase(pending.begin());
                desktop.Sleep(10);
            }
        }
    }

    void PlayUntil(int gamesPlayed)
    {
        for (int step = 0; step < 40000 && desktop.Totals().games < gamesPlayed; ++step) {
            Look();
            desktop.Sleep(100);
        }
    }
};

TEST(SimDesktopFaults, EveryKindComesWithinFiftyGamesAndACarefulPlayerCountsEveryGame)
{
    SimDesktop desktop(Options(3, 150, true));
    CarefulPlayer player{desktop, {}, {}, 0};
    player.PlayUntil(50);
    ASSERT_EQ(desktop.Totals().games, 50);
    const auto counts = desktop.FaultCounts();
    for (const std::string& kind : SimDesktop::FaultKinds())
        EXPECT_GE(counts.count(kind) ? counts.at(kind) : 0, 1) << kind;
    EXPECT_EQ(counts.size(), SimDesktop::FaultKinds().size());
    // Every game's final screen was seen (the one on screen now is the fiftieth's).
    EXPECT_GE(player.games, 49);
    EXPECT_EQ(desktop.PressesElsewhere(), 0);
    EXPECT_TRUE(desktop.Totals().strayClicks.empty());
    EXPECT_FALSE(desktop.IsButtonDown(MouseButton::Left)) << "the user's hold ended";
    EXPECT_TRUE(desktop.IsWindow(desktop.GameWindow()));
    EXPECT_NE(desktop.GameWindow(), SimDesktop::kGameWindowId) << "reopened as a new window";
}

// Each fault as the screen shows it, at the moment the schedule starts it.
TEST(SimDesktopFaults, EachKindChangesWhatThePlayerFaces)
{
    SimDesktop desktop(Options(8, 0, true));
    CarefulPlayer player{desktop, {}, {}, 0};
    std::map<std::string, std::string> seen; // kind: what was found the moment it started
    std::size_t history = 0;
    Rect before = desktop.ListWindows().front().rect; // the game window a step ago
    for (int step = 0; step < 400000 && seen.size() < SimDesktop::FaultKinds().size(); ++step) {
        if (step % 50 == 0) player.Look();
        desktop.Sleep(1);
        const auto faults = desktop.FaultHistory();
        WindowInfo game;
        const bool open = desktop.GetWindowInfo(desktop.GameWindow(), game);
        for (; history < faults.size(); ++history) {
            const std::string kind = faults[history].substr(faults[history].find(' ') + 1);
            const Rect area = AreaOnScreen(desktop);
            const WindowId under = desktop.WindowAt({area.left + 100, area.top + 100});
            std::string found;
            if (!open)
                found = "closed";
            else if (game.minimised)
                found = "minimised";
            else if (under != desktop.GameWindow())
                found = "covered";
            else if (desktop.IsButtonDown(MouseButton::Left))
                found = "button held";
            else if (game.rect.Width() != before.Width() || game.rect.Height() != before.Height())
                found = "resized";
            else if (game.rect.left != before.left || game.rect.top != before.top)
                found = "moved";
            else if (CaptureArea(desktop).empty())
                found = "capture failed";
            else if (!Shows(CaptureArea(desktop), player.cache.Area(desktop.CurrentScene())))
                found = "odd frame";
            seen.emplace(kind, found);
        }
        if (open) before = game.rect;
    }
    const std::map<std::string, std::string> expected = {
        {"moved", "moved"},
        {"resized", "resized"},
        {"covered", "covered"},
        {"raised mid-move", "covered"},
        {"minimised", "minimised"},
        {"closed and reopened", "closed"},
        {"button held mid-move", "button held"},
        {"odd end frame", "odd frame"},
        {"capture failed", "capture failed"},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(desktop.PressesElsewhere(), 0);
}

// The mid-move faults come a few ms after a pick of a grid piece, before the next press of the
// move (10 ms later for the board), and are gone a few hundred ms later.
TEST(SimDesktopFaults, MidMoveFaultsComeBetweenTwoPressesOfAMove)
{
    for (const char* kind : {"raised mid-move", "button held mid-move"}) {
        SCOPED_TRACE(kind);
        SimDesktop desktop(Options(8, 0, true));
        CarefulPlayer player{desktop, {}, {}, 0};
        std::vector<std::uint32_t> picks; // when each piece was picked
        for (int step = 0; step < 400000 && !desktop.FaultCounts().count(kind); ++step) {
            const Scene scene = desktop.CurrentScene();
            if (step % 10 == 0 && scene.screen.kind == ScreenKind::Playing && !scene.busy) {
                // One piece each 10 ms, from the game's state rather than the screen, to time them.
                if (player.pending.empty()) {
                    const auto triple = Triple(scene);
                    player.pending.assign(triple.begin(), triple.end());
                }
                if (player.PressAt(sim::PieceClickPoint(player.pending.front()),
                                   desktop.ScreenPointOf({20, 50}))) {
                    picks.push_back(desktop.TickCount());
                    player.pending.erase(player.pending.begin());
                }
            } else if (step % 100 == 0) {
                player.Look();
            }
            desktop.Sleep(1);
        }
        ASSERT_TRUE(desktop.FaultCounts().count(kind));
        const std::uint32_t at = std::uint32_t(std::stoul(desktop.FaultHistory().back()));
        ASSERT_FALSE(picks.empty());
        EXPECT_GE(at - picks.back(), 2u);
        EXPECT_LE(at - picks.back(), 10u);
        const Point inside{AreaOnScreen(desktop).left + 100, AreaOnScreen(desktop).top + 100};
        EXPECT_TRUE(desktop.WindowAt(inside) != desktop.GameWindow() ||
                    desktop.IsButtonDown(MouseButton::Left));
        desktop.Sleep(500);
        EXPECT_EQ(desktop.WindowAt(inside), desktop.GameWindow());
        EXPECT_FALSE(desktop.IsButtonDown(MouseButton::Left));
    }
}

TEST(SimDesktopFaults, TheScheduleComesFromTheSeed)
{
    const auto history = [](std::uint32_t seed) {
        SimDesktop desktop(Options(seed, 150, true));
        CarefulPlayer player{desktop, {}, {}, 0};
        player.PlayUntil(26);
        return desktop.FaultHistory();
    };
    const auto kinds = [](std::vector<std::string> faults) {
        for (std::string& fault : faults)
            fault.erase(0, fault.find(' ') + 1);
        return faults;
    };
    const auto first = history(21);
    EXPECT_GE(first.size(), SimDesktop::FaultKinds().size());
    EXPECT_EQ(history(21), first);
    EXPECT_NE(kinds(history(22)), kinds(first)) << "another seed, the kinds in another order";
}

TEST(SimDesktopFaults, NoneWithoutTheOption)
{
    SimDesktop desktop(Options(3, 0, false));
    CarefulPlayer player{desktop, {}, {}, 0};
    player.PlayUntil(30);
    EXPECT_TRUE(desktop.FaultCounts().empty());
    EXPECT_EQ(desktop.GameWindow(), SimDesktop::kGameWindowId);
}

// --- the options, from QUORREL_DESKTOP ---

class ScopedDesktopEnv
{
  public:
    explicit ScopedDesktopEnv(const char* value) { setenv("QUORREL_DESKTOP", value, 1); }
    ~ScopedDesktopEnv() { unsetenv("QUORREL_DESKTOP"); }
    ScopedDesktopEnv(const ScopedDesktopEnv&) = delete;
    ScopedDesktopEnv& operator=(const ScopedDesktopEnv&) = delete;
};

TEST(SimDesktopOptions, LagAndFaultsFromTheEnvironmentInAnyOrder)
{
    const struct
    {
        const char* value;
        std::uint32_t seed;
        std::uint32_t lagMs;
        bool faults;
        double scale = 1.0;
        bool sharp = false;
    } cases[] = {
        {"sim", 1, 0, false},
        {"sim:7", 7, 0, false},
        {"sim,lag=150", 1, 150, false},
        {"sim:9,lag=0", 9, 0, false},
        {"sim,faults=on", 1, 0, true},
        {"sim:42,lag=150,faults=on", 42, 150, true},
        {"sim:42,faults=on,lag=60000", 42, 60000, true},
        {"sim:3,faults=off", 3, 0, false},
        {"sim,scale=1.5", 1, 0, false, 1.5},
        {"sim:4,sharp=on,scale=2", 4, 0, false, 2.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ScopedDesktopEnv env(c.value);
        std::string error;
        auto desktop = MakeDesktop(error);
        auto* simulated = dynamic_cast<SimDesktop*>(desktop.get());
        ASSERT_TRUE(simulated) << error;
        EXPECT_EQ(simulated->Options().rules.seed, c.seed);
        EXPECT_EQ(simulated->Options().lagMs, c.lagMs);
        EXPECT_EQ(simulated->Options().faults, c.faults);
        EXPECT_EQ(simulated->Options().scale, c.scale);
        EXPECT_EQ(simulated->Options().sharpPage, c.sharp);
        // A scaled browser window is as much larger, and the screen holds it.
        const Rect window = simulated->Options().window;
        EXPECT_EQ(window.Width(), int(std::ceil(sim::SimDesktopOptions{}.window.Width() * c.scale)));
        EXPECT_LE(window.right, simulated->ScreenSize().x);
        EXPECT_LE(window.bottom, simulated->ScreenSize().y);
    }
}

TEST(SimDesktopOptions, BadValuesGetOneLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"sim:x,lag=150", "needs a whole number from 0 to 4294967295 as the seed, not \"x\""},
        {"sim:,lag=150", "as the seed, not \"\""},
        {"sim,lag=", "needs a whole number of milliseconds from 0 to 60000, not \"\""},
        {"sim,lag=fast", "milliseconds from 0 to 60000, not \"fast\""},
        {"sim,lag=-5", "not \"-5\""},
        {"sim,lag=60001", "not \"60001\""},
        {"sim,lag=15ms", "not \"15ms\""},
        {"sim:1,faults=yes", "faults= takes on or off, not \"yes\""},
        {"sim:1,faults", "takes the options lag=MS, faults=on, pace=real or virtual, scale=F and sharp=on, each once, "
                         "not \"faults\""},
        {"sim,scale=0.5", "scale=F needs a factor from 1 to 3, not \"0.5\""},
        {"sim,scale=1,5", "not \"5\""},
        {"sim,sharp=yes", "sharp= takes on or off, not \"yes\""},
        {"sim,lag=1,lag=2", "each once, not \"lag=2\""},
        {"sim:1,", "not \"\""},
        {"sim,speed=2", "not \"speed=2\""},
        {"simx", "QUORREL_DESKTOP must be x11, wayland, sim[:SEED][,lag=MS][,faults=on]"},
    };
    for (const auto& [value, reason] : cases) {
        SCOPED_TRACE(value);
        ScopedDesktopEnv env(value);
        std::string error;
        EXPECT_FALSE(MakeDesktop(error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// --- memory ---

// Hours of play record millions of lines: the log keeps the recent ones only, and TakeLog still
// hands out each kept line once.
TEST(SimDesktopLog, KeepsItsRecentLinesOnly)
{
    SimDesktop desktop(Options(1, 0));
    const std::size_t limit = PictureDesktop::kLogLimit;
    std::size_t longest = 0;
    for (int i = 0; i < 200000; ++i) {
        desktop.MoveCursor({i % 1000, i / 1000});
        if (i % 1000 == 999) longest = std::max(longest, desktop.Log().size());
    }
    EXPECT_LE(longest, limit);
    EXPECT_LE(desktop.Log().size(), limit);
    EXPECT_GE(desktop.Log().size(), limit / 2);
    EXPECT_TRUE(desktop.Log().ends_with("move 999,199\n"));
    EXPECT_TRUE(desktop.Log().starts_with("move ")) << "whole lines only";
    const std::string taken = desktop.TakeLog();
    EXPECT_EQ(taken, desktop.Log());
    desktop.Sleep(5);
    EXPECT_EQ(desktop.TakeLog(), "sleep 5\n");
}

} // namespace
