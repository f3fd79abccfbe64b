#pragma once
// Glimmerhob's rules as a state machine: dealing, picking pieces into the selection slots,
// scoring a triple, the busy phase, the end of a game, Play Again, and the messages and
// dialogs that interrupt play. It runs on a clock it is given (milliseconds, compared by
// subtraction so it may wrap), never on the wall clock, and the same rules and seed always
// give the same game. Every screen it shows is a Scene that sim/render draws.
#include "sim/render/Scene.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace sim {

// Points of the game's own coordinate system: the anchor picture's centre lies at (117, 429)
// and the 514 x 420 game area spans (20, 50) to (534, 470).
struct GamePoint
{
    int x = 0;
    int y = 0;
    friend bool operator==(const GamePoint&, const GamePoint&) = default;
};

// The point the player clicks after every piece; a click there changes nothing.
inline constexpr GamePoint kConfirmPoint{497, 452};

struct GameRules
{
    std::uint32_t seed = 1;
    int triplesPerGame = 8;           // a game ends after this many scored triples (0: no limit)
    std::uint32_t busyMs = 700;       // the busy marker shows this long after the third pick
    std::uint32_t gameEndMs = 4000;   // then the game-end screen gives way to the final screen
    std::uint32_t transitionMs = 800; // the screen between Play Again and the next deal
    int interruptPercent = 0;         // chance (0-100) of a message or dialog after each scored triple
};

struct GameTotals
{
    int games = 0;                      // games that reached their end screens
    int tokens = 0;                     // tokens won in all of them
    int best = 0;                       // the most tokens one game won
    std::vector<GamePoint> strayClicks; // clicks that hit no piece, slot, button or the confirm point
    friend bool operator==(const GameTotals&, const GameTotals&) = default;
};

enum class ClickResult {
    Picked,  // a grid piece moved into the next free slot
    Ignored, // a piece or slot was hit but nothing could happen (slots full, busy phase)
    Confirm, // the confirm point
    Button,  // a button of an end screen, message or dialog
    Stray,   // nothing there: counted in the totals
};

// The grid places of the first triple on the grid (in index order), if there is one.
std::optional<std::array<int, 3>> FirstTriple(const std::array<std::optional<Piece>, kSceneGridPlaces>& grid);

class Game
{
  public:
    Game(const GameRules& rules, std::uint32_t now);

    // Carries timed changes (busy phase, game-end screen, transition, next deal) up to `now`.
    void Advance(std::uint32_t now);
    // A press of the primary button at a game point, at `now` (Advance runs first).
    ClickResult Click(GamePoint point, std::uint32_t now);

    // What the game area shows now.
    const Scene& CurrentScene() const { return m_scene; }
    // The tokens written on the page beside the game while the final screen shows, else none.
    std::optional<int> PageResult() const;
    const GameTotals& Totals() const { return m_totals; }
    // Changes whenever the picture changes, so a host redraws only then.
    std::uint64_t Version() const { return m_nVersion; }
    // When the next timed change is due, for a host on the real clock; none when nothing is timed.
    std::optional<std::uint32_t> NextChangeAt() const;

  private:
    void Deal();
    ClickResult ClickBoard(int x, int y, std::uint32_t now);
    void ResolveTriple(std::uint32_t at);
    void EndGame(std::uint32_t at);
    void MaybeInterrupt();
    void Show(ScreenKind kind, int number = 0);
    bool Timed() const;
    int Below(int n);

    GameRules m_rules;
    std::mt19937 m_random;
    Scene m_scene;
    GameTotals m_totals;
    std::uint64_t m_nVersion = 0;
    std::vector<Piece> m_deck;                   // undealt pieces, drawn from the back
    std::array<int, kSceneSlots> m_pickedFrom{}; // the grid place each held piece came from
    std::uint32_t m_dwDueAt = 0;                 // when the busy phase, game-end or transition ends
    int m_nTriples = 0;                          // triples scored in this game
    int m_nGameTokens = 0;                       // tokens won in this game
};

} // namespace sim
