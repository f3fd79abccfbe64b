// What the main window does to the board: Start/Stop, Show Hint, Play Hint, the six timers and
// putting the options into effect. Everything runs on the GUI thread; the worker is reached
// only through the board.
#include "app/AutomationRules.h"
#include "app/CBoardView.h"
#include "app/CGlimmerhobDlg.h"
#include "app/CommandIds.h"
#include "app/QtEnvironment.h"
#include "appcore/ProgramFolder.h"
#include "platform/Desktop.h"
#include "resources/ResourceIds.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kWatchdogPeriod = 200;
constexpr std::uint32_t kClockPeriod = 1000;
constexpr std::uint32_t kHintTickPeriod = 900;
constexpr std::uint32_t kFollowUpDelay = 600;
constexpr std::uint32_t kFollowUpRetryPeriod = 300;
constexpr int kFollowUpRetries = 10;
constexpr std::uint32_t kHintShownFor = 2000;
constexpr std::uint32_t kMouseHoldStop = 3000;
constexpr double kMouseStillRadius = 15;
constexpr int kMinPlaySpeed = 200;
constexpr std::uint32_t kStopKeysTakenShownFor = 5000;

class WaitCursor
{
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void CGlimmerhobDlg::RefreshDisplay()
{
    m_pBoardView->update();
    ShowBoardStatus();
}

void CGlimmerhobDlg::ShowBoardStatus()
{
    if (!m_strNotice.isEmpty() && std::int32_t(m_dwNoticeUntil - m_desktop.TickCount()) > 0) {
        SetStatusText(0, m_strNotice);
        SetStatusTip(0, m_strNoticeTip);
        return;
    }
    m_strNotice.clear();
    // Why play waits, beside the status text: as its tooltip.
    const std::string status = m_board.GetStatusText(), reason = m_board.GetWaitReason();
    SetStatusText(0, QString::fromStdString(status));
    SetStatusTip(0, QString::fromStdString(reason));
}

void CGlimmerhobDlg::ShowNotice(const QString& text, std::uint32_t ms, const QString& tip)
{
    m_strNotice = text;
    m_strNoticeTip = tip;
    m_dwNoticeUntil = m_desktop.TickCount() + ms;
    ShowBoardStatus();
}

void CGlimmerhobDlg::OnStartStop()
{
    WaitCursor wait;
    if (!m_bRunning) {
        m_pBtnShowHint->setEnabled(false);
        m_pBtnPlayHint->setEnabled(false);
        m_dwStartTick = m_desktop.TickCount();
        m_board.m_nHalfPeriod = int(m_options.PlaySpeed * m_board.m_dSpeedFactor);
        m_board.m_bAutoPlay = true;
        // Cycles counted before this Start are not this run's.
        m_board.m_lCycleCount = 0;
        m_pTimers->SetTimer(cmd::kTimerWatchdog, kWatchdogPeriod);
        m_pTimers->SetTimer(cmd::kTimerClock, kClockPeriod);
        OnClock();
        OnWatchdog();
        m_pBtnStart->setEnabled(false);
        m_board.StartPlay();
        m_pBtnStart->SetBitmaps(res::IDB_STOP, res::IDB_STOP_HOVER, res::IDB_STOP_PRESSED,
                                res::IDB_STOP_DISABLED);
        m_pBtnStart->setText(QStringLiteral("Stop"));
        m_pBtnStart->setEnabled(true);
        m_bRunning = true;
        WatchStopKeys();
        return;
    }
    m_pStopKeys.reset();
    m_pTimers->KillTimer(cmd::kTimerWatchdog);
    m_pTimers->KillTimer(cmd::kTimerClock);
    m_pTimers->KillTimer(cmd::kTimerPlayHintFollowUp);
    m_board.m_bAutoPlay = false;
    m_pBtnStart->setEnabled(false);
    m_board.StopPlay(true);
    m_pBtnStart->setEnabled(true);
    m_pBtnStart->setText(QStringLiteral("Start"));
    m_pBtnStart->SetBitmaps(res::IDB_START, res::IDB_START_HOVER, res::IDB_START_PRESSED,
                            res::IDB_START_DISABLED);
    SetStatusText(1, QString());
    m_pBtnShowHint->setEnabled(true);
    m_pBtnPlayHint->setEnabled(true);
    std::string monitoring;
    res::LoadString(res::IDS_MONITORING_BOARD, monitoring);
    SetStatusText(0, QString::fromStdString(monitoring));
    SetStatusTip(0, QString());
    m_bRunning = false;
}

void CGlimmerhobDlg::WatchStopKeys()
{
    const unsigned run = ++m_nPlayRun;
    // The key arrives on the watch's thread: the stop itself runs here, as the Stop button's.
    m_pStopKeys = m_desktop.WatchStopKeys([this, run] {
        QMetaObject::invokeMethod(
            this,
            [this, run] {
                if (m_bRunning && run == m_nPlayRun) OnCommand(cmd::IDC_START);
            },
            Qt::QueuedConnection);
    });
    if (!m_pStopKeys) {
        // Wayland hands no program the keys pressed in another's window. Said once a run of the
        // program, as the taken keys are; other desktops without keys have nothing to say.
        static const std::string kNoKeys = "No stop keys: use Stop";
        if (!IsWaylandClient() || m_strStopKeysSaid == kNoKeys) return;
        m_strStopKeysSaid = kNoKeys;
        ShowNotice(
            QString::fromStdString(" " + kNoKeys), kStopKeysTakenShownFor,
            QStringLiteral("Wayland gives no program the keys pressed in another's window, so Pause and "
                           "Ctrl+Alt+Q do not stop play here: press Stop."));
        return;
    }
    const std::string taken = m_pStopKeys->TakenText("use Stop");
    if (taken.empty() || taken == m_strStopKeysSaid) return;
    m_strStopKeysSaid = taken;
    ShowNotice(QString::fromStdString(" " + taken), kStopKeysTakenShownFor);
}

void CGlimmerhobDlg::OnShowHint()
{
    if (m_playHintStep.IsBusy()) return; // its read would wait for the move being played
    m_nHintRetries = 0;
    m_board.m_bHintVisible = true;
    m_board.m_bPlayClicks = false;
    const bool found = m_board.FindMove(true, false);
    RefreshDisplay();
    if (!found) ShowBoardStatus();
    m_pTimers->SetTimer(cmd::kTimerHintTimeout, std::uint32_t(m_board.m_nPauseAfterCycle) + kHintShownFor);
}

void CGlimmerhobDlg::OnPlayHint()
{
    if (m_playHintStep.IsBusy()) return; // a click while one is played is that one
    if (!m_board.m_bBoardFound) m_board.SetGameWindow(0); // search the game window afresh
    m_nHintRetries = 0;
    m_board.m_bPlayClicks = true;
    // The last one's follow-up would read here while this one plays; this one's comes after it.
    m_pTimers->KillTimer(cmd::kTimerPlayHintFollowUp);
    // Played on a thread of its own: while the game has not yet drawn the last press (a second
    // quick click, a triple the game puts back) the step reads again and again before it plays.
    // What the window reads meanwhile waits for the step (see OnHintTick, OnShowHint).
    m_playHintStep.Start([this] { return m_board.FindMove(true, true); },
                         [this](bool played) {
                             QMetaObject::invokeMethod(
                                 this,
                                 [this, played] {
                                     m_playHintStep.Finish();
                                     OnPlayHintPlayed(played);
                                 },
                                 Qt::QueuedConnection);
                         });
}

void CGlimmerhobDlg::OnPlayHintPlayed(bool played)
{
    if (!played) {
        ShowBoardStatus();
        return;
    }
    // The move just played is no hint any more.
    if (!m_options.AlwaysHint) m_board.ClearMoves();
    RefreshDisplay();
    m_pTimers->SetTimer(cmd::kTimerPlayHintFollowUp,
                        std::uint32_t(m_board.m_nPauseAfterCycle) + kFollowUpDelay);
}

void CGlimmerhobDlg::OnTimer(int id)
{
    switch (id) {
    case cmd::kTimerWatchdog:
        OnWatchdog();
        break;
    case cmd::kTimerClock:
        OnClock();
        break;
    case cmd::kTimerPlayHintFollowUp:
        OnPlayHintFollowUp();
        break;
    case cmd::kTimerHintTimeout:
        if (!m_options.AlwaysHint) {
            m_board.m_bHintVisible = false;
            RefreshDisplay();
        }
        m_pTimers->KillTimer(cmd::kTimerHintTimeout);
        break;
    case cmd::kTimerHintTick:
        OnHintTick();
        break;
    case cmd::kTimerFront:
        if (m_board.m_bAutoPlay && m_board.IsMouseFree()) {
            const WindowId game = m_board.LastGameWindow();
            if (game != 0 && m_desktop.IsWindow(game)) m_desktop.BringToForeground(game);
        }
        break;
    default:
        break;
    }
}

void CGlimmerhobDlg::StopFromWatchdog()
{
    if (m_bRunning) OnStartStop();
    m_board.m_bGameOver = false;
}

void CGlimmerhobDlg::OnWatchdog()
{
    // A worker that ended by itself (game over, window gone) is stopped here too, so the
    // window never shows play running while nothing plays.
    if (m_bRunning && !m_board.IsPlaying()) {
        RefreshDisplay();
        StopFromWatchdog();
        ShowBoardStatus();
        return;
    }
    if (m_board.m_lCycleCount.exchange(0) > 0) {
        RefreshDisplay();
        WindowInfo game;
        const WindowId last = m_board.LastGameWindow();
        if (m_board.m_bGameOver && !m_board.m_bAlwaysPlayAgain) {
            StopFromWatchdog();
        } else if (last == 0 || !m_desktop.GetWindowInfo(last, game) || !game.visible || game.minimised) {
            StopFromWatchdog();
        } else {
            // Holding the primary button still for 3 s stops play; moving more than 15 pixels
            // while holding starts the count again.
            const std::uint32_t now = m_desktop.TickCount();
            if (!m_bActivityKnown) {
                m_dwLastActivity = now;
                m_bActivityKnown = true;
            }
            if (!m_board.IsMouseFree()) {
                const Point cursor = m_desktop.CursorPos();
                const double distance =
                    std::hypot(double(cursor.x - m_ptLastCursor.x), double(cursor.y - m_ptLastCursor.y));
                if (distance > kMouseStillRadius) {
                    m_ptLastCursor = cursor;
                    m_dwLastActivity = now;
                }
                if (now - m_dwLastActivity >= kMouseHoldStop) StopFromWatchdog();
            } else {
                m_dwLastActivity = now;
            }
        }
    }
    ShowBoardStatus();
}

void CGlimmerhobDlg::OnClock()
{
    // Measured on the desktop's monotonic clock: changing the wall clock or summer time
    // neither shortens nor lengthens play.
    const std::uint32_t elapsed = m_desktop.TickCount() - m_dwStartTick;
    SetStatusText(1, ClockText(elapsed));
    const std::uint64_t limit = PlayTimeLimit(m_options.PlayTime);
    if (limit != 0 && elapsed >= limit && m_bRunning) OnStartStop();
}

void CGlimmerhobDlg::OnPlayHintFollowUp()
{
    if (m_board.ReadScreen(m_board.m_bPlayClicks)) RefreshDisplay();
    m_pTimers->KillTimer(cmd::kTimerPlayHintFollowUp);
    ShowBoardStatus();
    if (!m_board.m_bBoardFound) {
        if (++m_nHintRetries <= kFollowUpRetries)
            m_pTimers->SetTimer(cmd::kTimerPlayHintFollowUp, kFollowUpRetryPeriod);
        ShowBoardStatus();
        return;
    }
    if (m_options.AlwaysHint && !(m_board.m_bGameOver && m_board.m_bAutoPlay)) OnShowHint();
}

void CGlimmerhobDlg::OnHintTick()
{
    if (m_board.m_bAutoPlay || m_playHintStep.IsBusy()) {
        RefreshDisplay();
        return;
    }
    if (!m_board.EnsureGameWindow()) {
        ShowBoardStatus();
        return;
    }
    // Never right after a played move: the game is still moving its pieces.
    const std::uint32_t guard =
        std::max<std::uint32_t>(kHintTickPeriod, std::uint32_t(m_board.m_nPauseAfterCycle));
    if (m_desktop.TickCount() - m_board.m_dwLastMoveTick > guard) {
        m_board.SaveMoves();
        m_board.m_bPlayClicks = false;
        if (m_board.FindMove(true, false) && m_options.AlwaysHint && !m_board.SameMovesAsBefore()) {
            m_board.m_bHintVisible = true;
            m_pTimers->SetTimer(cmd::kTimerHintTimeout,
                                std::uint32_t(m_board.m_nPauseAfterCycle) + kHintShownFor);
            RefreshDisplay();
        }
    }
    RefreshDisplay();
}

void CGlimmerhobDlg::ApplyOptions(bool startup)
{
    ApplyTopmost();
    if (startup && m_options.PlaySoundStartup2 && m_playSound) {
        // A name that cannot be a file here plays nothing.
        if (const std::string sound = ResolveSoundFile(GetProgramFolder(), m_options.SoundFile);
            !sound.empty())
            m_playSound(sound);
    }
    m_board.m_bAlwaysPlayAgain = m_options.AlwaysPlayAgain != 0;
    m_options.PlaySpeed = std::max(m_options.PlaySpeed, kMinPlaySpeed); // from the next Start
    if (m_options.AlwaysHint)
        OnShowHint();
    else
        m_board.m_bHintVisible = false;
    RefreshDisplay();
    ApplyTrayOption();
    m_board.m_bHintVisible = m_options.AlwaysHint != 0;
}
