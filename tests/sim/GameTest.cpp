/*
 * Drives the game model with a test clock and synthetic clicks. The tests check what each board
 * click returns, how picking, scoring and refilling change the scene, how whole games pass through
 * the end, final and transition screens, how messages and dialogs interrupt play, and that a seed
 * fixes every scene. Player owns a Game and the current time: Click stamps each click with that
 * time, and Wait moves the clock forward and calls Advance, so timed changes happen only when a
 * test waits. FindTriple and Valid judge the board apart from the game, and Pieces, OtherPiece and
 * EmptyPlace inspect the fifteen grid places of a Scene.
 */
#include "sim/game/Game.h"
#include "sim/game/HitBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <set>

namespace {

using sim::ClickResult;
using sim::Game;
using sim::GamePoint;
using sim::GameRules;
using sim::Piece;
using sim::Scene;
using sim::ScreenKind;
namespace layout = sim::layout;

// True when the three values are all equal or all different. For 1,2,1 the first term holds (both
// comparisons false), but a==c is true while a==b is false, so it fails. For 1,2,3 every
// comparison is false and both terms hold.
bool SameOrDifferent(int a, int b, int c)
{
    return (a == b) == (b == c) && (a == c) == (a == b);
}

bool Valid(const Piece& a, const Piece& b, const Piece& c)
{
    // A triple is valid when each of the four features, taken on its own, is all-same or
    // all-different across the three pieces.
    return SameOrDifferent(a.shape, b.shape, c.shape) && SameOrDifferent(a.color, b.color, c.color) &&
           SameOrDifferent(a.eyes, b.eyes, c.eyes) && SameOrDifferent(a.stalks, b.stalks, c.stalks);
}

// The first three grid places that hold a valid (or, asked so, an invalid) triple.
std::optional<std::array<int, 3>> FindTriple(const Scene& scene, bool valid = true)
{
    const auto& g = scene.grid;
    // Taking i<j<k visits each unordered triple once. Empty places are skipped, and the first
    // match in this order is returned.
    for (int i = 0; i < 15; ++i)
        for (int j = i + 1; j < 15; ++j)
            for (int k = j + 1; k < 15; ++k)
                if (g[i] && g[j] && g[k] && Valid(*g[i], *g[j], *g[k]) == valid) return std::array{i, j, k};
    // Callers that dereference the result rely on the seeded deal holding a triple of the asked
    // kind.
    return std::nullopt;
}

GamePoint Centre(const sim::paint::Rect& box)
{
    return sim::CentreOf(box);
}

// A game on a clock the test moves.
struct Player
{
    // Kept so Play and the tests can read busyMs, gameEndMs and transitionMs.
    GameRules rules;
    Game game;
    // The test clock in milliseconds. Wait moves it, and the clock-wrap test also sets it
    // directly.
    std::uint32_t now;

    // The game is created at the clock's start time, so the first Wait counts from the deal.
    explicit Player(GameRules r, std::uint32_t start = 1000) : rules(r), game(r, start), now(start) {}

    ClickResult Click(GamePoint p) { return game.Click(p, now); }
    void Wait(std::uint32_t ms)
    {
        // Unsigned addition wraps past the 32-bit maximum, which the clock-wrap test relies on.
        now += ms;
        // Advance applies the timed changes due by now. Without it the scene would not move on
        // after a wait.
        game.Advance(now);
    }
    ScreenKind Kind() const { return game.CurrentScene().screen.kind; }
    // Picks the triple and waits out the busy phase.
    void Play(const std::array<int, 3>& triple)
    {
        // ASSERT in a void helper returns only from this helper, so callers check HasFatalFailure
        // afterwards.
        for (int index : triple)
            ASSERT_EQ(Click(sim::PieceClickPoint(index)), ClickResult::Picked);
        // The third pick starts the busy phase, and waiting exactly busyMs lets the game score or
        // return the triple.
        Wait(rules.busyMs);
    }
    // Plays valid triples until an end screen shows; dismisses messages and dialogs.
    void PlayToEnd()
    {
        // The guard caps the loop at 100 passes, so a game that never ends fails the final assert
        // instead of hanging.
        for (int guard = 0; guard < 100 && Kind() != ScreenKind::GameEnd; ++guard) {
            if (Kind() == ScreenKind::Message) {
                ASSERT_EQ(Click(Centre(layout::kOkButton)), ClickResult::Button);
            }
            if (Kind() == ScreenKind::Dialog) {
                // The dialog's button place changes from screen to screen, so it is read from the
                // current scene.
                ASSERT_EQ(Click(Centre(layout::DialogButton(game.CurrentScene().screen.dialogButton))),
                          ClickResult::Button);
            }
            // After a dismissal the game may show another interruption or a non-playing screen, so
            // the loop checks again from the top.
            if (Kind() != ScreenKind::Playing) continue;
            const auto triple = FindTriple(game.CurrentScene());
            ASSERT_TRUE(triple) << "a player was left without a triple";
            Play(*triple);
            // A failed pick inside Play returns only from Play, so the loop is stopped here.
            if (::testing::Test::HasFatalFailure()) return;
        }
        ASSERT_EQ(Kind(), ScreenKind::GameEnd);
    }
};

// Default rules with only the seed, the triples that end a game and the interrupt chance in
// percent changed. The tests use triples 0 for a game without a limit.
GameRules Rules(std::uint32_t seed, int triples = 3, int interrupts = 0)
{
    GameRules rules;
    rules.seed = seed;
    rules.triplesPerGame = triples;
    rules.interruptPercent = interrupts;
    return rules;
}

// Counts the occupied grid places, at most 15.
int Pieces(const Scene& scene)
{
    return int(
        std::count_if(scene.grid.begin(), scene.grid.end(), [](const auto& p) { return p.has_value(); }));
}

// --- what a click does on the playing board ---

struct BoardClick
{
    // Also becomes the suffix of the generated test name.
    const char* name;
    int picksBefore; // pieces picked (from a valid triple) before the click
    // Computed from the scene before the click, because which places hold which pieces depends on
    // the deal.
    std::function<GamePoint(const Scene&)> point;
    ClickResult expected;
    bool changes; // the picture changes
};

class BoardClickTest : public ::testing::TestWithParam<BoardClick>
{
};

// Picks the first picksBefore pieces of the first valid triple, then clicks the row's point. It
// checks the result and whether the version counter moved, that only a Stray click is logged, and
// that an unchanged version means an identical scene.
TEST_P(BoardClickTest, DoesWhatTheTableSays)
{
    const BoardClick& c = GetParam();
    Player p(Rules(7));
    const auto triple = *FindTriple(p.game.CurrentScene());
    for (int i = 0; i < c.picksBefore; ++i)
        ASSERT_EQ(p.Click(sim::PieceClickPoint(triple[i])), ClickResult::Picked);
    const Scene before = p.game.CurrentScene();
    const auto version = p.game.Version();
    const GamePoint point = c.point(before);

    EXPECT_EQ(p.Click(point), c.expected);
    EXPECT_EQ(p.game.Version() != version, c.changes);
    const auto& stray = p.game.Totals().strayClicks;
    // A stray click is recorded with its game point, and any other result leaves the list empty.
    EXPECT_EQ(stray,
              c.expected == ClickResult::Stray ? std::vector<GamePoint>{point} : std::vector<GamePoint>{});
    if (!c.changes) {
        EXPECT_EQ(p.game.CurrentScene(), before);
    }
}

// A grid place whose piece is not part of the first valid triple.
int OtherPiece(const Scene& scene)
{
    // On a full board of 15 there is always such a place. The -1 result means every occupied place
    // is in the triple.
    const auto triple = *FindTriple(scene);
    for (int i = 0; i < 15; ++i)
        if (scene.grid[i] && std::find(triple.begin(), triple.end(), i) == triple.end()) return i;
    return -1;
}

// Used after one pick, when the first triple place is the only empty one. A full board gives -1.
int EmptyPlace(const Scene& scene)
{
    for (int i = 0; i < 15; ++i)
        if (!scene.grid[i]) return i;
    return -1;
}

// A picksBefore of 3 leaves the game busy, because the third pick starts the busy phase.
INSTANTIATE_TEST_SUITE_P(
    Game, BoardClickTest,
    ::testing::Values(BoardClick{"piece_at_engine_point", 0,
                                 [](const Scene& s) { return sim::PieceClickPoint(OtherPiece(s)); },
                                 ClickResult::Picked, true},
                      BoardClick{"piece_at_its_origin", 1,
                                 [](const Scene& s) {
                                     const auto [x, y] = sim::GridOrigin(OtherPiece(s));
                                     // Adds the same (20, 50) offset the other rows use to turn a
                                     // box or origin coordinate into a GamePoint.
                                     return GamePoint{x + 20, y + 50};
                                 },
                                 ClickResult::Picked, true},
                      BoardClick{"piece_tile_corner", 0,
                                 [](const Scene& s) {
                                     const auto box = sim::GridPlaceBox(OtherPiece(s));
                                     return GamePoint{box.left + 20, box.top + 50};
                                 },
                                 ClickResult::Picked, true},
                      BoardClick{"picked_place_is_empty", 1,
                                 [](const Scene& s) { return sim::PieceClickPoint(EmptyPlace(s)); },
                                 ClickResult::Stray, false},
                      BoardClick{"piece_while_busy", 3,
                                 [](const Scene& s) { return sim::PieceClickPoint(OtherPiece(s)); },
                                 ClickResult::Ignored, false},
                      BoardClick{"held_slot", 1, [](const Scene&) { return Centre(sim::SlotBox(0)); },
                                 ClickResult::Ignored, false},
                      BoardClick{"empty_slot", 1, [](const Scene&) { return Centre(sim::SlotBox(2)); },
                                 ClickResult::Ignored, false},
                      BoardClick{"confirm_point", 1, [](const Scene&) { return sim::kConfirmPoint; },
                                 ClickResult::Confirm, false},
                      BoardClick{"near_confirm_point", 1,
                                 [](const Scene&) {
                                     // Three pixels off on each axis still confirms, while six to
                                     // the right in a later row is stray, so the confirm target
                                     // allows a small distance.
                                     return GamePoint{sim::kConfirmPoint.x + 3, sim::kConfirmPoint.y - 3};
                                 },
                                 ClickResult::Confirm, false},
                      BoardClick{"confirm_while_busy", 3, [](const Scene&) { return sim::kConfirmPoint; },
                                 ClickResult::Confirm, false},
                      BoardClick{"beside_confirm_point", 0,
                                 [](const Scene&) {
                                     return GamePoint{sim::kConfirmPoint.x + 6, sim::kConfirmPoint.y};
                                 },
                                 ClickResult::Stray, false},
                      BoardClick{"between_two_columns", 0,
                                 [](const Scene&) {
                                     const auto box = sim::GridPlaceBox(0);
                                     // Five past place 0's right edge and 30 below its top, a
                                     // point the row expects to fall outside every place box.
                                     return GamePoint{box.Right() + 5 + 20, box.top + 30 + 50};
                                 },
                                 ClickResult::Stray, false},
                      BoardClick{"frame_left_of_board", 0,
                                 [](const Scene&) {
                                     return GamePoint{60, 200};
                                 },
                                 ClickResult::Stray, false},
                      BoardClick{"outside_game_area", 0,
                                 [](const Scene&) {
                                     return GamePoint{700, 30};
                                 },
                                 ClickResult::Stray, false},
                      BoardClick{"ok_place_on_board", 0,
                                 [](const Scene&) { return Centre(layout::kOkButton); }, ClickResult::Stray,
                                 false}),
    [](const auto& test) { return std::string(test.param.name); });

// Each place box must hold the whole drawn piece, miss the confirm box's corner, and overlap no
// other place box and no slot box.
TEST(GameLayout, PlaceBoxesHoldTheirPiecesAndNeverOverlap)
{
    for (int i = 0; i < 15; ++i) {
        const auto box = sim::GridPlaceBox(i);
        const auto [x, y] = sim::GridOrigin(i);
        // The whole drawn piece (x .. x + 50, y - 4 .. y + 62) lies inside its box.
        EXPECT_TRUE(box.Contains(x, y - 4) && box.Contains(x + 50, y + 62)) << i;
        EXPECT_FALSE(box.Contains(sim::kConfirmBox.left, sim::kConfirmBox.top)) << i;
        for (int j = 0; j < 15; ++j) {
            const auto other = sim::GridPlaceBox(j);
            // Strict comparisons count boxes that only share an edge as apart. A box always
            // overlaps itself, hence the i == j check.
            const bool overlap = box.left < other.Right() && other.left < box.Right() &&
                                 box.top < other.Bottom() && other.top < box.Bottom();
            EXPECT_EQ(overlap, i == j) << i << " " << j;
        }
        for (int s = 0; s < 3; ++s) {
            const auto slot = sim::SlotBox(s);
            EXPECT_FALSE(box.left < slot.Right() && slot.left < box.Right() && box.top < slot.Bottom() &&
                         slot.top < box.Bottom());
        }
    }
}

// --- picking, scoring, refilling ---

TEST(Game, ValidTripleScoresAndRefillsItsPlaces)
{
    // Five triples per game, so one scored triple does not end the game.
    Player p(Rules(3, 5));
    const Scene dealt = p.game.CurrentScene();
    const auto triple = *FindTriple(dealt);
    for (int slot = 0; slot < 3; ++slot) {
        ASSERT_EQ(p.Click(sim::PieceClickPoint(triple[slot])), ClickResult::Picked);
        // Picked pieces fill the held slots left to right in pick order and leave their grid
        // places empty.
        EXPECT_EQ(p.game.CurrentScene().held[slot], dealt.grid[triple[slot]]);
        EXPECT_FALSE(p.game.CurrentScene().grid[triple[slot]]);
    }
    EXPECT_TRUE(p.game.CurrentScene().busy);
    // The only pending change is due busyMs after the third pick.
    EXPECT_EQ(p.game.NextChangeAt(), p.now + p.rules.busyMs);

    // One millisecond short keeps the busy phase, and the last millisecond ends it.
    p.Wait(p.rules.busyMs - 1);
    EXPECT_TRUE(p.game.CurrentScene().busy) << "the busy phase lasts busyMs";
    p.Wait(1);
    const Scene& after = p.game.CurrentScene();
    EXPECT_FALSE(after.busy);
    EXPECT_EQ(after.held, (std::array<std::optional<Piece>, 3>{}));
    EXPECT_EQ(Pieces(after), 15);
    std::set<int> kinds;
    for (int i = 0; i < 15; ++i) {
        const Piece& piece = *after.grid[i];
        // Maps the four features, each 1..3, to a distinct number 0..80. For shape 2, colour 3,
        // eyes 1, stalks 2: ((1*3+2)*9)+0*3+1 = 46.
        kinds.insert(((piece.shape - 1) * 3 + piece.color - 1) * 9 + (piece.eyes - 1) * 3 + piece.stalks - 1);
        const bool refilled = std::find(triple.begin(), triple.end(), i) != triple.end();
        if (!refilled) {
            EXPECT_EQ(after.grid[i], dealt.grid[i]);
        } else {
            EXPECT_EQ(std::find(dealt.grid.begin(), dealt.grid.end(), after.grid[i]), dealt.grid.end())
                << "a refill is a piece not dealt before";
        }
    }
    EXPECT_EQ(kinds.size(), 15u) << "refills come from the undealt deck";
    // With nothing pending, no timed change is scheduled.
    EXPECT_FALSE(p.game.NextChangeAt());
}

TEST(Game, InvalidTripleGoesBackAndScoresNothing)
{
    Player p(Rules(3));
    const Scene dealt = p.game.CurrentScene();
    const auto wrong = *FindTriple(dealt, false);
    // Picked in reverse order, so each piece must find its own place again.
    for (int slot = 2; slot >= 0; --slot)
        ASSERT_EQ(p.Click(sim::PieceClickPoint(wrong[slot])), ClickResult::Picked);
    p.Wait(p.rules.busyMs);
    // After the busy phase the scene equals the deal, so each piece went back to its own place.
    EXPECT_EQ(p.game.CurrentScene(), dealt);
    p.PlayToEnd();
    // Three valid triples were still needed to end the game.
    EXPECT_GE(p.game.CurrentScene().screen.number, 30);
}

// --- whole games ---

TEST(Game, WholeGamesReachTheEndScreensAndPlayAgainDealsTheNext)
{
    Player p(Rules(11, 4));
    std::vector<int> won;
    for (int round = 0; round < 6; ++round) {
        p.PlayToEnd();
        const auto& end = p.game.CurrentScene().screen;
        won.push_back(end.number);
        EXPECT_GE(end.number, 40); // 4 triples of 10 or more
        EXPECT_EQ(p.game.Totals().games, round + 1) << "a game counts when its end screen appears";
        // PageResult is empty on the game-end screen and carries the won number only on the final
        // screen.
        EXPECT_FALSE(p.game.PageResult());

        // Even rounds leave the game-end screen by a click that the game answers as a button, and
        // odd rounds let gameEndMs run out.
        if (round % 2 == 0) {
            EXPECT_EQ(p.Click(GamePoint{170, 357}), ClickResult::Button);
        } else {
            p.Wait(p.rules.gameEndMs - 1);
            EXPECT_EQ(p.Kind(), ScreenKind::GameEnd);
            p.Wait(1); // the game-end screen gives way by itself
        }
        ASSERT_EQ(p.Kind(), ScreenKind::Final);
        EXPECT_EQ(p.game.PageResult(), won.back());
        EXPECT_EQ(p.game.CurrentScene().screen.number, won.back());

        // A minute's wait shows that the final screen has no timeout.
        p.Wait(60000);
        EXPECT_EQ(p.Kind(), ScreenKind::Final) << "the final screen waits for Play Again";
        EXPECT_EQ(p.Click(GamePoint{30, 30}), ClickResult::Stray);
        EXPECT_EQ(p.Click(Centre(layout::kPlayAgainHit)), ClickResult::Button);
        EXPECT_EQ(p.Kind(), ScreenKind::Transition);
        EXPECT_FALSE(p.game.PageResult());
        // Clicks during the transition are stray, since no board is in play yet.
        EXPECT_EQ(p.Click(sim::PieceClickPoint(0)), ClickResult::Stray);
        p.Wait(p.rules.transitionMs);
        ASSERT_EQ(p.Kind(), ScreenKind::Playing);
        EXPECT_EQ(Pieces(p.game.CurrentScene()), 15);
        EXPECT_TRUE(FindTriple(p.game.CurrentScene()));
    }
    const auto& totals = p.game.Totals();
    int sum = 0;
    for (int w : won)
        sum += w;
    EXPECT_EQ(totals.games, 6);
    EXPECT_EQ(totals.tokens, sum);
    EXPECT_EQ(totals.best, *std::max_element(won.begin(), won.end()));
    // If every game won the same amount, best times games would equal the total.
    EXPECT_NE(totals.best * totals.games, totals.tokens) << "games should differ in what they win";
    // Two stray clicks per round, one on the final screen and one during the transition, make
    // twelve over six rounds.
    EXPECT_EQ(totals.strayClicks.size(), 12u);
}

TEST(Game, WithoutATripleLimitAGameRunsUntilTheDeckOrTheTriplesRunOut)
{
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        // A limit of 0 leaves the game to run until it ends on its own.
        Player p(Rules(seed, 0));
        p.PlayToEnd(); // fails if a grid without a triple were left in play
        // 66 pieces remain after the deal: 22 refills at most, and one more triple after them.
        EXPECT_GE(p.game.CurrentScene().screen.number, 10) << seed;
        // The upper bound allows 23 triples at up to 25 each.
        EXPECT_LE(p.game.CurrentScene().screen.number, 23 * 25) << seed;
    }
}

TEST(Game, TimedChangesRunAcrossTheClockWrap)
{
    // Starts 256 ms below the 32-bit maximum, so deadlines computed from the clock wrap past zero.
    Player p(Rules(5, 1), 0xFFFFFF00u);
    p.Play(*FindTriple(p.game.CurrentScene()));
    // A zero wait runs Advance once more at the same time before the screen is checked.
    p.Wait(0);
    EXPECT_EQ(p.Kind(), ScreenKind::GameEnd);
    // One late Advance carries every change that came due: game-end, then final.
    p.now += p.rules.gameEndMs + 5;
    p.game.Advance(p.now);
    EXPECT_EQ(p.Kind(), ScreenKind::Final);
    p.Click(Centre(layout::kPlayAgainHit));
    p.Wait(p.rules.transitionMs);
    EXPECT_EQ(p.Kind(), ScreenKind::Playing);
}

// --- messages and dialogs ---

TEST(Game, InterruptionsStayUntilTheirButtonIsClicked)
{
    // No triple limit and a 100 percent chance: the tests expect a message or dialog after every
    // scored triple.
    Player p(Rules(21, 0, 100));
    std::set<int> kinds; // 5 for a message, 0..4 the dialog's button place
    for (int round = 0; round < 12 && p.Kind() != ScreenKind::GameEnd; ++round) {
        p.Play(*FindTriple(p.game.CurrentScene()));
        // A game without a limit can still end, and then no interruption follows.
        if (p.Kind() == ScreenKind::GameEnd) break;
        const auto screen = p.game.CurrentScene().screen;
        ASSERT_TRUE(screen.kind == ScreenKind::Message || screen.kind == ScreenKind::Dialog);
        const Scene board = p.game.CurrentScene();
        // A long wait shows the interruption has no timeout and leaves the scene as it was.
        p.Wait(100000);
        EXPECT_EQ(p.game.CurrentScene(), board) << "it stays";
        EXPECT_EQ(p.Click(sim::PieceClickPoint(0)), ClickResult::Stray) << "the board is covered";
        const auto button = screen.kind == ScreenKind::Message ? layout::kOkButton
                                                               : layout::DialogButton(screen.dialogButton);
        EXPECT_EQ(p.Click(GamePoint{button.left + 20, button.top + 50}), ClickResult::Button);
        EXPECT_EQ(p.Kind(), ScreenKind::Playing);
        EXPECT_EQ(Pieces(p.game.CurrentScene()), 15) << "the board is as it was";
        kinds.insert(screen.kind == ScreenKind::Message ? 5 : screen.dialogButton);
    }
    // Twelve rounds must meet at least three distinct kinds, one of them a message.
    EXPECT_GE(kinds.size(), 3u) << "messages and dialogs at several places";
    EXPECT_TRUE(kinds.count(5));
}

TEST(Game, NoInterruptionsWhenTheChanceIsZero)
{
    // Same seed as the interruption test, with the chance at zero. The game must still reach its
    // end screen.
    Player p(Rules(21, 0, 0));
    p.PlayToEnd();
}

// --- determinism ---

std::vector<Scene> Record(std::uint32_t seed)
{
    // Two triples per game and a 50 percent interrupt chance, so the recording runs through timed
    // and clicked screens.
    Player p(Rules(seed, 2, 50));
    // Records the deal, then the end scene and the next deal of each round.
    std::vector<Scene> scenes{p.game.CurrentScene()};
    for (int round = 0; round < 3; ++round) {
        p.PlayToEnd();
        scenes.push_back(p.game.CurrentScene());
        // Return values are not checked here. Only the recorded scenes are compared.
        p.Click(GamePoint{170, 357});
        p.Click(Centre(layout::kPlayAgainHit));
        p.Wait(p.rules.transitionMs);
        scenes.push_back(p.game.CurrentScene());
    }
    return scenes;
}

TEST(Game, TheSameSeedGivesTheSameGame)
{
    EXPECT_EQ(Record(99), Record(99));
    EXPECT_NE(Record(99), Record(100));
    // Even with start time 0, different seeds already differ in the first deal.
    EXPECT_NE(Game(Rules(1), 0).CurrentScene(), Game(Rules(2), 0).CurrentScene());
}

} // namespace
