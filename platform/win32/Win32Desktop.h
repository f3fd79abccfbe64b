#pragma once
// The desktop on Win32: EnumWindows for the window list, BitBlt from the screen into a reused
// DIB section for capture, SendInput for input, RegisterHotKey for the stop keys. One lock
// keeps the GUI thread and the play worker from sharing the capture buffer at once.
//
// Windows has no server hold. A press's last check runs right before one SendInput call that
// carries the press's events (the move to the checked point and the button), and nothing
// interleaves inside one SendInput call; but between the check's end and that call the user's
// own input and another program's window may still come (a few microseconds; see the press
// benchmark). The user's press in that gap reaches the game as it would without us.
#include "platform/Desktop.h"
#include "platform/SleepGate.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Win32Desktop final : public Desktop
{
  public:
    // Never fails on a desktop that runs programs; the error is for a session without one.
    static std::unique_ptr<Win32Desktop> Open(std::string& error);
    ~Win32Desktop() override;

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
    // The primary monitor's DPI over 96.
    double DisplayScaleHint() override;

    void MoveCursor(Point screen) override;
    Point CursorPos() override;
    void ButtonDown(MouseButton button) override;
    void ButtonUp(MouseButton button) override;
    bool PressIf(MouseButton button, const std::function<bool()>& check) override;
    void ReleaseAt(MouseButton button, Point at) override;
    void KeyDown(int virtualKey) override;
    void KeyUp(int virtualKey) override;
    bool IsButtonDown(MouseButton button) override;
    bool IsKeyDown(int virtualKey) override;
    bool AreButtonsSwapped() override;
    // RegisterHotKey on a thread of the watch's own (Win32StopKeys).
    std::unique_ptr<StopKeyWatch> WatchStopKeys(std::function<void()> onStop) override;

    std::uint32_t TickCount() override;
    bool Sleep(std::uint32_t ms) override;
    void Wake() override;
    void Stop() override;
    void Resume() override;
    bool IsStopped() override;

  private:
    Win32Desktop();
    struct Capturer;

    // Sends the events as one SendInput array and records what stays held; false when Windows
    // took none of them (another desktop has the input, or a program of higher integrity).
    bool Send(std::vector<struct tagINPUT>& events);
    void Hold(int virtualKey, bool down);

    std::recursive_mutex m_mutex;
    std::unique_ptr<Capturer> m_pCapturer;
    std::vector<int> m_held; // buttons (as VK_LBUTTON...) and keys this program holds down
    SleepGate m_sleep;
};
