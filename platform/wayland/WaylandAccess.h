#pragma once
// One way into a Wayland desktop: the monitors' pixels and a pointer on them. Wayland gives a
// program no window list with places, no window under a point and no global pointer, so a way
// in offers only what every compositor family can: WaylandDesktop builds the rest on top.
//
// All coordinates are device pixels of one plane that holds every monitor the way in shows,
// origin top-left. Each monitor keeps its own pixels there; where monitors of different scales
// sit side by side, they are placed at their logical place times the largest scale, so that
// none overlaps another (the gaps between them show nothing).
#include "platform/Desktop.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A top-level window as a compositor's window list tells it: no place, no size, at most the
// monitors it shows on.
struct WaylandToplevel
{
    WindowId id = 0; // stable while the window lives, never 0
    std::string title;
    std::string appId;
    bool activated = false;
    bool minimised = false;
    Rect monitors; // the monitors it shows on, as one rectangle; empty when not told
};

class WaylandAccess
{
  public:
    virtual ~WaylandAccess() = default;

    // What this way is, for messages and --json ("wlroots screencopy", "ScreenCast portal").
    virtual std::string Name() const = 0;
    // Each monitor's place and size in device pixels; never empty.
    virtual std::vector<Rect> Monitors() = 0;
    // Copies `rect` as BGRx (4 bytes a pixel), row y at dest + y * stride; the rectangle lies
    // inside one monitor. The pixels are at most one frame old when this returns. False when no
    // frame could be had.
    virtual bool Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride) = 0;
    // Absolute pointer motion to a device pixel of a monitor. False when the compositor refused
    // or the connection is gone.
    virtual bool MovePointer(Point monitor) = 0;
    virtual bool SetButton(MouseButton button, bool down) = 0;
    // A key by its virtual-key number (only Ctrl and 0 are asked for); false where this way
    // has no keyboard.
    virtual bool SetKey(int virtualKey, bool down)
    {
        (void)virtualKey;
        (void)down;
        return false;
    }
    // The compositor's window list, or false when it offers none.
    virtual bool ListToplevels(std::vector<WaylandToplevel>& toplevels)
    {
        (void)toplevels;
        return false;
    }
    // Gives `id` the keyboard focus and raises it; false when it is gone or this way cannot.
    virtual bool Activate(WindowId id)
    {
        (void)id;
        return false;
    }
    // The largest scale the compositor draws a monitor at (1.5 for a 150 % output).
    virtual double Scale() { return 1.0; }
};
