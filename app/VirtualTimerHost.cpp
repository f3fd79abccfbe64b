#include "app/VirtualTimerHost.h"

#include <algorithm>
#include <cstdint>

namespace {

// How far `time` lies after `from` on a clock that wraps like a 32-bit tick count.
std::int64_t After(std::uint32_t time, std::uint32_t from)
{
    return std::int32_t(time - from);
}

} // namespace

VirtualTimerHost::VirtualTimerHost()
    : m_now([this] { return m_ownClock; }), m_advance([this](std::uint32_t ms) { m_ownClock += ms; })
{
}

VirtualTimerHost::VirtualTimerHost(Clock now, Advance advance)
    : m_now(std::move(now)), m_advance(std::move(advance))
{
}

void VirtualTimerHost::SetTimer(int id, std::uint32_t ms)
{
    ms = std::max(ms, kMinPeriod);
    m_timers[id] = {ms, m_now() + ms, m_nextOrder++};
}

void VirtualTimerHost::KillTimer(int id)
{
    m_timers.erase(id);
}

bool VirtualTimerHost::IsTimerSet(int id) const
{
    return m_timers.count(id) > 0;
}

std::uint32_t VirtualTimerHost::Period(int id) const
{
    const auto it = m_timers.find(id);
    return it == m_timers.end() ? 0 : it->second.period;
}

void VirtualTimerHost::RunFor(std::uint32_t ms)
{
    const std::uint32_t end = m_now() + ms;
    for (;;) {
        const std::uint32_t now = m_now();
        // The next timer due by the end: earliest first (a late one counts as due now).
        auto next = m_timers.end();
        std::int64_t nextWait = 0;
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            const std::int64_t wait = std::max<std::int64_t>(After(it->second.due, now), 0);
            if (After(now, end) + wait > 0) continue; // due after the end
            if (next == m_timers.end() || wait < nextWait ||
                (wait == nextWait && it->second.order < next->second.order)) {
                next = it;
                nextWait = wait;
            }
        }
        if (next == m_timers.end()) break;
        if (nextWait > 0) {
            m_advance(std::uint32_t(nextWait));
            // A clock that moved on by itself may have made another timer due first; one that
            // would not move (a stopped desktop) fires the timer now rather than never.
            if (m_now() != now) continue;
        }
        const int id = next->first;
        next->second.due = m_now() + next->second.period;
        next->second.order = m_nextOrder++;
        Fire(id); // may kill or set any timer, this one included
    }
    for (std::uint32_t now = m_now(); After(end, now) > 0; now = m_now()) {
        m_advance(std::uint32_t(After(end, now)));
        if (m_now() == now) break;
    }
}
