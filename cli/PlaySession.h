#pragma once
// quorrel-cli play's session, without its argument parsing and signal handlers: automatic play
// or hints on a board until the asked games or minutes are done, the game is gone, no game was
// read for the give-up time, or a stop signal. The exit code says which.
#include "board/CGlimmerhobBoard.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

// quorrel-cli play's exit codes; a stop by signal N exits with kExitSignalBase + N, as a shell
// reports a process that a signal ended.
inline constexpr int kExitCompleted = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitBadArguments = 2;
inline constexpr int kExitGameNotFound = 3;
inline constexpr int kExitGaveUp = 4;
inline constexpr int kExitSignalBase = 128;
// The stop key ends play as Ctrl+C does, and exits as SIGINT would.
inline constexpr int kExitStopKey = kExitSignalBase + 2;

struct PlayOptions
{
    int games = 0;      // 0: no limit
    double minutes = 0; // 0: no limit
    int period = 2000;
    int giveUpSeconds = 60; // 0: wait for ever for a game that cannot be read
    bool hint = false;
};

struct PlayEnding
{
    std::string ended; // "games played", "time is up", "stopped", "Game Not Found", "gave up ..."
    int exitCode = kExitError;
    std::string waitReason; // the board's wait reason when play ended
};

// Hooks for the session's caller: each output line (status changes and, with hints, the plans;
// none when null), a warning for the user beside the output (a stop key another program holds),
// and the stop signal asked for (0: none), polled while play runs.
struct PlayHooks
{
    std::function<void(const std::string&)> print;
    std::function<void(const std::string&)> warn;
    std::function<int()> stopSignal;
};

// The status line as printed: the status text and, when there is one, the wait reason beside it.
std::string StatusLine(const std::string& status, const std::string& reason);

// Prints the status line whenever the status text or the wait reason changes. The worker's end
// check and the session's own thread both print, hence the lock.
class StatusPrinter
{
  public:
    explicit StatusPrinter(std::function<void(const std::string&)> print) : m_print(std::move(print)) {}
    void Print(const std::string& status, const std::string& reason);

  private:
    std::function<void(const std::string&)> m_print;
    std::mutex m_mutex;
    bool m_bPrinted = false;
    std::string m_strStatus, m_strReason;
};

// Whether a read saw the game: a status only a read game gives, and no reason to wait.
bool GameWasRead(const std::string& status, const std::string& reason);

// Counts the time since the game was last read, on the desktop's clock; gives up once it
// reaches the limit (never with a limit of 0).
class GiveUpClock
{
  public:
    GiveUpClock(std::uint32_t now, int seconds) : m_dwLastRead(now), m_nSeconds(seconds) {}
    // After a read at `now`; true when it is time to give up.
    bool GiveUp(std::uint32_t now, bool read);
    int Seconds() const { return m_nSeconds; }

  private:
    std::uint32_t m_dwLastRead;
    int m_nSeconds;
};

// The session watches the desktop's stop keys while it runs (Pause, Ctrl+Alt+Q): a press ends it
// as a stop signal does, "stopped by the stop key", with kExitStopKey.
PlayEnding RunPlaySession(const PlayOptions& options, CGlimmerhobBoard& board, Desktop& desktop,
                          const PlayHooks& hooks);
