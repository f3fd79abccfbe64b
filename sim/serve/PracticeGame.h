#pragma once
// One game of Glimmerhob on the real clock, shared by the server's request threads: presses in
// page coordinates, the current frame as PNG, and waits for the next frame.
#include "sim/game/Game.h"
#include "sim/render/PageArt.h"
#include "sim/serve/FrameCache.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sim {

class PracticeGame
{
  public:
    PracticeGame(const GameRules& rules, const PageLayout& layout);

    const PageLayout& Layout() const { return m_layout; }
    bool InPage(int pageX, int pageY) const;

    // A press of the primary button at a point of the page (InPage); the game sees it at the
    // page point minus the game's origin.
    ClickResult Press(int pageX, int pageY);

    // The current picture (its png null when a wait ended without one). With `seen`, the
    // version the page shows, first waits up to `timeout` for another version, and sends only
    // what changed since `seen` where that is still known; a wait that runs out, or Stop, gives
    // no picture.
    FrameUpdate NextFrame(std::optional<std::uint64_t> seen, std::chrono::milliseconds timeout);

    struct Snapshot
    {
        Scene scene;
        std::uint64_t version = 0;
        GameTotals totals;
        std::optional<std::uint64_t> drawn; // the latest version the page reported drawn
        int presses = 0;                    // presses that reached the game
    };
    Snapshot Snap();

    // The page reports a version it has drawn; false for a version the game never had.
    bool MarkDrawn(std::uint64_t version);

    // Ends every wait in progress; later waits return at once.
    void Stop();

  private:
    std::uint32_t Now() const;
    void AdvanceLocked();

    const PageLayout m_layout;
    const std::chrono::steady_clock::time_point m_start;

    std::mutex m_mutex; // guards everything below, m_game first
    std::condition_variable m_changed;
    Game m_game;
    std::optional<std::uint64_t> m_drawn;
    int m_nPresses = 0;
    bool m_bStopped = false;

    FrameCache m_frames; // drawn and encoded outside m_mutex, so presses never wait for it
};

} // namespace sim
