#pragma once
// The requests from outside that stop play: signals on Linux, console events on Windows.
// One implementation per system (StopSignalsPosix.cpp, StopSignalsWin32.cpp).

// From now on the requests are caught instead of ending the program.
void CatchStopSignals();

// The signal number the first caught request stands for (0: none yet); play exits with
// 128 + it. SIGINT for SIGINT and Ctrl+C; SIGTERM for SIGTERM, and on Windows for Ctrl+Break
// and the console closing, logging off or shutting down.
int CaughtStopSignal();
