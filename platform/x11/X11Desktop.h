#pragma once
// The desktop on an X server: EWMH window lists (XQueryTree when no window manager runs),
// XShm capture, XTest input. One private connection, guarded by one lock, so the GUI thread
// and the play worker may both call it.
#include "platform/Desktop.h"
#include "platform/SleepGate.h"

#include <memory>
#include <mutex>
#include <string>

class X11Connection;

class X11Desktop final : public Desktop
{
  public:
    // Opens `displayName` (null: $DISPLAY). Null, with a one-line reason, when that fails.
    static std::unique_ptr<X11Desktop> Open(const char* displayName, std::string& error);
    ~X11Desktop() override;

    enum class CaptureMethod { Shm, GetImage };
    // False when the server has no usable XShm (the method stays as it was).
    bool SetCaptureMethod(CaptureMethod method);
    CaptureMethod GetCaptureMethod();
    // Whether a window manager announces itself (EWMH) on this display.
    bool HasWindowManager();

    std::vector<WindowInfo> ListWindows() override;
    bool GetWindowInfo(WindowId id, WindowInfo& info) override;
    bool IsWindow(WindowId id) override;
    WindowId WindowAt(Point screen) override;
    WindowId ForegroundWindow() override;
    bool BringToForeground(WindowId id) override;
    bool SetAlwaysOnTop(WindowId id, bool onTop) override;

    bool Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride) override;
    int ColorDepth() override;
    Point ScreenSize() override;
    double DisplayScaleHint() override;

    void MoveCursor(Point screen) override;
    Point CursorPos() override;
    void ButtonDown(MouseButton button) override;
    void ButtonUp(MouseButton button) override;
    // Both hold the server (XGrabServer) for the step. The check may ask this desktop only: a
    // request on any other X connection, in this process too, waits until the hold ends.
    bool PressIf(MouseButton button, const std::function<bool()>& check) override;
    void ReleaseAt(MouseButton button, Point at) override;
    void KeyDown(int virtualKey) override;
    void KeyUp(int virtualKey) override;
    bool IsButtonDown(MouseButton button) override;
    bool IsKeyDown(int virtualKey) override;
    bool AreButtonsSwapped() override;
    // Grabs the keys on a connection of the watch's own (X11StopKeys).
    std::unique_ptr<StopKeyWatch> WatchStopKeys(std::function<void()> onStop) override;

    std::uint32_t TickCount() override;
    bool Sleep(std::uint32_t ms) override;
    void Wake() override;
    void Stop() override;
    void Resume() override;
    bool IsStopped() override;

  private:
    explicit X11Desktop(std::unique_ptr<X11Connection> connection);

    std::recursive_mutex m_mutex;
    std::unique_ptr<X11Connection> m_pConnection;
    SleepGate m_sleep;
    Point m_screen; // last measured screen size, for clipping captures
};
