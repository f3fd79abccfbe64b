#pragma once
// The main window: the skin with the board panel, the four picture buttons, the status line
// and the clock field, below a menu bar. It drives automatic play, the hints and the six
// timers; closing it ends the program.
#include "app/BackgroundStep.h"
#include "app/CSkinDialog.h"
#include "app/TimerHost.h"
#include "appcore/CConfig.h"
#include "appcore/ProgramOptions.h"
#include "board/CGlimmerhobBoard.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class CBoardView;
class CSystemTray;
class Desktop;
class QMenu;
class QMenuBar;
class StatusBarTicker;
class SupportLibrary;

class CGlimmerhobDlg : public CSkinDialog
{
    Q_OBJECT

  public:
    // The window's title: the product's full name. A title bar this narrow shows it cut; taskbars
    // and window lists show it whole.
    static constexpr const char* kTitle = "Quorrel 2.3 - Zentava Version";

    // Plays a sound file; the program's own plays it asynchronously.
    using SoundPlayer = std::function<void(const std::string& path)>;

    // The board reads and plays the game on `desktop`, which also keeps the window on top;
    // `timers` runs the window's timers.
    CGlimmerhobDlg(Desktop& desktop, std::unique_ptr<TimerHost> timers, SoundPlayer sound = {},
                   QWidget* parent = nullptr);
    ~CGlimmerhobDlg() override;

    // Runs a command as its menu item, button, tray entry or key would.
    void OnCommand(int id);
    void OnTimer(int id);
    void OnStartStop();
    void OnShowHint();
    void OnPlayHint();
    // Puts m_options into effect; `startup` only from the window's own start.
    void ApplyOptions(bool startup);
    // Repaints the board panel and shows the board's status in the status line.
    void RefreshDisplay();
    // Puts "stays on top" into effect: before the window is shown as a window flag, after
    // that through the window manager, so the window is never remapped.
    void ApplyTopmost();

    bool IsExpanded() const { return m_bExpanded; }
    bool IsRunning() const { return m_bRunning; }
    // From a Play Hint click until its move is played (or refused) and shown.
    bool IsPlayingHint() const { return m_playHintStep.IsBusy(); }
    TimerHost& Timers() { return *m_pTimers; }
    QMenuBar* MenuBar() const { return m_pMenuBar; }
    // The window's own menu, shown by a right-click on the window or the Menu key: X11 window
    // managers keep their window menu to themselves, so the program's additions live here.
    QMenu* SystemMenu() const { return m_pSystemMenu; }
    CBoardView* BoardView() const { return m_pBoardView; }
    CGlimmerhobBoard& GetBoard() { return m_board; }
    // The button of control `id` (1004, 1011, 1012, 1013), or null.
    CBitmapBtn* Button(int id) const;
    const CConfig& Config() const { return m_config; }
    // The tray icon; not enabled where the desktop has no tray.
    CSystemTray& Tray() const { return *m_pTray; }
    // The news line (running or ended), or null when Control kept it off.
    StatusBarTicker* Ticker() const;
    SupportLibrary& Support() const { return *m_pSupport; }

    ProgramOptions m_options;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void OnInitDialog();
    void BuildMenuBar();
    void BuildSystemMenu();
    void OnCollapse();
    void ShowBoardStatus();
    // Shows `text` in the status line in place of the board's status for `ms` milliseconds,
    // with `tip` as its tooltip.
    void ShowNotice(const QString& text, std::uint32_t ms, const QString& tip = {});
    void OnWatchdog();
    void OnClock();
    void OnPlayHintPlayed(bool played);
    void OnPlayHintFollowUp();
    void OnHintTick();
    void StopFromWatchdog();
    // The stop keys, watched from each Start to its stop (AutomationControl.cpp).
    void WatchStopKeys();

    // The options dialog (OptionsCommand.cpp).
    void OnProgramOptions();
    // The tray icon (TrayCommands.cpp).
    void InitTrayIcon();
    void ApplyTrayOption();
    void OnTrayRestore();
    // Whether a tray icon could bring a hidden window back.
    bool TrayIconAvailable() const;
    // Rooms, About and the support library (RoomsAndHelp.cpp).
    void BuildRoomsMenu(QMenu* rooms);
    void OnRoom(int id);
    void OnAbout();
    void OnSupportCommand(int id);
    // The news line (TickerStart.cpp).
    void StartTicker();

    Desktop& m_desktop;
    std::unique_ptr<TimerHost> m_pTimers;
    SoundPlayer m_playSound;
    QMenuBar* m_pMenuBar = nullptr;
    QMenu* m_pSystemMenu = nullptr;
    CBoardView* m_pBoardView = nullptr;
    CGlimmerhobBoard m_board;
    CConfig m_config;
    std::unique_ptr<CSystemTray> m_pTray;
    QPointer<StatusBarTicker> m_pTicker;
    std::unique_ptr<SupportLibrary> m_pSupport;
    // Command id to address of each room of the Rooms menu.
    std::map<int, std::string> m_rooms;

    // A message that holds the status line for a while (the board's status returns after).
    QString m_strNotice;
    QString m_strNoticeTip;
    std::uint32_t m_dwNoticeUntil = 0;

    // Automation.
    bool m_bRunning = false;
    std::uint32_t m_dwStartTick = 0; // the desktop's monotonic clock when play started
    int m_nHintRetries = 0;
    BackgroundStep m_playHintStep{m_desktop}; // ends before the board it plays
    // The watchdog's memory of the user's hand on the mouse.
    Point m_ptLastCursor;
    std::uint32_t m_dwLastActivity = 0;
    bool m_bActivityKnown = false;

    // The stop keys while play runs. Last, so it ends (and its thread with it) before anything
    // its queued calls reach. A press stops only the run it was watched for.
    unsigned m_nPlayRun = 0;
    std::string m_strStopKeysSaid; // the taken-keys message already shown, shown once
    std::unique_ptr<StopKeyWatch> m_pStopKeys;
};
