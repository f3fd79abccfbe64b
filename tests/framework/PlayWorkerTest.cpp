// The play worker: when cycles start (on virtual time), how it stops (on the real clock, at
// every point of a cycle), and that there is never more than one.
#include "framework/Board.h"
#include "platform/SleepGate.h"
#include "tests/support/ScriptedDesktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A board whose cycle only records when it started and takes the time it is told to.
class TimedBoard : public Board
{
  public:
    using Board::Board;
    // The worker calls into this class: it must be gone before this part of the board is.
    ~TimedBoard() override { StopPlay(false); }

    bool FindMove(bool, bool) override
    {
        const int running = ++m_nRunning;
        m_nMaxRunning = std::max(m_nMaxRunning.load(), running);
        {
            std::lock_guard lock(m_mutex);
            m_starts.push_back(m_desktop.TickCount());
        }
        if (onCycle) onCycle();
        m_desktop.Sleep(cycleCost);
        m_nPauseAfterCycle = pause;
        --m_nRunning;
        return true;
    }
    void ResetBoard() override {}
    void ResetPlayCounters() override { m_lCycleCount = 0; }
    void SaveMoves() override {}
    bool SameMovesAsBefore() override { return true; }
    void GetGameRect(Rect& rect) override { rect = {}; }
    std::string PlayEndReason() override { return Cycles() >= cycles ? "enough" : ""; }

    int Cycles()
    {
        std::lock_guard lock(m_mutex);
        return int(m_starts.size());
    }
    std::vector<std::uint32_t> Starts()
    {
        std::lock_guard lock(m_mutex);
        return m_starts;
    }

    std::uint32_t cycleCost = 0;
    int pause = 0;
    int cycles = 1000000;
    std::function<void()> onCycle;
    std::atomic<int> m_nMaxRunning{0};

  private:
    std::atomic<int> m_nRunning{0};
    std::mutex m_mutex;
    std::vector<std::uint32_t> m_starts;
};

void WaitUntilEnded(Board& board)
{
    for (int i = 0; i < 10000 && board.IsPlaying(); ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(board.IsPlaying());
}

struct TimingCase
{
    const char* name;
    int halfPeriod;
    std::uint32_t cycleCost;
    int pause;
    std::vector<std::uint32_t> starts;
};

const TimingCase kTimings[] = {
    {"default speed", 1000, 300, 0, {0, 2000, 4000}},
    {"pause inside the period", 1000, 100, 500, {0, 2000, 4000}},
    {"overrun waits 200 ms", 1000, 2300, 0, {0, 2500, 5000}},
    {"overrun by the pause", 1000, 1500, 500, {0, 2200, 4400}},
    {"fastest speed", 200, 0, 0, {0, 400, 800}},
};

// Test names carry the case; this keeps the listings readable.
void PrintTo(const TimingCase& c, std::ostream* out)
{
    *out << c.name;
}

class WorkerTiming : public ::testing::TestWithParam<TimingCase>
{
};

TEST_P(WorkerTiming, CyclesStartAtTheirPeriod)
{
    const TimingCase& c = GetParam();
    ScriptedDesktop desktop;
    TimedBoard board(desktop);
    board.m_nHalfPeriod = c.halfPeriod;
    board.cycleCost = c.cycleCost;
    board.pause = c.pause;
    board.cycles = int(c.starts.size());
    const std::uint32_t t0 = desktop.TickCount();
    board.StartPlay();
    WaitUntilEnded(board);
    std::vector<std::uint32_t> starts = board.Starts();
    for (auto& s : starts)
        s -= t0;
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(board.m_lCycleCount, long(c.starts.size()));
    EXPECT_EQ(board.WorkerEndReason(), "enough");
}

INSTANTIATE_TEST_SUITE_P(Worker, WorkerTiming, ::testing::ValuesIn(kTimings), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(Worker, LongPeriodsEndEveryCycleWithAnExtraRead)
{
    for (const int half : {7499, 7500}) {
        ScriptedDesktop desktop;
        TimedBoard board(desktop);
        board.m_nHalfPeriod = half;
        board.cycles = 1;
        board.StartPlay();
        WaitUntilEnded(board);
        // The extra read finds no game and says so; the timed cycle itself says nothing.
        EXPECT_EQ(board.GetStatusText(), half >= 7500 ? " Waiting" : "Game Not Found") << half;
    }
}

// The scripted desktop on the real clock, so a worker really waits.
class RealClockDesktop : public ScriptedDesktop
{
  public:
    std::uint32_t TickCount() override
    {
        if (onTick) onTick();
        return SteadyTickCount();
    }
    bool Sleep(std::uint32_t ms) override { return m_gate.Sleep(ms); }
    void Wake() override { m_gate.Wake(); }
    std::function<void()> onTick;

  private:
    SleepGate m_gate;
};

// Stops the board on another thread (the worker may not stop itself) and checks it returns.
std::future<void> StopElsewhere(Board& board)
{
    return std::async(std::launch::async, [&board] { board.StopPlay(true); });
}

TEST(WorkerStop, DuringThePauseEndsWithoutAnotherCycle)
{
    RealClockDesktop desktop;
    TimedBoard board(desktop);
    board.pause = 600000;
    std::promise<void> cycled;
    board.onCycle = [&] { cycled.set_value(); };
    board.StartPlay();
    cycled.get_future().wait();
    board.onCycle = nullptr;
    auto stopped = StopElsewhere(board);
    ASSERT_EQ(stopped.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(board.IsPlaying());
    EXPECT_EQ(board.Cycles(), 1);
    EXPECT_EQ(board.WorkerEndReason(), "") << "stopped, not ended by itself";
}

TEST(WorkerStop, DuringALongCycleWakesItsSleeps)
{
    RealClockDesktop desktop;
    TimedBoard board(desktop);
    board.cycleCost = 600000;
    std::promise<void> cycled;
    board.onCycle = [&] { cycled.set_value(); };
    board.StartPlay();
    cycled.get_future().wait();
    auto stopped = StopElsewhere(board);
    ASSERT_EQ(stopped.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(board.Cycles(), 1);
}

TEST(WorkerStop, AStopAsTheCycleBeginsComesBeforeAnyPlay)
{
    RealClockDesktop desktop;
    TimedBoard board(desktop);
    std::atomic<bool> ask{false}, once{false};
    std::thread stopper([&] {
        while (!ask)
            std::this_thread::yield();
        board.StopPlay(true);
    });
    desktop.onTick = [&] {
        // The worker notes the cycle's start: a stop asked for right now must be seen.
        if (once.exchange(true)) return;
        ask = true;
        while (!board.IsStopRequested())
            std::this_thread::yield();
    };
    board.StartPlay();
    stopper.join();
    EXPECT_EQ(board.Cycles(), 0);
}

TEST(WorkerStop, NeverTwoWorkersAndANewStartAfterAStop)
{
    RealClockDesktop desktop;
    TimedBoard board(desktop);
    board.m_nHalfPeriod = 1;
    board.cycleCost = 1;
    board.StartPlay();
    board.StartPlay();
    board.StartPlay();
    while (board.Cycles() < 20)
        std::this_thread::sleep_for(1ms);
    board.StopPlay(true);
    EXPECT_EQ(board.m_nMaxRunning, 1);
    EXPECT_EQ(board.m_lCycleCount, 0) << "the stop reset the counters";

    // The stop asked of the old worker does not end the new one.
    const int before = board.Cycles();
    board.StartPlay();
    while (board.Cycles() < before + 5)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(board.IsPlaying());
    board.StopPlay(false);
    EXPECT_FALSE(board.IsPlaying());
}

TEST(WorkerEnd, SaysWhyItEndedByItself)
{
    ScriptedDesktop desktop;
    // The plain board's own reasons: a finished game that is not to be followed by another,
    // and a game window that is gone.
    struct Plain : TimedBoard
    {
        using TimedBoard::TimedBoard;
        std::string PlayEndReason() override { return Board::PlayEndReason(); }
    };
    Plain board(desktop);
    board.StartPlay();
    WaitUntilEnded(board);
    EXPECT_EQ(board.WorkerEndReason(), "Game Not Found");

    desktop.SetWindows({ScriptedDesktop::Window(5, "Game", "Chromium", {0, 0, 800, 600})});
    board.m_bAlwaysPlayAgain = false;
    board.onCycle = [&] {
        board.SetGameWindow(5);
        board.m_bGameOver = true;
    };
    // The last game window is known only through a search; make it known.
    board.EnsureGameWindow();
    board.StartPlay();
    WaitUntilEnded(board);
    EXPECT_EQ(board.WorkerEndReason(), "Game over");
}

} // namespace
