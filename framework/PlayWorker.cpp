#include "framework/PlayWorker.h"

#include "framework/Board.h"

#include <algorithm>
#include <chrono>

PlayWorker::PlayWorker(Board& board, Desktop& desktop) : m_board(board), m_desktop(desktop) {}

PlayWorker::~PlayWorker()
{
    Stop();
}

bool PlayWorker::Start()
{
    std::lock_guard control(m_control);
    if (IsRunning()) return false;
    // A worker that ended by itself is finished; take its thread back before the next one.
    if (m_thread.joinable()) m_thread.join();
    {
        std::lock_guard lock(m_mutex);
        m_strEndReason.clear();
    }
    m_bStopRequested = false;
    m_bRunning = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void PlayWorker::Stop()
{
    std::lock_guard control(m_control);
    if (!m_thread.joinable()) return;
    m_bStopRequested = true;
    // Wake until the worker is gone: a wake that comes just before the worker starts a sleep
    // would be lost, so it is repeated rather than trusted once.
    {
        std::unique_lock lock(m_mutex);
        while (m_bRunning) {
            m_desktop.Wake();
            m_finished.wait_for(lock, std::chrono::milliseconds(5));
        }
    }
    m_thread.join();
    std::lock_guard lock(m_mutex);
    m_strEndReason.clear();
}

bool PlayWorker::IsRunning() const
{
    return m_bRunning.load();
}

std::string PlayWorker::EndReason() const
{
    std::lock_guard lock(m_mutex);
    return m_strEndReason;
}

void PlayWorker::SetEndCheck(EndCheck check)
{
    std::lock_guard lock(m_mutex);
    m_endCheck = std::move(check);
}

bool PlayWorker::Wait(std::uint32_t ms)
{
    if (m_bStopRequested) return false;
    if (ms > 0) m_desktop.Sleep(ms);
    return !m_bStopRequested;
}

void PlayWorker::EndByItself(std::string reason)
{
    std::lock_guard lock(m_mutex);
    m_strEndReason = std::move(reason);
}

void PlayWorker::Run()
{
    m_bRunning = true;
    try {
        m_board.ResetBoard();
        std::uint32_t wait = 0; // the first cycle starts at once
        while (Wait(wait)) {
            const std::uint32_t start = m_desktop.TickCount();
            const std::uint32_t period = 2u * std::uint32_t(std::max(0, m_board.m_nHalfPeriod.load()));
            if (m_bStopRequested) break;
            // Whether the cycle clicks travels with it: the window's hint may clear the shared
            // flag at any moment.
            m_board.FindMove(true, true);
            if (!Wait(std::uint32_t(std::max(0, m_board.m_nPauseAfterCycle.load())))) break;
            if (period >= kExtraReadPeriod) m_board.ReadScreen(true);
            ++m_board.m_lCycleCount;
            m_board.RequestRepaint();

            std::string reason = m_board.PlayEndReason();
            EndCheck check;
            {
                std::lock_guard lock(m_mutex);
                check = m_endCheck;
            }
            if (reason.empty() && check) reason = check();
            if (!reason.empty()) {
                EndByItself(std::move(reason));
                break;
            }
            const std::uint32_t took = m_desktop.TickCount() - start;
            wait = took < period ? period - took : kOverrunWait;
        }
    } catch (...) {
        EndByItself("error");
    }
    std::lock_guard lock(m_mutex);
    m_bRunning = false;
    m_finished.notify_all();
}
