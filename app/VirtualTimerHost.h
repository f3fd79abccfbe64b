#pragma once
// The window's timers on virtual time, for tests: nothing fires until the test runs the clock
// forward, and then every timer fires at its exact due times, in order. The clock may be the
// host's own or another one (the simulated desktop's), given as "now" and "move forward".
#include "app/TimerHost.h"

#include <cstdint>
#include <functional>
#include <map>

class VirtualTimerHost final : public TimerHost
{
  public:
    using Clock = std::function<std::uint32_t()>;
    using Advance = std::function<void(std::uint32_t ms)>;

    VirtualTimerHost(); // its own clock, starting at 0
    VirtualTimerHost(Clock now, Advance advance);

    void SetTimer(int id, std::uint32_t ms) override;
    void KillTimer(int id) override;
    bool IsTimerSet(int id) const override;

    std::uint32_t Now() const { return m_now(); }
    // The period of timer `id`, 0 when it is not running.
    std::uint32_t Period(int id) const;
    // Moves the clock `ms` forward, firing every timer that falls due on the way at its due
    // time (timers due at the same moment in the order they were set). A handler that is late
    // (the clock moved on while it ran) gets one more call at once, not a backlog, as a
    // window's timer messages are merged.
    void RunFor(std::uint32_t ms);

  private:
    struct Entry
    {
        std::uint32_t period = 0;
        std::uint32_t due = 0;
        std::uint64_t order = 0; // when it was set, for ties
    };

    Clock m_now;
    Advance m_advance;
    std::uint32_t m_ownClock = 0;
    std::uint64_t m_nextOrder = 0;
    std::map<int, Entry> m_timers;
};
