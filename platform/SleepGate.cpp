/*
 * Lets one thread sleep on the steady clock while other threads can cut the sleep short. Sleep
 * remembers the generation counter, then waits until the counter changes or the deadline passes.
 * Wake and Stop bump the counter under the mutex and notify every waiter. Stop also makes each
 * later Sleep return false at once, until Resume is called.
 */
#include "platform/SleepGate.h"

#include <chrono>

bool SleepGate::Sleep(std::uint32_t ms)
{
    std::unique_lock lock(m_mutex);
    if (m_bStopped) return false;
    const std::uint64_t generation = m_nGeneration;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    m_wake.wait_until(lock, until, [&] { return m_nGeneration != generation; });
    // The generation is unchanged only when the full time elapsed, so Sleep(100) with no Wake
    // returns true after 100 ms; the predicate absorbs spurious wakeups.
    return m_nGeneration == generation;
}

void SleepGate::Wake()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_nGeneration;
    }
    m_wake.notify_all();
}

void SleepGate::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStopped = true;
        ++m_nGeneration;
    }
    m_wake.notify_all();
}

void SleepGate::Resume()
{
    std::lock_guard lock(m_mutex);
    m_bStopped = false;
}

bool SleepGate::IsStopped() const
{
    std::lock_guard lock(m_mutex);
    return m_bStopped;
}

std::uint32_t SteadyTickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The 32-bit value wraps every 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
