/*
 * Implements the Desktop interface over a WaylandAccess, which offers only monitors, capture and a
 * pointer, plus an optional keyboard, toplevel list and activation. Windows() is rebuilt from the
 * compositor's list on each query and ordered by an activation counter kept in m_lastActive. When
 * there is no list, it falls back to one window covering the monitors. Input goes through the
 * access, and this desktop records what it holds so Stop can release it. Sleeping and stopping go
 * to a SleepGate, and a recursive mutex guards the rest, because public methods call each other
 * under it.
 */
#include "platform/wayland/WaylandDesktop.h"

#include <algorithm>

namespace {

// Our own window (the Qt program's app id) is never the game.
constexpr const char* kOwnAppId = "quorrel";

Rect Intersection(const Rect& a, const Rect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

} // namespace

WaylandDesktop::WaylandDesktop(std::unique_ptr<WaylandAccess> access) : m_pAccess(std::move(access)) {}

WaylandDesktop::~WaylandDesktop()
{
    // Stop on destruction lifts any button or key still held through the access.
    Stop();
}

Rect WaylandDesktop::Screen()
{
    Rect screen;
    for (const Rect& monitor : m_pAccess->Monitors()) {
        // Only right and bottom grow, so the result is anchored at the origin: monitors {0, 0,
        // 1920, 1080} and {1920, 0, 3840, 1200} give {0, 0, 3840, 1200}.
        screen.right = std::max(screen.right, monitor.right);
        screen.bottom = std::max(screen.bottom, monitor.bottom);
    }
    return screen;
}

bool WaylandDesktop::OnMonitor(Point point)
{
    const std::vector<Rect> monitors = m_pAccess->Monitors();
    return std::any_of(monitors.begin(), monitors.end(), [&](const Rect& m) { return m.Contains(point); });
}

std::vector<WindowInfo> WaylandDesktop::Windows()
{
    const Rect screen = Screen();
    std::vector<WaylandToplevel> toplevels;
    if (!m_pAccess->ListToplevels(toplevels)) {
        WindowInfo whole;
        whole.id = kMonitorWindow;
        whole.title = "Monitor (" + m_pAccess->Name() + ")";
        whole.className = "wayland-monitor";
        whole.rect = screen;
        whole.visible = true;
        return {whole};
    }
    // This program's own window is dropped before ranking, so it never becomes the foreground
    // window or the window under a point.
    std::erase_if(toplevels, [](const WaylandToplevel& t) { return t.appId == kOwnAppId; });
    for (const WaylandToplevel& t : toplevels)
        if (t.activated) m_lastActive[t.id] = ++m_nActivations;
    // Stamps of windows that left the list are dropped, so the map holds only live windows.
    std::erase_if(m_lastActive, [&](const auto& entry) {
        return std::none_of(toplevels.begin(), toplevels.end(), [&](const auto& t) { return t.id == entry.first; });
    });
    // Minimised windows last, then by when the user worked in them.
    std::stable_sort(toplevels.begin(), toplevels.end(), [&](const WaylandToplevel& a, const WaylandToplevel& b) {
        if (a.minimised != b.minimised) return !a.minimised;
        // operator[] gives a never-active window 0, which ranks it below every stamped window;
        // stable_sort keeps the compositor's order among equal windows.
        return m_lastActive[a.id] > m_lastActive[b.id];
    });
    std::vector<WindowInfo> windows;
    for (const WaylandToplevel& t : toplevels) {
        WindowInfo info;
        info.id = t.id;
        info.title = t.title;
        info.className = t.appId;
        // Where the compositor does not say which monitors it shows on, it may be on any.
        info.rect = t.monitors.IsEmpty() ? screen : t.monitors;
        info.visible = true;
        info.minimised = t.minimised;
        windows.push_back(std::move(info));
    }
    return windows;
}

std::vector<WindowInfo> WaylandDesktop::ListWindows()
{
    std::lock_guard lock(m_mutex);
    return Windows();
}

bool WaylandDesktop::GetWindowInfo(WindowId id, WindowInfo& info)
{
    std::lock_guard lock(m_mutex);
    for (WindowInfo& window : Windows()) {
        if (window.id != id) continue;
        // Windows() builds a fresh list on each call, so the found entry can be moved out.
        info = std::move(window);
        return true;
    }
    return false;
}

bool WaylandDesktop::IsWindow(WindowId id)
{
    WindowInfo info;
    return GetWindowInfo(id, info);
}

WindowId WaylandDesktop::WindowAt(Point screen)
{
    std::lock_guard lock(m_mutex);
    // Points in the gaps between monitors belong to no window.
    if (!OnMonitor(screen)) return 0;
    for (const WindowInfo& window : Windows())
        if (!window.minimised && window.rect.Contains(screen)) return window.id;
    return 0;
}

WindowId WaylandDesktop::ForegroundWindow()
{
    std::lock_guard lock(m_mutex);
    for (const WindowInfo& window : Windows())
        if (!window.minimised) return window.id;
    return 0;
}

bool WaylandDesktop::BringToForeground(WindowId id)
{
    std::lock_guard lock(m_mutex);
    if (id == kMonitorWindow) return true;
    if (!m_pAccess->Activate(id)) return false;
    // Stamping here ranks the window first at once, before any listing reports it activated.
    m_lastActive[id] = ++m_nActivations;
    return true;
}

bool WaylandDesktop::Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride)
{
    if (rect.IsEmpty()) return false;
    std::lock_guard lock(m_mutex);
    const std::vector<Rect> monitors = m_pAccess->Monitors();
    // The buffer is zeroed first only when no single monitor holds the whole rect, so the parts
    // that fall in gaps stay black.
    const bool onOne = std::any_of(monitors.begin(), monitors.end(), [&](const Rect& m) { return Intersection(m, rect) == rect; });
    if (!onOne) {
        // Parts on no monitor read black.
        for (int y = 0; y < rect.Height(); ++y)
            std::fill_n(dest + y * stride, std::size_t(rect.Width()) * 4, std::uint8_t{0});
    }
    for (const Rect& monitor : monitors) {
        const Rect on = Intersection(monitor, rect);
        if (on.IsEmpty()) continue;
        // Each monitor's piece is written at its own offset in dest: a piece starting at x 100 of
        // a rect starting at x 50 begins 50 pixels, or 200 bytes, into the row.
        std::uint8_t* at = dest + std::ptrdiff_t(on.top - rect.top) * stride + std::ptrdiff_t(on.left - rect.left) * 4;
        // A failed capture on any monitor fails the whole call, even when earlier pieces were
        // already written.
        if (!m_pAccess->Capture(on, at, stride)) return false;
    }
    return true;
}

Point WaylandDesktop::ScreenSize()
{
    std::lock_guard lock(m_mutex);
    const Rect screen = Screen();
    return {screen.right, screen.bottom};
}

double WaylandDesktop::DisplayScaleHint()
{
    std::lock_guard lock(m_mutex);
    return m_pAccess->Scale();
}

void WaylandDesktop::MoveCursor(Point screen)
{
    std::lock_guard lock(m_mutex);
    // Points off every monitor, kUnknownCursor among them, are not sent but are still remembered;
    // a refused move leaves the remembered position as it was.
    if (OnMonitor(screen) && !m_pAccess->MovePointer(screen)) return;
    m_cursor = screen;
}

Point WaylandDesktop::CursorPos()
{
    std::lock_guard lock(m_mutex);
    return m_cursor;
}

void WaylandDesktop::ButtonDown(MouseButton button)
{
    std::lock_guard lock(m_mutex);
    // A button is marked held only when the access accepted the press, so ReleaseHeld sends
    // releases only for real presses.
    if (m_pAccess->SetButton(button, true)) m_buttons[button] = true;
}

void WaylandDesktop::ButtonUp(MouseButton button)
{
    std::lock_guard lock(m_mutex);
    // The release is always sent and the mark cleared, even for a press that was never accepted.
    m_pAccess->SetButton(button, false);
    m_buttons[button] = false;
}

void WaylandDesktop::KeyDown(int virtualKey)
{
    std::lock_guard lock(m_mutex);
    if (m_pAccess->SetKey(virtualKey, true)) m_keys[virtualKey] = true;
}

void WaylandDesktop::KeyUp(int virtualKey)
{
    std::lock_guard lock(m_mutex);
    // A key this desktop never pressed is not released; where the access has no keyboard, no key
    // is ever marked, so nothing is sent.
    if (!m_keys[virtualKey]) return;
    m_pAccess->SetKey(virtualKey, false);
    m_keys[virtualKey] = false;
}

bool WaylandDesktop::IsButtonDown(MouseButton button)
{
    std::lock_guard lock(m_mutex);
    return m_buttons[button];
}

bool WaylandDesktop::IsKeyDown(int virtualKey)
{
    std::lock_guard lock(m_mutex);
    switch (virtualKey) {
    case vk::kLeftButton: return m_buttons[MouseButton::Left];
    case vk::kRightButton: return m_buttons[MouseButton::Right];
    case vk::kMiddleButton: return m_buttons[MouseButton::Middle];
    // operator[] inserts false for a key never seen.
    default: return m_keys[virtualKey];
    }
}

void WaylandDesktop::ReleaseHeld()
{
    for (auto& [button, down] : m_buttons)
        if (down) {
            m_pAccess->SetButton(button, false);
            down = false;
        }
    for (auto& [key, down] : m_keys)
        if (down) {
            m_pAccess->SetKey(key, false);
            down = false;
        }
}

std::uint32_t WaylandDesktop::TickCount()
{
    // The tick is real time from the steady clock, truncated to 32 bits.
    return SteadyTickCount();
}

bool WaylandDesktop::Sleep(std::uint32_t ms)
{
    return m_sleep.Sleep(ms);
}

void WaylandDesktop::Wake()
{
    m_sleep.Wake();
}

void WaylandDesktop::Stop()
{
    // Stopping the gate first ends every pending sleep and makes later sleeps fail; held input is
    // then released under the lock.
    m_sleep.Stop();
    std::lock_guard lock(m_mutex);
    ReleaseHeld();
}

void WaylandDesktop::Resume()
{
    m_sleep.Resume();
}

bool WaylandDesktop::IsStopped()
{
    return m_sleep.IsStopped();
}
