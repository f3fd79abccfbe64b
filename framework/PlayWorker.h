#pragma once
// Automatic play: one thread that repeats the board's play cycle at its period until it is
// told to stop. Every wait goes through the desktop's clock (so tests run it on virtual time)
// and is cut short by a stop, so stopping never needs to end the thread by force: Stop asks,
// wakes and joins, and no cycle of the old worker runs after it returns.
#include "platform/Desktop.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class Board;

class PlayWorker
{
  public:
    // Answers why play should end ("" to go on); checked after every cycle.
    using EndCheck = std::function<std::string()>;

    static constexpr std::uint32_t kOverrunWait = 200;       // after a cycle longer than the period
    static constexpr std::uint32_t kExtraReadPeriod = 15000; // periods this long end with a read

    PlayWorker(Board& board, Desktop& desktop);
    ~PlayWorker();
    PlayWorker(const PlayWorker&) = delete;
    PlayWorker& operator=(const PlayWorker&) = delete;

    // Starts the thread; false when one is already running.
    bool Start();
    // Asks the worker to stop, wakes its waits and joins it. Safe when none runs.
    void Stop();
    bool IsRunning() const;
    bool IsStopRequested() const { return m_bStopRequested.load(); }
    // Why the last worker ended by itself ("" when it was stopped or still runs).
    std::string EndReason() const;
    void SetEndCheck(EndCheck check);

    // The worker's loop, on the calling thread: tests and tools run whole games with it.
    void Run();

  private:
    // Waits `ms` on the desktop's clock; false when a stop was asked for.
    bool Wait(std::uint32_t ms);
    void EndByItself(std::string reason);

    Board& m_board;
    Desktop& m_desktop;
    std::mutex m_control; // Start and Stop, whichever threads call them
    std::thread m_thread;
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<bool> m_bRunning{false};
    mutable std::mutex m_mutex; // the end reason, the end check, the finished signal
    std::condition_variable m_finished;
    std::string m_strEndReason;
    EndCheck m_endCheck;
};
