/*
 * Stores the number of the most recent SIGINT or SIGTERM in a sig_atomic_t that the handler writes
 * and CaughtStopSignal reads.
 */
#include "cli/StopSignals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void OnStopSignal(int signal)
{
    g_stopSignal = signal;
}

} // namespace

void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int CaughtStopSignal()
{
    return int(g_stopSignal);
}
