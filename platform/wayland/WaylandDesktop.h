#pragma once
// The desktop on a Wayland compositor, through one way in (WaylandAccess): wlroots protocols
// on sway and its kin, the ScreenCast and RemoteDesktop portals on GNOME and KDE.
//
// Wayland tells a program neither where windows are nor where the user's pointer is. So every
// window the compositor lists is taken to cover the whole of the monitors it shows on (all of
// them where the compositor does not say; the game is found by its anchor wherever it is
// drawn), the window under a point is the one the user worked in last among those, and the
// pointer is where this program put it last. A press is still checked against the game
// on a frame captured just before it (the board does that); what Wayland leaves open is the
// user's own press or pointer motion in that moment, which no client can see.
#include "platform/Desktop.h"
#include "platform/SleepGate.h"
#include "platform/wayland/WaylandAccess.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class WaylandDesktop final : public Desktop
{
  public:
    explicit WaylandDesktop(std::unique_ptr<WaylandAccess> access);
    ~WaylandDesktop() override;

    const WaylandAccess& Access() const { return *m_pAccess; }

    std::vector<WindowInfo> ListWindows() override;
    bool GetWindowInfo(WindowId id, WindowInfo& info) override;
    bool IsWindow(WindowId id) override;
    WindowId WindowAt(Point screen) override;
    WindowId ForegroundWindow() override;
    bool BringToForeground(WindowId id) override;

    bool Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride) override;
    int ColorDepth() override { return 24; }
    Point ScreenSize() override;
    double DisplayScaleHint() override;

    void MoveCursor(Point screen) override;
    Point CursorPos() override;
    void ButtonDown(MouseButton button) override;
    void ButtonUp(MouseButton button) override;
    void KeyDown(int virtualKey) override;
    void KeyUp(int virtualKey) override;
    bool IsButtonDown(MouseButton button) override;
    bool IsKeyDown(int virtualKey) override;
    bool AreButtonsSwapped() override { return false; }

    std::uint32_t TickCount() override;
    bool Sleep(std::uint32_t ms) override;
    void Wake() override;
    void Stop() override;
    void Resume() override;
    bool IsStopped() override;

    // Where the pointer is not known (nothing moved it yet): off the monitor, and a move there
    // is not sent, so putting "back" an unknown pointer leaves it where it is.
    static constexpr Point kUnknownCursor{-1, -1};
    // The window standing for the whole monitor where the compositor lists no windows.
    static constexpr WindowId kMonitorWindow = 1;

  private:
    // The compositor's windows, ours left out, the one the user worked in last first.
    std::vector<WindowInfo> Windows();
    // The rectangle from the origin that holds every monitor.
    Rect Screen();
    bool OnMonitor(Point point);
    void ReleaseHeld();

    std::recursive_mutex m_mutex;
    std::unique_ptr<WaylandAccess> m_pAccess;
    SleepGate m_sleep;
    Point m_cursor = kUnknownCursor;
    std::map<MouseButton, bool> m_buttons;          // held by this program
    std::map<int, bool> m_keys;                     // held by this program
    std::map<WindowId, std::uint64_t> m_lastActive; // when each window was last seen active
    std::uint64_t m_nActivations = 0;
};
