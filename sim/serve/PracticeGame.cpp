#include "sim/serve/PracticeGame.h"

#include <algorithm>

namespace sim {

PracticeGame::PracticeGame(const GameRules& rules, const PageLayout& layout)
    : m_layout(layout), m_start(std::chrono::steady_clock::now()), m_game(rules, Now()), m_frames(layout)
{
}

std::uint32_t PracticeGame::Now() const
{
    const auto elapsed = std::chrono::steady_clock::now() - m_start;
    // The game compares times by subtraction, so the tick may wrap like a 32-bit tick count.
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void PracticeGame::AdvanceLocked()
{
    const std::uint64_t before = m_game.Version();
    m_game.Advance(Now());
    if (m_game.Version() != before) m_changed.notify_all();
}

bool PracticeGame::InPage(int pageX, int pageY) const
{
    return pageX >= 0 && pageY >= 0 && pageX < m_layout.width && pageY < m_layout.height;
}

ClickResult PracticeGame::Press(int pageX, int pageY)
{
    std::lock_guard lock(m_mutex);
    const std::uint64_t before = m_game.Version();
    const ClickResult result = m_game.Click({pageX - m_layout.originX, pageY - m_layout.originY}, Now());
    ++m_nPresses;
    // A press may also start a timed phase, so the waiters recompute their wake-up time.
    if (m_game.Version() != before || m_game.NextChangeAt()) m_changed.notify_all();
    return result;
}

FrameUpdate PracticeGame::NextFrame(std::optional<std::uint64_t> seen, std::chrono::milliseconds timeout)
{
    Scene scene;
    std::uint64_t version = 0;
    {
        std::unique_lock lock(m_mutex);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            AdvanceLocked();
            if (m_bStopped) return {m_game.Version(), {}, nullptr};
            if (!seen || m_game.Version() != *seen) break;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return {m_game.Version(), {}, nullptr};
            // Wake for the game's next timed change, a press, Stop or the deadline, whichever
            // comes first; at least a millisecond, so a change that is due never spins.
            auto wake = deadline;
            if (const auto due = m_game.NextChangeAt()) {
                const auto ms = std::max<std::int64_t>(1, std::int32_t(*due - Now()));
                wake = std::min(wake, now + std::chrono::milliseconds(ms));
            }
            m_changed.wait_until(lock, wake);
        }
        scene = m_game.CurrentScene();
        version = m_game.Version();
    }
    return m_frames.Update(version, scene, seen);
}

PracticeGame::Snapshot PracticeGame::Snap()
{
    std::lock_guard lock(m_mutex);
    AdvanceLocked();
    return {m_game.CurrentScene(), m_game.Version(), m_game.Totals(), m_drawn, m_nPresses};
}

bool PracticeGame::MarkDrawn(std::uint64_t version)
{
    std::lock_guard lock(m_mutex);
    if (version > m_game.Version()) return false;
    if (!m_drawn || version > *m_drawn) m_drawn = version;
    return true;
}

void PracticeGame::Stop()
{
    std::lock_guard lock(m_mutex);
    m_bStopped = true;
    m_changed.notify_all();
}

} // namespace sim
