#include "sim/game/Game.h"

#include "sim/game/HitBoxes.h"
#include "sim/render/RandomScene.h"

#include <algorithm>
#include <utility>

namespace sim {
namespace {

constexpr int kDeckSize = 81;
constexpr int kRedealTries = 1000;

// True when `at` has come by `now` on a clock that may wrap.
bool Due(std::uint32_t at, std::uint32_t now)
{
    return static_cast<std::int32_t>(now - at) >= 0;
}

bool AllSameOrAllDifferent(int a, int b, int c)
{
    return (a == b && b == c) || (a != b && b != c && a != c);
}

bool IsTriple(const Piece& a, const Piece& b, const Piece& c)
{
    return AllSameOrAllDifferent(a.shape, b.shape, c.shape) &&
           AllSameOrAllDifferent(a.color, b.color, c.color) &&
           AllSameOrAllDifferent(a.eyes, b.eyes, c.eyes) &&
           AllSameOrAllDifferent(a.stalks, b.stalks, c.stalks);
}

// 10 tokens a triple and 5 more for each attribute that differs in all three (in a valid
// triple, one that differs between two), so games differ in what they win and not only in how
// many triples they score.
int TokensFor(const Piece& a, const Piece& b)
{
    const int differing =
        (a.shape != b.shape) + (a.color != b.color) + (a.eyes != b.eyes) + (a.stalks != b.stalks);
    return 5 + 5 * differing;
}

} // namespace

std::optional<std::array<int, 3>> FirstTriple(const std::array<std::optional<Piece>, kSceneGridPlaces>& grid)
{
    for (int i = 0; i < kSceneGridPlaces; ++i)
        for (int j = i + 1; grid[i] && j < kSceneGridPlaces; ++j)
            for (int k = j + 1; grid[j] && k < kSceneGridPlaces; ++k)
                if (grid[k] && IsTriple(*grid[i], *grid[j], *grid[k])) return std::array{i, j, k};
    return std::nullopt;
}

Game::Game(const GameRules& rules, std::uint32_t now) : m_rules(rules), m_random(rules.seed)
{
    (void)now; // a deal is not timed; the clock only matters from the first timed change on
    Deal();
}

int Game::Below(int n)
{
    // A plain modulo instead of a standard distribution, whose results differ between
    // libraries: a seed gives the same game everywhere.
    return static_cast<int>(m_random() % static_cast<std::uint32_t>(n));
}

void Game::Deal()
{
    // A deal without any triple would leave the player stuck at once: shuffle again.
    for (int attempt = 0; attempt < kRedealTries; ++attempt) {
        m_deck.clear();
        for (int kind = 0; kind < kDeckSize; ++kind)
            m_deck.push_back(PieceOfKind(kind));
        for (int i = kDeckSize - 1; i > 0; --i)
            std::swap(m_deck[std::size_t(i)], m_deck[std::size_t(Below(i + 1))]);
        m_scene = Scene{};
        for (auto& place : m_scene.grid) {
            place = m_deck.back();
            m_deck.pop_back();
        }
        if (FirstTriple(m_scene.grid)) break;
    }
    m_nTriples = 0;
    m_nGameTokens = 0;
    ++m_nVersion;
}

void Game::Show(ScreenKind kind, int number)
{
    m_scene.screen = ScreenScene{};
    m_scene.screen.kind = kind;
    m_scene.screen.number = number;
    ++m_nVersion;
}

bool Game::Timed() const
{
    const ScreenKind kind = m_scene.screen.kind;
    return (kind == ScreenKind::Playing && m_scene.busy) || kind == ScreenKind::GameEnd ||
           kind == ScreenKind::Transition;
}

std::optional<std::uint32_t> Game::NextChangeAt() const
{
    if (!Timed()) return std::nullopt;
    return m_dwDueAt;
}

std::optional<int> Game::PageResult() const
{
    if (m_scene.screen.kind != ScreenKind::Final) return std::nullopt;
    return m_scene.screen.number;
}

void Game::Advance(std::uint32_t now)
{
    // One timed change may start the next (a last triple opens the game-end screen, whose time
    // may have run out too), so each runs at its own due time until none is due.
    while (Timed() && Due(m_dwDueAt, now)) {
        const std::uint32_t at = m_dwDueAt;
        switch (m_scene.screen.kind) {
        case ScreenKind::Playing:
            ResolveTriple(at);
            break;
        case ScreenKind::GameEnd:
            Show(ScreenKind::Final, m_nGameTokens);
            break;
        default: // the transition ends with the next deal
            Deal();
            break;
        }
    }
}

void Game::ResolveTriple(std::uint32_t at)
{
    m_scene.busy = false;
    ++m_nVersion;
    const Piece a = *m_scene.held[0], b = *m_scene.held[1], c = *m_scene.held[2];
    m_scene.held = {};
    if (!IsTriple(a, b, c)) {
        // The pieces go back where they were taken from.
        m_scene.grid[std::size_t(m_pickedFrom[0])] = a;
        m_scene.grid[std::size_t(m_pickedFrom[1])] = b;
        m_scene.grid[std::size_t(m_pickedFrom[2])] = c;
        return;
    }
    m_nGameTokens += TokensFor(a, b);
    ++m_nTriples;
    if ((m_rules.triplesPerGame > 0 && m_nTriples >= m_rules.triplesPerGame) ||
        m_deck.size() < std::size_t(kSceneSlots))
        return EndGame(at);
    for (const int place : m_pickedFrom) {
        m_scene.grid[std::size_t(place)] = m_deck.back();
        m_deck.pop_back();
    }
    // A grid without a triple would leave the player stuck.
    if (!FirstTriple(m_scene.grid)) return EndGame(at);
    MaybeInterrupt();
}

void Game::MaybeInterrupt()
{
    if (Below(100) >= m_rules.interruptPercent) return;
    if (Below(2) == 0) {
        Show(ScreenKind::Message);
    } else {
        Show(ScreenKind::Dialog);
        m_scene.screen.dialogButton = Below(kDialogPlaces);
    }
}

void Game::EndGame(std::uint32_t at)
{
    m_scene.grid = {};
    m_scene.held = {};
    Show(ScreenKind::GameEnd, m_nGameTokens);
    m_scene.screen.variant = Below(2);
    m_dwDueAt = at + m_rules.gameEndMs;
    ++m_totals.games;
    m_totals.tokens += m_nGameTokens;
    m_totals.best = std::max(m_totals.best, m_nGameTokens);
}

ClickResult Game::Click(GamePoint point, std::uint32_t now)
{
    Advance(now);
    const int x = point.x - kGameToCaptureX, y = point.y - kGameToCaptureY;
    ClickResult result = ClickResult::Stray;
    if (kConfirmBox.Contains(x, y)) {
        result = ClickResult::Confirm;
    } else {
        switch (m_scene.screen.kind) {
        case ScreenKind::Playing:
            result = ClickBoard(x, y, now);
            break;
        case ScreenKind::GameEnd:
            if (layout::kGameEndContinue.Contains(x, y)) {
                Show(ScreenKind::Final, m_nGameTokens);
                result = ClickResult::Button;
            }
            break;
        case ScreenKind::Final:
            if (layout::kPlayAgainHit.Contains(x, y)) {
                Show(ScreenKind::Transition);
                m_dwDueAt = now + m_rules.transitionMs;
                result = ClickResult::Button;
            }
            break;
        case ScreenKind::Message:
        case ScreenKind::Dialog: {
            const bool hit = m_scene.screen.kind == ScreenKind::Message
                                 ? layout::kOkButton.Contains(x, y)
                                 : layout::DialogButton(m_scene.screen.dialogButton).Contains(x, y);
            if (hit) {
                Show(ScreenKind::Playing);
                result = ClickResult::Button;
            }
            break;
        }
        case ScreenKind::Transition:
            break;
        }
    }
    if (result == ClickResult::Stray) m_totals.strayClicks.push_back(point);
    return result;
}

ClickResult Game::ClickBoard(int x, int y, std::uint32_t now)
{
    for (int slot = 0; slot < kSceneSlots; ++slot)
        if (SlotBox(slot).Contains(x, y)) return ClickResult::Ignored;
    for (int index = 0; index < kSceneGridPlaces; ++index) {
        if (!GridPlaceBox(index).Contains(x, y)) continue;
        auto& place = m_scene.grid[std::size_t(index)];
        if (!place) return ClickResult::Stray; // an empty place: no piece was hit
        const auto free = std::find(m_scene.held.begin(), m_scene.held.end(), std::nullopt);
        if (m_scene.busy || free == m_scene.held.end()) return ClickResult::Ignored;
        *free = place;
        place.reset();
        m_pickedFrom[std::size_t(free - m_scene.held.begin())] = index;
        ++m_nVersion;
        if (free == m_scene.held.end() - 1) {
            m_scene.busy = true;
            m_dwDueAt = now + m_rules.busyMs;
        }
        return ClickResult::Picked;
    }
    return ClickResult::Stray;
}

} // namespace sim
