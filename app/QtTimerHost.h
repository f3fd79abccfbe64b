#pragma once
// The program's timers: one precise QTimer per id, so the clock field ticks evenly.
#include "app/TimerHost.h"

#include <QTimer>

#include <map>
#include <memory>

class QtTimerHost final : public TimerHost
{
  public:
    void SetTimer(int id, std::uint32_t ms) override;
    void KillTimer(int id) override;
    bool IsTimerSet(int id) const override;

  private:
    // Timers are stopped, never deleted, so a handler may kill the timer that called it.
    std::map<int, std::unique_ptr<QTimer>> m_timers;
};
