#pragma once
// The stop signals a terminal sends (Ctrl+Z, a background job's read or write) held back while
// one of these lives, and acted on once the last is gone. A process stopped while it holds the
// X server freezes every client on the desktop until it is continued, the user's terminal with
// them, so `fg` could not even be typed. SIGSTOP cannot be held back: a debugger or kill -STOP
// still stops the process where it is, which is why a hold never waits long.
class StopSignalsHeld
{
  public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
};
