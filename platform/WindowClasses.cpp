/*
 * Decides which windows may hold the game and which browsers take a zoom reset, by case-sensitive
 * substring matching against two fixed tables. Both name tests share one helper.
 * IsGameWindowCandidate combines the window-type filter, the visibility and title checks, the skip
 * table and a minimum size.
 */
#include "platform/WindowClasses.h"

#include <span>

namespace {

constexpr std::string_view kSkippedClasses[] = {
    // Windows
    "ThumbnailClass", "Button", "Shell_TrayWnd", "Progman", "SysListView32", "SHELLDLL_DefView", "SysHeader",
    "CabinetWClass", "Desktop User Picture", "DV2ControlHost", "SideBar", "tooltips_class", "WorkerW",
    "Internet Explorer_Hidden", "ComboLBox", "ThumbnailStackClass", "#32770", "libBRDlg", "TCallMonitorForm",
    "HwndWrapper", "WindowsForms", "ACMON", "YahooBuddyMain", "ROCKETDOCK", "wndclass NumLock OSD",
    "BasicWindow", "TStarForm", "RfFloatingBar", "TForm1", "Afx:0000000000400000:0", "CompatWindowDesktop",
    "StartMenuSearchPane", "MagnifierWindow", "SymHTMLDialog", "Windows.UI.Core.CoreWindow",
    "PokkiSimpleAppClass", "OSKMainClass", "CisMainWizard", "OtakuSoftware", "Qt5QWindow",
    // X11: panels, docks, desktops, on-screen keyboards and this program itself
    "Xfce4-panel", "Xfdesktop", "Lxpanel", "Tint2", "Plank", "Conky", "Polybar", "Plasmashell", "Gnome-shell",
    "Onboard", "Florence", "Quorrel"};

constexpr std::string_view kZoomResetClasses[] = {
    // Windows
    "IEFrame", "Chrome_WidgetWin_1", "MozillaWindowClass",
    // X11
    "Chromium", "chromium", "Google-chrome", "firefox", "Navigator", "Firefox", "Microsoft-edge",
    "Brave-browser", "Vivaldi", "Opera",
    // Wayland app ids (Chromium's app windows are "chrome-HOST__-PROFILE")
    "chrome-", "google-chrome", "microsoft-edge", "brave-browser", "vivaldi", "opera"};

// Matching uses substrings, not equality, so the entry "chrome-" matches app ids such as
// "chrome-HOST__-PROFILE". A name that merely contains a listed entry matches too, and an empty
// table never matches.
bool ContainsAny(std::string_view text, std::span<const std::string_view> names)
{
    for (std::string_view name : names)
        if (text.find(name) != std::string_view::npos) return true;
    return false;
}

} // namespace

bool IsSkippedWindowClass(std::string_view className)
{
    return ContainsAny(className, kSkippedClasses);
}

bool IsZoomResetBrowserClass(std::string_view className)
{
    return ContainsAny(className, kZoomResetClasses);
}

bool IsPageWindowType(WindowType type)
{
    switch (type) {
    case WindowType::Normal:
    case WindowType::Dialog:
    case WindowType::Utility:
        return true;
    case WindowType::Toolbar:
    case WindowType::Menu:
    case WindowType::Splash:
    case WindowType::Notification:
    case WindowType::Desktop:
    case WindowType::Dock:
        return false;
    }
    // This return is reached only for a value outside the listed enumerators, which counts as not
    // a page window.
    return false;
}

bool IsGameWindowCandidate(const WindowInfo& window)
{
    // The size limits are strict, so a 450 x 400 window is rejected and a 451 x 401 window passes.
    // The flag tests short-circuit ahead of the substring scans.
    return IsPageWindowType(window.type) && window.visible && !window.minimised && !window.title.empty() &&
           window.title.find("Microsoft Store") == std::string::npos &&
           !IsSkippedWindowClass(window.className) && window.rect.Width() > 450 && window.rect.Height() > 400;
}
