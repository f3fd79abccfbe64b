#pragma once
// A top-level Win32 window for the desktop's tests: shows a known picture (each pixel's colour
// made from its client position), remembers where primary presses landed, and runs its own
// message loop on a thread of its own, as another program's window would.
#include "platform/Desktop.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Win32TestWindow
{
  public:
    // Client area `client` on the screen, title and class in UTF-8. Shown and raised.
    Win32TestWindow(const std::string& title, const std::string& className, Rect client, bool topmost = false);
    ~Win32TestWindow();
    Win32TestWindow(const Win32TestWindow&) = delete;
    Win32TestWindow& operator=(const Win32TestWindow&) = delete;

    WindowId Id() const;
    // The client area's top-left on the screen.
    Point ClientOrigin() const;
    // The colour shown at a client point: blue, green, red as the desktop captures them.
    static std::uint32_t PixelAt(int x, int y);
    // Client points of the presses seen so far, once there are `atLeast` (or 2 s have passed:
    // input reaches a window's queue a little after SendInput returns).
    std::vector<Point> Presses(std::size_t atLeast = 0);
    // Runs `action` on the window's thread (ShowWindow and the like must come from there
    // for Wine to apply them at once).
    void Post(void (*action)(void* window));

  private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
