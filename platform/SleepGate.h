#pragma once
// The interruptible sleep every backend shares: a sleep ends early on Wake, and while stopped
// every sleep returns at once, so a stopping worker never waits out a pause.
#include <condition_variable>
#include <cstdint>
#include <mutex>

class SleepGate
{
  public:
    // Waits `ms` on the steady clock; false when woken or stopped.
    bool Sleep(std::uint32_t ms);
    void Wake();
    void Stop();
    void Resume();
    bool IsStopped() const;

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::uint64_t m_nGeneration = 0; // bumped by every Wake and Stop
    bool m_bStopped = false;
};

// Milliseconds of the steady clock, truncated like a 32-bit tick count.
std::uint32_t SteadyTickCount();
