#include "platform/x11/StopSignalsHeld.h"

#include <csignal>
#include <iterator>
#include <mutex>

#include <signal.h>

namespace {

constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

std::mutex g_mutex;
int g_nHolders = 0; // guarded by g_mutex
struct sigaction g_previous[std::size(kStopSignals)];
volatile std::sig_atomic_t g_nDeferred = 0;

extern "C" void Defer(int signal)
{
    g_nDeferred = signal;
}

} // namespace

StopSignalsHeld::StopSignalsHeld()
{
    std::lock_guard lock(g_mutex);
    if (g_nHolders++ > 0) return;
    g_nDeferred = 0;
    // The dispositions are the process's, so a signal taken by any thread is held back.
    struct sigaction defer = {};
    defer.sa_handler = Defer;
    sigemptyset(&defer.sa_mask);
    defer.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &defer, &g_previous[i]);
}

StopSignalsHeld::~StopSignalsHeld()
{
    std::lock_guard lock(g_mutex);
    if (--g_nHolders > 0) return;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &g_previous[i], nullptr);
    // Handled now as it would have been (stopped, ignored, or the program's own handler).
    if (const int deferred = g_nDeferred) raise(deferred);
}
