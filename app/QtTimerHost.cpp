/*
 * Keeps one QTimer per id, created on first use and reused by later calls.
 */
#include "app/QtTimerHost.h"

#include <algorithm>
#include <limits>

void QtTimerHost::SetTimer(int id, std::uint32_t ms)
{
    std::unique_ptr<QTimer>& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, [this, id] { Fire(id); });
    }
    // A period of 0 is raised to kMinPeriod, and anything above int's range is capped so the cast
    // cannot wrap.
    timer->start(int(std::clamp<std::uint32_t>(ms, kMinPeriod, std::numeric_limits<int>::max())));
}

void QtTimerHost::KillTimer(int id)
{
    if (const auto it = m_timers.find(id); it != m_timers.end()) it->second->stop();
}

bool QtTimerHost::IsTimerSet(int id) const
{
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}
