#pragma once
// The backend's own X connection and what it answers; X11Desktop adds the lock around it.
// Window queries live in X11Windows.cpp, input in X11Input.cpp.
#include "platform/Desktop.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/XOwners.h"

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The EWMH window types and what each is to us; a window lists its types most specific first.
struct X11WindowTypeName
{
    const char* name;
    WindowType type;
};
inline constexpr X11WindowTypeName kWindowTypeNames[] = {
    {"_NET_WM_WINDOW_TYPE_DESKTOP", WindowType::Desktop},
    {"_NET_WM_WINDOW_TYPE_DOCK", WindowType::Dock},
    {"_NET_WM_WINDOW_TYPE_TOOLBAR", WindowType::Toolbar},
    {"_NET_WM_WINDOW_TYPE_MENU", WindowType::Menu},
    {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", WindowType::Menu},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", WindowType::Menu},
    {"_NET_WM_WINDOW_TYPE_UTILITY", WindowType::Utility},
    {"_NET_WM_WINDOW_TYPE_SPLASH", WindowType::Splash},
    {"_NET_WM_WINDOW_TYPE_DIALOG", WindowType::Dialog},
    {"_NET_WM_WINDOW_TYPE_TOOLTIP", WindowType::Notification},
    {"_NET_WM_WINDOW_TYPE_NOTIFICATION", WindowType::Notification},
    {"_NET_WM_WINDOW_TYPE_NORMAL", WindowType::Normal},
};

struct X11Atoms
{
    Atom clientListStacking = None;
    Atom activeWindow = None;
    Atom netWmName = None;
    Atom utf8String = None;
    Atom frameExtents = None;
    Atom wmState = None;
    Atom netWmState = None;
    Atom netWmStateHidden = None;
    Atom netWmStateAbove = None;
    Atom supportingWmCheck = None;
    Atom wmWindowType = None;
    Atom xtestDevice = None; // the input device property the server puts on its XTest devices
    Atom windowTypes[std::size(kWindowTypeNames)] = {}; // in the order of kWindowTypeNames
};

class X11Connection
{
  public:
    static std::unique_ptr<X11Connection> Open(const char* displayName, std::string& error);
    ~X11Connection();

    Display* GetDisplay() const { return m_pDisplay.get(); }
    X11ScreenGrabber& Grabber() { return *m_pGrabber; }
    Point ScreenSize();
    // The resource database the desktop set on the root window (RESOURCE_MANAGER), as it is now.
    std::string Resources();
    // Handles the events received so far (no round trip); true when the screen was resized.
    bool ProcessEvents();
    int Depth() const;

    // --- windows ---
    bool HasWindowManager();
    std::vector<WindowId> StackingOrder(); // topmost first
    bool Describe(WindowId id, WindowInfo& info);
    bool IsWindow(WindowId id);
    WindowId WindowAt(Point screen);
    WindowId Foreground();
    bool Activate(WindowId id);
    bool SetAbove(WindowId id, bool above);

    // --- input ---
    void Motion(Point screen);
    Point Pointer();
    void Button(MouseButton button, bool press);
    // The check and the press, and the move back and the release, each with the server held.
    bool PressIf(MouseButton button, const std::function<bool()>& check);
    void ReleaseAt(MouseButton button, Point at);
    void Key(int virtualKey, bool press);
    bool ButtonHeld(MouseButton button);
    bool KeyHeld(int virtualKey);
    bool Swapped();
    // Releases every button and key this connection pressed and has not released.
    void ReleaseHeld();

  private:
    X11Connection() = default;
    std::optional<std::vector<unsigned long>> CardinalList(Window window, Atom property, Atom type);
    std::string Title(Window window);
    std::string ClassName(Window window);
    long WmState(Window window);
    WindowType TypeOf(Window window);
    Window TopLevelOf(Window window);
    Window ClientOf(Window window);
    std::vector<unsigned char> PointerMap();
    // Whether a device of the pointer other than an XTest one holds the button (XInput 2).
    bool HeldOnAnotherDevice(MouseButton button);
    bool IsXTestDevice(int deviceId);
    // Input sent, not waited for: Motion and Button wait until it shows. SendMotion answers
    // where the pointer will be.
    Point SendMotion(Point screen);
    void SendButton(MouseButton button, bool press);
    // Waits, a bounded while, until `applied` answers true: see AwaitApplied in X11Input.cpp.
    // Inside a server hold the bound is short: every client on the desktop waits with it.
    static constexpr std::chrono::milliseconds kAppliedBound{200}, kHeldBound{50};
    void AwaitApplied(const std::function<bool()>& applied, std::chrono::milliseconds bound = kAppliedBound);
    int Keycode(int virtualKey);

    XDisplayPtr m_pDisplay;
    int m_nScreen = 0;
    Window m_root = None;
    X11Atoms m_atoms;
    std::unique_ptr<X11ScreenGrabber> m_pGrabber;
    bool m_bXInput2 = false;
    unsigned m_nHeldButtons = 0;     // bit b-1: physical button b pressed by us
    std::vector<int> m_heldKeycodes; // keys pressed by us
};

// The scale a desktop's resources ask for: Xft.dpi / 96, or 1 without a usable Xft.dpi.
double ScaleFromResources(const std::string& resources);
