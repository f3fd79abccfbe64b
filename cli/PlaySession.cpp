#include "cli/PlaySession.h"

#include "resources/ResourceIds.h"
#include "resources/Resources.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::string LoadText(int id)
{
    std::string text;
    res::LoadString(id, text);
    return text;
}

// How the session ends when a cycle says it should; "" to go on. Called after every cycle.
class EndRules
{
  public:
    EndRules(const PlayOptions& options, Board& board, Desktop& desktop)
        : m_options(options), m_board(board), m_desktop(desktop), m_start(desktop.TickCount()),
          m_giveUp(m_start, options.giveUpSeconds)
    {
    }

    // The reason to end after this cycle, with its exit code in `exitCode`; "" to go on.
    std::string Check(const std::string& status, const std::string& reason, int& exitCode)
    {
        const std::uint32_t now = m_desktop.TickCount();
        exitCode = kExitCompleted;
        if (m_options.games > 0 && m_board.m_nGames >= m_options.games) return "games played";
        if (m_options.minutes > 0 && double(now - m_start) >= m_options.minutes * 60000.0)
            return "time is up";
        if (m_giveUp.GiveUp(now, GameWasRead(status, reason))) {
            exitCode = kExitGaveUp;
            return "gave up after " + std::to_string(m_giveUp.Seconds()) +
                   " s: " + (reason.empty() ? Trimmed(status) : reason);
        }
        return {};
    }

  private:
    static std::string Trimmed(const std::string& text)
    {
        const auto first = text.find_first_not_of(' ');
        return first == std::string::npos ? std::string()
                                          : text.substr(first, text.find_last_not_of(' ') - first + 1);
    }

    const PlayOptions& m_options;
    Board& m_board;
    Desktop& m_desktop;
    const std::uint32_t m_start;
    GiveUpClock m_giveUp;
};

// Why the worker ended by itself, as an exit code: the game gone is the board's own reason.
int WorkerExitCode(const std::string& reason)
{
    return reason == LoadText(res::IDS_GAME_NOT_FOUND) ? kExitGameNotFound : kExitError;
}

// In place of a signal number: the stop key was pressed.
constexpr int kStopKeySignal = -1;

PlayEnding Stopped(int signal)
{
    if (signal == kStopKeySignal) return {"stopped by the stop key", kExitStopKey, {}};
    return {"stopped", kExitSignalBase + signal, {}};
}

// Hints: the idle reading of the window, at the period, never clicking.
PlayEnding RunHints(const PlayOptions& options, CGlimmerhobBoard& board, Desktop& desktop,
                    const PlayHooks& hooks, StatusPrinter& status)
{
    EndRules rules(options, board, desktop);
    while (true) {
        if (const int signal = hooks.stopSignal ? hooks.stopSignal() : 0) return Stopped(signal);
        board.SaveMoves();
        board.FindMove(true, false);
        std::string text = board.GetStatusText(), reason = board.GetWaitReason();
        status.Print(text, reason);
        if (!board.SameMovesAsBefore() && hooks.print) {
            std::string plan = "hint:";
            std::lock_guard lock(board.m_csBoard);
            // Appended piece by piece: GCC 12 at -O3 warns of an overlapping copy in " " + text.
            for (const Move& move : board.m_snapshot.m_moves)
                plan.append(" ").append(std::to_string(move.m_nIndex));
            hooks.print(plan);
        }
        // The window gone ends hints as it ends play.
        if (std::string gone = board.PlayEndReason(); !gone.empty()) {
            status.Print(board.GetStatusText(), board.GetWaitReason());
            return {gone, WorkerExitCode(gone), board.GetWaitReason()};
        }
        int exitCode = kExitCompleted;
        if (std::string ended = rules.Check(text, reason, exitCode); !ended.empty())
            return {ended, exitCode, reason};
        // The stop signal and the stop key are looked at every 10 ms, not once a period.
        const std::uint32_t start = desktop.TickCount();
        for (std::uint32_t slept = 0; slept < std::uint32_t(options.period);
             slept = desktop.TickCount() - start) {
            if (const int signal = hooks.stopSignal ? hooks.stopSignal() : 0) return Stopped(signal);
            desktop.Sleep(std::min<std::uint32_t>(10, std::uint32_t(options.period) - slept));
        }
    }
}

PlayEnding RunPlay(const PlayOptions& options, CGlimmerhobBoard& board, Desktop& desktop,
                   const PlayHooks& hooks, StatusPrinter& status)
{
    EndRules rules(options, board, desktop);
    // Written by the worker's end check, read once the worker is joined.
    int checkedExit = kExitError;
    std::string checkedReason, lastReason;
    board.SetEndCheck([&] {
        const std::string text = board.GetStatusText();
        lastReason = board.GetWaitReason();
        status.Print(text, lastReason);
        checkedReason = rules.Check(text, lastReason, checkedExit);
        return checkedReason;
    });
    board.m_nHalfPeriod = options.period / 2;
    board.m_bAutoPlay = true;
    board.StartPlay();
    int signal = 0;
    while (board.IsPlaying()) {
        if ((signal = hooks.stopSignal ? hooks.stopSignal() : 0) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Stop forgets why the worker ended: ask first.
    const std::string reason = signal != 0 ? std::string() : board.WorkerEndReason();
    board.StopPlay(false);
    board.SetEndCheck(nullptr);
    if (signal != 0) return Stopped(signal);
    status.Print(board.GetStatusText(), board.GetWaitReason());
    if (!checkedReason.empty() && reason == checkedReason) return {reason, checkedExit, lastReason};
    return {reason, WorkerExitCode(reason), board.GetWaitReason()};
}

} // namespace

std::string StatusLine(const std::string& status, const std::string& reason)
{
    return "status: " + status + (reason.empty() ? "" : " (" + reason + ")");
}

void StatusPrinter::Print(const std::string& status, const std::string& reason)
{
    std::lock_guard lock(m_mutex);
    if (m_bPrinted && status == m_strStatus && reason == m_strReason) return;
    m_bPrinted = true;
    m_strStatus = status;
    m_strReason = reason;
    if (m_print) m_print(StatusLine(status, reason));
}

bool GameWasRead(const std::string& status, const std::string& reason)
{
    if (!reason.empty()) return false;
    for (const int id : {res::IDS_PLAYING, res::IDS_MONITORING_BOARD, res::IDS_MONITORING_SCREEN})
        if (status == LoadText(id)) return true;
    return false;
}

bool GiveUpClock::GiveUp(std::uint32_t now, bool read)
{
    if (read) m_dwLastRead = now;
    return m_nSeconds > 0 && now - m_dwLastRead >= std::uint32_t(m_nSeconds) * 1000u;
}

PlayEnding RunPlaySession(const PlayOptions& options, CGlimmerhobBoard& board, Desktop& desktop,
                          const PlayHooks& hooks)
{
    // The key's thread only sets the flag; the session polls it with the stop signal.
    std::atomic<bool> keyPressed{false};
    auto stopKeys = desktop.WatchStopKeys([&keyPressed] { keyPressed = true; });
    if (stopKeys && hooks.warn)
        if (std::string text = stopKeys->TakenText("stop with Ctrl+C"); !text.empty()) hooks.warn(text);
    PlayHooks session = hooks;
    session.stopSignal = [&] {
        return keyPressed ? kStopKeySignal : hooks.stopSignal ? hooks.stopSignal() : 0;
    };

    StatusPrinter status(hooks.print);
    PlayEnding ending = options.hint ? RunHints(options, board, desktop, session, status)
                                     : RunPlay(options, board, desktop, session, status);
    board.StopPlay(false);
    stopKeys.reset();
    if (ending.exitCode >= kExitSignalBase) ending.waitReason = board.GetWaitReason();
    return ending;
}
