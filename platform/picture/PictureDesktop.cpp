/*
 * Implements the Desktop interface over one in-memory picture and a scripted window list, so the
 * pipeline runs without a real screen. Every member takes one recursive mutex. Input methods
 * update the held-button and held-key state, then append a readable line through Record, which
 * trims the log and calls the OnInput hook. Sleep advances a virtual tick instead of waiting. Stop
 * releases everything this desktop still holds, which records the matching "up" lines.
 */
#include "platform/picture/PictureDesktop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char* ButtonName(MouseButton button)
{
    switch (button) {
    case MouseButton::Left:
        return "left";
    case MouseButton::Right:
        return "right";
    case MouseButton::Middle:
        return "middle";
    }
    return "?";
}

// Each button's enum value is its bit index in both the user mask and the own mask.
unsigned Bit(MouseButton button)
{
    return 1u << static_cast<unsigned>(button);
}

std::string KeyLine(const char* what, int virtualKey)
{
    char line[32];
    // Only the low byte is printed, so virtual key 0x111 logs as 0x11; the longest line, "key down
    // 0xFF", fits easily in 32 bytes.
    std::snprintf(line, sizeof line, "key %s 0x%02X", what, unsigned(virtualKey) & 0xFFu);
    return line;
}

} // namespace

bool PictureDesktop::LoadScreen(const std::string& path, const std::string& title,
                                const std::string& className)
{
    CExtBitmap picture;
    // The file is read before the lock is taken. Even on failure the loaded bitmap replaces the
    // old screen and the window list is cleared, so a failed load leaves no window.
    const bool ok = picture.LoadFromFile(path);
    std::lock_guard lock(m_mutex);
    m_screen = std::move(picture);
    const auto [width, height] = m_screen.GetSize();
    m_windows.clear();
    // The one window spans the picture: a 1920 x 1080 file gives the rect {0, 0, 1920, 1080},
    // visible and not minimised.
    if (ok) m_windows.push_back({kPictureWindow, title, className, {0, 0, width, height}, true, false});
    return ok;
}

void PictureDesktop::SetScreen(const CExtBitmap& screen)
{
    std::lock_guard lock(m_mutex);
    m_screen = screen;
}

void PictureDesktop::SetWindows(std::vector<WindowInfo> windows)
{
    std::lock_guard lock(m_mutex);
    m_windows = std::move(windows);
}

void PictureDesktop::SetForeground(WindowId id)
{
    std::lock_guard lock(m_mutex);
    m_foreground = id;
    m_bForegroundSet = true;
}

void PictureDesktop::SetDepth(int bitsPerPixel)
{
    std::lock_guard lock(m_mutex);
    m_nDepth = bitsPerPixel;
}

void PictureDesktop::SetButtonsSwapped(bool swapped)
{
    std::lock_guard lock(m_mutex);
    m_bSwapped = swapped;
}

void PictureDesktop::SetUserButton(MouseButton button, bool down)
{
    std::lock_guard lock(m_mutex);
    // User bits are kept apart from this desktop's own bits, so releasing held input on Stop never
    // lifts a button the script holds.
    m_nUserButtons = down ? (m_nUserButtons | Bit(button)) : (m_nUserButtons & ~Bit(button));
}

std::string PictureDesktop::Log() const
{
    std::lock_guard lock(m_mutex);
    return m_strLog;
}

std::string PictureDesktop::TakeLog()
{
    std::lock_guard lock(m_mutex);
    // m_nTaken is an offset into m_strLog, and Record shifts it down whenever it trims the log.
    std::string recent = m_strLog.substr(m_nTaken);
    m_nTaken = m_strLog.size();
    return recent;
}

void PictureDesktop::Record(std::string line)
{
    std::lock_guard lock(m_mutex);
    m_strLog += line;
    m_strLog += '\n';
    if (m_strLog.size() > kLogLimit) {
        // The older half goes, at a line's start; lines not yet taken may go with it.
        const std::size_t cut = m_strLog.find('\n', m_strLog.size() - kLogLimit / 2) + 1;
        m_strLog.erase(0, cut);
        // The taken offset moves down with the text, or drops to 0 when part of the untaken text
        // was cut.
        m_nTaken = m_nTaken > cut ? m_nTaken - cut : 0;
    }
    // OnInput runs with the lock still held, so a derived desktop that answers a line takes the
    // same recursive mutex again without waiting.
    OnInput(line);
}

std::vector<WindowInfo> PictureDesktop::ListWindows()
{
    std::lock_guard lock(m_mutex);
    return m_windows;
}

bool PictureDesktop::GetWindowInfo(WindowId id, WindowInfo& info)
{
    std::lock_guard lock(m_mutex);
    for (const auto& window : m_windows)
        if (window.id == id && id != 0) {
            info = window;
            return true;
        }
    return false;
}

bool PictureDesktop::IsWindow(WindowId id)
{
    WindowInfo info;
    return GetWindowInfo(id, info);
}

WindowId PictureDesktop::WindowAt(Point screen)
{
    std::lock_guard lock(m_mutex);
    for (const auto& window : m_windows)
        if (window.visible && !window.minimised && window.rect.Contains(screen)) return window.id;
    return 0;
}

WindowId PictureDesktop::ForegroundWindow()
{
    std::lock_guard lock(m_mutex);
    // Once set, the foreground stays that id and reads 0 after the window leaves the list;
    // IsWindow locks the recursive mutex a second time.
    if (m_bForegroundSet) return IsWindow(m_foreground) ? m_foreground : 0;
    for (const auto& window : m_windows)
        if (window.visible && !window.minimised) return window.id;
    return 0;
}

bool PictureDesktop::BringToForeground(WindowId id)
{
    std::lock_guard lock(m_mutex);
    auto it =
        std::find_if(m_windows.begin(), m_windows.end(), [&](const WindowInfo& w) { return w.id == id; });
    if (id == 0 || it == m_windows.end()) return false;
    // Rotating moves the chosen window to the front and keeps the order of the rest: with id 2,
    // the list [3, 1, 2] becomes [2, 3, 1].
    std::rotate(m_windows.begin(), it, it + 1);
    m_windows.front().minimised = false;
    m_windows.front().visible = true;
    m_foreground = id;
    m_bForegroundSet = true;
    Record("foreground " + std::to_string(id));
    return true;
}

bool PictureDesktop::Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride)
{
    if (rect.IsEmpty() || !dest) return false;
    std::lock_guard lock(m_mutex);
    for (int y = 0; y < rect.Height(); ++y) {
        std::uint8_t* row = dest + y * stride;
        for (int x = 0; x < rect.Width(); ++x) {
            const int sx = rect.left + x, sy = rect.top + y;
            // Parts of the rect that lie off the picture read black instead of failing the
            // capture.
            const bool inside = sx >= 0 && sy >= 0 && sx < m_screen.m_nWidth && sy < m_screen.m_nHeight;
            const COLORREF color = inside ? m_screen.GetPixel(sx, sy) : 0; // 0x00BBGGRR
            // COLORREF keeps red in its low byte, so the bytes are written blue, green, red, then
            // a zero pad. That gives BGRx at 4 bytes a pixel, with rows stride bytes apart.
            row[x * 4] = std::uint8_t(color >> 16);
            row[x * 4 + 1] = std::uint8_t(color >> 8);
            row[x * 4 + 2] = std::uint8_t(color);
            row[x * 4 + 3] = 0;
        }
    }
    return true;
}

int PictureDesktop::ColorDepth()
{
    std::lock_guard lock(m_mutex);
    return m_nDepth;
}

Point PictureDesktop::ScreenSize()
{
    std::lock_guard lock(m_mutex);
    return {m_screen.m_nWidth, m_screen.m_nHeight};
}

void PictureDesktop::MoveCursor(Point screen)
{
    std::lock_guard lock(m_mutex);
    m_cursor = screen;
    Record("move " + std::to_string(screen.x) + "," + std::to_string(screen.y));
}

Point PictureDesktop::CursorPos()
{
    std::lock_guard lock(m_mutex);
    return m_cursor;
}

void PictureDesktop::ButtonDown(MouseButton button)
{
    std::lock_guard lock(m_mutex);
    m_nOwnButtons |= Bit(button);
    Record(std::string("down ") + ButtonName(button));
}

void PictureDesktop::ButtonUp(MouseButton button)
{
    std::lock_guard lock(m_mutex);
    m_nOwnButtons &= ~Bit(button);
    Record(std::string("up ") + ButtonName(button));
}

void PictureDesktop::KeyDown(int virtualKey)
{
    std::lock_guard lock(m_mutex);
    // Erasing first keeps each key listed once and moves a repeated press to the back, so
    // ReleaseHeld lifts keys newest first.
    std::erase(m_ownKeys, virtualKey);
    m_ownKeys.push_back(virtualKey);
    Record(KeyLine("down", virtualKey));
}

void PictureDesktop::KeyUp(int virtualKey)
{
    std::lock_guard lock(m_mutex);
    std::erase(m_ownKeys, virtualKey);
    Record(KeyLine("up", virtualKey));
}

bool PictureDesktop::IsButtonDown(MouseButton button)
{
    std::lock_guard lock(m_mutex);
    return ((m_nUserButtons | m_nOwnButtons) & Bit(button)) != 0;
}

bool PictureDesktop::IsKeyDown(int virtualKey)
{
    std::lock_guard lock(m_mutex);
    // Mouse virtual keys report the combined user and own button state; IsButtonDown locks the
    // recursive mutex again.
    if (virtualKey == vk::kLeftButton) return IsButtonDown(MouseButton::Left);
    if (virtualKey == vk::kRightButton) return IsButtonDown(MouseButton::Right);
    if (virtualKey == vk::kMiddleButton) return IsButtonDown(MouseButton::Middle);
    return std::find(m_ownKeys.begin(), m_ownKeys.end(), virtualKey) != m_ownKeys.end();
}

bool PictureDesktop::AreButtonsSwapped()
{
    std::lock_guard lock(m_mutex);
    return m_bSwapped;
}

std::uint32_t PictureDesktop::TickCount()
{
    std::lock_guard lock(m_mutex);
    return m_dwTick;
}

bool PictureDesktop::Sleep(std::uint32_t ms)
{
    std::lock_guard lock(m_mutex);
    if (m_bStopped) return false;
    // Time is virtual: Sleep(12) at tick 100 makes TickCount 112 without waiting, and the tick
    // wraps as an unsigned 32-bit value.
    m_dwTick += ms;
    Record("sleep " + std::to_string(ms));
    return true;
}

void PictureDesktop::Stop()
{
    std::lock_guard lock(m_mutex);
    m_bStopped = true;
    // The releases are recorded as "up" lines, so the log shows what Stop let go.
    ReleaseHeld();
}

void PictureDesktop::Resume()
{
    std::lock_guard lock(m_mutex);
    m_bStopped = false;
}

bool PictureDesktop::IsStopped()
{
    std::lock_guard lock(m_mutex);
    return m_bStopped;
}

void PictureDesktop::ReleaseHeld()
{
    for (MouseButton button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle})
        if (m_nOwnButtons & Bit(button)) ButtonUp(button);
    while (!m_ownKeys.empty())
        KeyUp(m_ownKeys.back());
}
