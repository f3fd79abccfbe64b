#pragma once
// Real X11 windows for the desktop tests: chosen title, class, place, size and pixels (kept
// as the window's background, so the server repaints them without an event loop), and the
// pointer and key events the window received, as text.
#include "platform/Desktop.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using PixelPattern = std::function<std::uint32_t(int x, int y)>; // 0x00RRGGBB at client (x, y)

// A pattern whose every pixel differs from its neighbours, so an offset by one shows.
std::uint32_t TestPattern(int x, int y);

class TestWindow
{
  public:
    // An unmanaged window (override-redirect) sits exactly at `clientRect` with no frame, above
    // the managed ones, and is left out of the manager's lists.
    TestWindow(const std::string& title, const std::string& className, Rect clientRect,
               PixelPattern pattern = TestPattern, bool unmanaged = false);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    WindowId Id() const { return m_window; }
    // The client area's top-left on the screen, as the server has it now.
    Point ClientOrigin();
    std::uint32_t PatternAt(int x, int y) const { return m_pattern(x, y); }

    void Raise();
    void Lower();
    void Minimise();
    void Unmap();
    void Map();
    void Close();
    // Asks for the client area's top-left at `clientTopLeft` (a manager moves its frame).
    void Move(Point clientTopLeft);
    // Sets _NET_WM_WINDOW_TYPE to the atom `typeName` (e.g. "_NET_WM_WINDOW_TYPE_DOCK"); a
    // manager reads it when the window is mapped, so unmap and map the window around it.
    void SetWindowType(const std::string& typeName);
    // Sets WM_NAME alone, in Latin-1 (no _NET_WM_NAME), as old programs do.
    void SetLatin1Name(const std::string& latin1);

    // Events seen so far ("press 1", "release 1", "key press Control_L", "key release 0"),
    // waiting up to `timeout` until there are at least `count`.
    std::vector<std::string> WaitEvents(std::size_t count,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(5));

  private:
    void WaitMapped(bool mapped);
    void Pump();

    struct Impl;
    Impl* m_pImpl;
    WindowId m_window = 0;
    PixelPattern m_pattern;
    std::vector<std::string> m_events;
};

// Polls `condition` until it holds or `timeout` passes; the window manager answers in its own time.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
