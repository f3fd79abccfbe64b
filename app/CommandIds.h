#pragma once
// Numeric identifiers of the main window: its controls, the commands of its menus, buttons and
// tray, and its timers. Kept as the system has always numbered them, so every part agrees.

namespace cmd {

// The main dialog and its controls.
inline constexpr int IDD_GLIMMERHOB_DIALOG = 103;
inline constexpr int IDR_MAINFRAME = 128; // the menu bar and the icon
inline constexpr int IDC_DISPLAY = 1000;  // the board panel
inline constexpr int IDC_START = 1004;
inline constexpr int IDC_SHOW_HINT = 1011;
inline constexpr int IDC_PLAY_HINT = 1012;
inline constexpr int IDC_COLLAPSE = 1013;
inline constexpr int IDC_TICKER = 1043;

// Menu, tray and system-menu commands.
inline constexpr int IDM_ABOUTBOX = 16;
inline constexpr int ID_PROGRAM_OPTIONS = 32771;
inline constexpr int ID_REQUEST_FEATURE = 32772;
inline constexpr int ID_WEBSITE = 32839;
inline constexpr int ID_INSTRUCTIONS = 32840;
inline constexpr int ID_BUG_REPORT = 32842;
inline constexpr int ID_ROOMS_FIRST = 50000;
inline constexpr int ID_ROOMS_LAST = 52000;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_TRAY_RESTORE = 61728;
// The dialog's own OK and Cancel, from the Enter and Escape keys.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// The tray icon.
inline constexpr int WM_TRAY_NOTIFY = 1034;
inline constexpr int IDI_TRAY = 129;

// Timers of the main window.
inline constexpr int kTimerWatchdog = 1000;         // 200 ms while automatic play runs
inline constexpr int kTimerClock = 2000;            // 1000 ms while automatic play runs
inline constexpr int kTimerPlayHintFollowUp = 3000; // after a played hint
inline constexpr int kTimerHintTimeout = 4001;      // hides a shown hint again
inline constexpr int kTimerHintTick = 4002;         // 900 ms from start-up on
inline constexpr int kTimerFront = 5023;            // 5000 ms from start-up on

} // namespace cmd
