#pragma once
// The main window's timers behind a seam: keyed by their ids, repeating until killed, as the
// window's timers always were. The program runs them on QTimer; tests run them on virtual time.
#include <cstdint>
#include <functional>

class TimerHost
{
  public:
    using Handler = std::function<void(int id)>;
    // Shorter periods are raised to this, as a window's timers are.
    static constexpr std::uint32_t kMinPeriod = 10;

    virtual ~TimerHost() = default;

    // Who is told when a timer fires (on the thread that runs the timers).
    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    // Starts timer `id` to fire every `ms` milliseconds; a running one restarts with the new
    // period.
    virtual void SetTimer(int id, std::uint32_t ms) = 0;
    // Stops timer `id`; nothing happens when it is not running.
    virtual void KillTimer(int id) = 0;
    virtual bool IsTimerSet(int id) const = 0;

  protected:
    void Fire(int id)
    {
        if (m_handler) m_handler(id);
    }

  private:
    Handler m_handler;
};
