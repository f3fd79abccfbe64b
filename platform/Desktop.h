#pragma once
// The desktop seam: everything the system asks of the windowing system, and nothing more.
// All coordinates are device pixels of the root window (the primary screen), origin top-left.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A top-level window; 0 is no window.
using WindowId = std::uint64_t;

struct Point
{
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Left and top inclusive, right and bottom exclusive.
struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// What a window is for, as the window manager is told (_NET_WM_WINDOW_TYPE on X11). Desktops,
// docks, menus, splash screens and notifications never show a web page.
enum class WindowType { Normal, Dialog, Utility, Toolbar, Menu, Splash, Notification, Desktop, Dock };

struct WindowInfo
{
    WindowId id = 0;
    std::string title;     // UTF-8
    std::string className; // the class part of WM_CLASS on X11
    Rect rect;             // outer rectangle, frame included
    bool visible = false;  // shown, or minimised (as a minimised window keeps its visible style)
    bool minimised = false;
    WindowType type = WindowType::Normal;
};

enum class MouseButton { Left, Right, Middle };

// Keys by their Windows virtual-key numbers, which the rest of the system speaks.
namespace vk {
constexpr int kLeftButton = 0x01;
constexpr int kRightButton = 0x02;
constexpr int kMiddleButton = 0x04;
constexpr int kControl = 0x11;
constexpr int kZero = 0x30;
} // namespace vk

// The stop keys being watched (see Desktop::WatchStopKeys); destroying it gives them back.
class StopKeyWatch
{
  public:
    virtual ~StopKeyWatch() = default;
    // The stop keys another program holds already, as a user names them ("Pause"); those do
    // nothing while this watch lives, the others still stop.
    virtual std::vector<std::string> TakenKeys() const = 0;
    // What the user is told of the taken keys, ending with `otherwise`, the way to stop that
    // remains ("Pause is taken by another program; use Stop"); "" when none is taken.
    std::string TakenText(const std::string& otherwise) const;
};

class Desktop
{
  public:
    virtual ~Desktop() = default;

    // --- Windows ---
    // Top-level windows in stacking order, topmost first.
    virtual std::vector<WindowInfo> ListWindows() = 0;
    // Details of one window; false when `id` is no longer a window.
    virtual bool GetWindowInfo(WindowId id, WindowInfo& info) = 0;
    virtual bool IsWindow(WindowId id) = 0;
    // The topmost visible top-level window containing the screen point, or 0.
    virtual WindowId WindowAt(Point screen) = 0;
    // The window that receives keyboard input, or 0.
    virtual WindowId ForegroundWindow() = 0;
    // Raises the window to the top and makes it the foreground; false when it is gone.
    virtual bool BringToForeground(WindowId id) = 0;
    // Keeps the window above all others, or no longer; false when this desktop cannot.
    virtual bool SetAlwaysOnTop(WindowId id, bool onTop)
    {
        (void)id;
        (void)onTop;
        return false;
    }

    // --- Capture ---
    // Copies the screen rectangle as 4 bytes a pixel (blue, green, red, unused), row y of the
    // rectangle at dest + y * stride (stride may be negative for bottom-up images). Parts of
    // the rectangle outside the screen read black. False for an empty rectangle or a failed copy.
    virtual bool Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride) = 0;
    // The display's own colour depth in bits per pixel (24, 16, 8...).
    virtual int ColorDepth() = 0;
    virtual Point ScreenSize() = 0;
    // The scale the desktop asks programs to draw at (1 at 96 dpi; Xft.dpi / 96 on X11), which
    // a browser follows unless told otherwise.
    virtual double DisplayScaleHint() { return 1.0; }

    // --- Input (physical buttons: a swapped mouse turns Left into the secondary button) ---
    virtual void MoveCursor(Point screen) = 0;
    virtual Point CursorPos() = 0;
    virtual void ButtonDown(MouseButton button) = 0;
    virtual void ButtonUp(MouseButton button) = 0;
    virtual void KeyDown(int virtualKey) = 0;
    virtual void KeyUp(int virtualKey) = 0;
    virtual bool IsButtonDown(MouseButton button) = 0;
    // Presses `button` at the cursor when `check`, asked right before, answers true; the check
    // and the press are one step that nothing else on the desktop comes between (a window
    // raised, the user's own press): on X11 the server is held for it. False, with nothing
    // pressed, when the check refuses.
    virtual bool PressIf(MouseButton button, const std::function<bool()>& check)
    {
        if (!check()) return false;
        ButtonDown(button);
        return true;
    }
    // Releases `button` with the cursor at `at` (put back there first when something moved it),
    // as one step.
    virtual void ReleaseAt(MouseButton button, Point at)
    {
        if (!(CursorPos() == at)) MoveCursor(at);
        ButtonUp(button);
    }
    virtual bool IsKeyDown(int virtualKey) = 0;
    virtual bool AreButtonsSwapped() = 0;
    // Watches the stop keys (Pause, Ctrl+Alt+Q) from anywhere on the desktop, whichever window
    // has the keyboard focus, until the returned watch is destroyed. `onStop` runs on a thread
    // of the watch's own at every press, and never after the watch is gone. Null where this
    // desktop offers no such keys (nothing to say to the user then).
    virtual std::unique_ptr<StopKeyWatch> WatchStopKeys(std::function<void()> onStop)
    {
        (void)onStop;
        return nullptr;
    }

    // --- Time ---
    // Monotonic milliseconds; wraps like a 32-bit tick count, so compare by subtraction.
    virtual std::uint32_t TickCount() = 0;
    // Sleeps `ms` milliseconds; false when Wake or Stop cut it short.
    virtual bool Sleep(std::uint32_t ms) = 0;
    // Ends the sleeps in progress.
    virtual void Wake() = 0;
    // Ends the sleeps in progress and makes every later one return at once until Resume;
    // releases every button and key this program holds down.
    virtual void Stop() = 0;
    virtual void Resume() = 0;
    virtual bool IsStopped() = 0;
};

// The desktop to use, chosen by QUORREL_DESKTOP; see launch/MakeDesktop.h, which defines it
// (link quorrel_launch) above every backend.
std::unique_ptr<Desktop> MakeDesktop(std::string& error);
