#include "platform/wayland/WaylandDesktop.h"


#include <algorithm>

namespace {

// Our own window (the Qt program's app id) is never the game.
constexpr const char* kOwnAppId = "quorrel";

} // namespace

WaylandDesktop::WaylandDesktop(std::unique_ptr<WaylandAccess> access) : m_pAccess(std::move(access)) {}

WaylandDesktop::~WaylandDesktop()
{
    Stop();
}

std::vector<WindowInfo> WaylandDesktop::Windows()
{
    const Point size = m_pAccess->MonitorSize();
    const Rect monitor{0, 0, size.x, size.y};
    std::vector<WaylandToplevel> toplevels;
    if (!m_pAccess->ListToplevels(toplevels)) {
        WindowInfo whole;
        whole.id = kMonitorWindow;
        whole.title = "Monitor (" + m_pAccess->Name() + ")";
        whole.className = "wayland-monitor";
        whole.rect = monitor;
        whole.visible = true;
        return {whole};
    }
    std::erase_if(toplevels, [](const WaylandToplevel& t) { return t.appId == kOwnAppId; });
    for (const WaylandToplevel& t : toplevels)
        if (t.activated) m_lastActive[t.id] = ++m_nActivations;
    std::erase_if(m_lastActive, [&](const auto& entry) {
        return std::none_of(toplevels.begin(), toplevels.end(), [&](const auto& t) { return t.id == entry.first; });
    });
    // Minimised windows last, then by when the user worked in them.
    std::stable_sort(toplevels.begin(), toplevels.end(), [&](const WaylandToplevel& a, const WaylandToplevel& b) {
        if (a.minimised != b.minimised) return !a.minimised;
        return m_lastActive[a.id] > m_lastActive[b.id];
    });
    std::vector<WindowInfo> windows;
    for (const WaylandToplevel& t : toplevels) {
        WindowInfo info;
        info.id = t.id;
        info.title = t.title;
        info.className = t.appId;
        info.rect = monitor;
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
    const Point size = m_pAccess->MonitorSize();
    if (!Rect{0, 0, size.x, size.y}.Contains(screen)) return 0;
    const std::vector<WindowInfo> windows = Windows();
    return windows.empty() || windows.front().minimised ? 0 : windows.front().id;
}

WindowId WaylandDesktop::ForegroundWindow()
{
    return WindowAt({0, 0});
}

bool WaylandDesktop::BringToForeground(WindowId id)
{
    std::lock_guard lock(m_mutex);
    if (id == kMonitorWindow) return true;
    if (!m_pAccess->Activate(id)) return false;
    m_lastActive[id] = ++m_nActivations;
    return true;
}

bool WaylandDesktop::Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride)
{
    if (rect.IsEmpty()) return false;
    std::lock_guard lock(m_mutex);
    const Point size = m_pAccess->MonitorSize();
    const Rect on{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, size.x),
                  std::min(rect.bottom, size.y)};
    if (!(on == rect)) {
        // Parts off the monitor read black.
        for (int y = 0; y < rect.Height(); ++y)
            std::fill_n(dest + y * stride, std::size_t(rect.Width()) * 4, std::uint8_t{0});
        if (on.IsEmpty()) return true;
    }
    std::uint8_t* at = dest + std::ptrdiff_t(on.top - rect.top) * stride + std::ptrdiff_t(on.left - rect.left) * 4;
    return m_pAccess->Capture(on, at, stride);
}

Point WaylandDesktop::ScreenSize()
{
    std::lock_guard lock(m_mutex);
    return m_pAccess->MonitorSize();
}

double WaylandDesktop::DisplayScaleHint()
{
    std::lock_guard lock(m_mutex);
    return m_pAccess->Scale();
}

void WaylandDesktop::MoveCursor(Point screen)
{
    std::lock_guard lock(m_mutex);
    const Point size = m_pAccess->MonitorSize();
    if (Rect{0, 0, size.x, size.y}.Contains(screen) && !m_pAccess->MovePointer(screen)) return;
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
    if (m_pAccess->SetButton(button, true)) m_buttons[button] = true;
}

void WaylandDesktop::ButtonUp(MouseButton button)
{
    std::lock_guard lock(m_mutex);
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
