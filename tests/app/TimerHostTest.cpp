// The window's timer seam: on virtual time every timer fires at its exact due times, in order,
// and handlers may stop or restart any timer; QTimer behind the same seam does the same.
#include "app/CommandIds.h"
#include "app/QtTimerHost.h"
#include "app/VirtualTimerHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "id@time" for every firing.
class Recorder
{
  public:
    explicit Recorder(VirtualTimerHost& host) : m_host(host)
    {
        host.SetHandler([this](int id) {
            m_log.push_back(std::to_string(id) + "@" + std::to_string(m_host.Now()));
            if (m_then) m_then(id);
        });
    }
    std::function<void(int)> m_then;
    std::vector<std::string> m_log;

  private:
    VirtualTimerHost& m_host;
};

using Log = std::vector<std::string>;

TEST(VirtualTimerHost, FiresEveryTimerAtItsDueTimesInOrder)
{
    VirtualTimerHost host;
    Recorder recorder(host);
    host.SetTimer(cmd::kTimerClock, 1000);
    host.SetTimer(cmd::kTimerWatchdog, 200);
    host.RunFor(999);
    EXPECT_EQ(recorder.m_log, (Log{"1000@200", "1000@400", "1000@600", "1000@800"}));
    EXPECT_EQ(host.Now(), 999u);
    recorder.m_log.clear();
    host.RunFor(201);
    // Due together at 1000: in the order they were set (the clock was set first).
    EXPECT_EQ(recorder.m_log, (Log{"2000@1000", "1000@1000", "1000@1200"}));
}

TEST(VirtualTimerHost, HandlersStopAndRestartTimersAsThePlayHintFollowUpDoes)
{
    VirtualTimerHost host;
    Recorder recorder(host);
    int retries = 0;
    // Each run stops the timer first, then starts it again with 300 ms up to three times.
    recorder.m_then = [&](int id) {
        host.KillTimer(id);
        if (++retries <= 3) host.SetTimer(id, 300);
    };
    host.SetTimer(cmd::kTimerPlayHintFollowUp, 1600);
    host.RunFor(5000);
    EXPECT_EQ(recorder.m_log, (Log{"3000@1600", "3000@1900", "3000@2200", "3000@2500"}));
    EXPECT_FALSE(host.IsTimerSet(cmd::kTimerPlayHintFollowUp));
    host.KillTimer(cmd::kTimerPlayHintFollowUp); // harmless when not running
}

TEST(VirtualTimerHost, SettingARunningTimerRestartsItWithTheNewPeriod)
{
    VirtualTimerHost host;
    Recorder recorder(host);
    host.SetTimer(cmd::kTimerHintTimeout, 3000);
    host.RunFor(2500);
    host.SetTimer(cmd::kTimerHintTimeout, 1000); // a new hint restarts the timeout
    EXPECT_EQ(host.Period(cmd::kTimerHintTimeout), 1000u);
    host.RunFor(999);
    EXPECT_TRUE(recorder.m_log.empty());
    host.RunFor(1);
    EXPECT_EQ(recorder.m_log, (Log{"4001@3500"}));
    host.SetTimer(cmd::kTimerFront, 0);
    EXPECT_EQ(host.Period(cmd::kTimerFront), TimerHost::kMinPeriod) << "no busy timer of period 0";
}

TEST(VirtualTimerHost, ALateHandlerGetsOneMoreCallNotABacklog)
{
    // The clock of a simulated desktop, which moves while a handler runs (a stop that waits).
    std::uint32_t clock = 0xFFFFFF00u; // near the wrap of the 32-bit tick count
    VirtualTimerHost host([&] { return clock; }, [&](std::uint32_t ms) { clock += ms; });
    std::vector<std::uint32_t> calls;
    host.SetHandler([&](int) {
        calls.push_back(clock - 0xFFFFFF00u);
        if (calls.size() == 1) clock += 450; // this run takes more than two periods
    });
    host.SetTimer(cmd::kTimerWatchdog, 200);
    host.RunFor(1000);
    // 200: the slow run ends at 650; once at once; then every 200 from there.
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{200, 650, 850}));
    EXPECT_EQ(clock - 0xFFFFFF00u, 1000u);
}

TEST(QtTimerHost, FiresRepeatedlyUntilAHandlerKillsIt)
{
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QtTimerHost host;
    int calls = 0;
    host.SetHandler([&](int id) {
        if (++calls == 3) host.KillTimer(id); // stopping the timer that is calling
    });
    host.SetTimer(cmd::kTimerWatchdog, 20);
    EXPECT_TRUE(host.IsTimerSet(cmd::kTimerWatchdog));
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 2000 && calls < 3)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 atThird = elapsed.elapsed();
    while (elapsed.elapsed() < atThird + 150)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(host.IsTimerSet(cmd::kTimerWatchdog));
    EXPECT_GE(atThird, 55) << "three periods of 20 ms";
}

} // namespace
