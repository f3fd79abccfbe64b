#include "cli/StopSignals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> g_stopSignal{0};

// Runs on a thread the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    int expected = 0;
    switch (event) {
    case CTRL_C_EVENT:
        g_stopSignal.compare_exchange_strong(expected, SIGINT);
        return TRUE;
    case CTRL_BREAK_EVENT:
        g_stopSignal.compare_exchange_strong(expected, SIGTERM);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        g_stopSignal.compare_exchange_strong(expected, SIGTERM);
        // The system ends the process as soon as this returns (at the latest after 5 s): wait
        // here, so the stop can release the buttons and play can exit with its own code.
        ::Sleep(4500);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void CatchStopSignals()
{
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int CaughtStopSignal()
{
    return g_stopSignal.load();
}
