// Synthetic input (SendInput) and input state. SendInput's buttons are physical: Windows
// applies the swap, as GetAsyncKeyState reads physical buttons too, so a swapped mouse needs
// Right for the primary button.
#include "platform/win32/Win32Desktop.h"

#include <windows.h>

#include <algorithm>

namespace {

int VirtualKeyOf(MouseButton button)
{
    switch (button) {
    case MouseButton::Left:
        return VK_LBUTTON;
    case MouseButton::Right:
        return VK_RBUTTON;
    case MouseButton::Middle:
        return VK_MBUTTON;
    }
    return VK_LBUTTON;
}

// Absolute coordinates run from 0 to 65535 over the whole virtual desktop (its top-left may
// be negative). Rounded up, so that Windows, which rounds down, lands on the very pixel.
INPUT MoveTo(Point screen)
{
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = std::max(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1);
    const int height = std::max(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1);
    const auto scale = [](int offset, int size) {
        return LONG(std::clamp<long long>((static_cast<long long>(offset) * 65536 + size - 1) / size, 0, 65535));
    };
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = scale(std::clamp(screen.x - left, 0, width - 1), width);
    input.mi.dy = scale(std::clamp(screen.y - top, 0, height - 1), height);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    return input;
}

// A button or key going down or up; buttons come as their virtual keys.
INPUT Event(int virtualKey, bool down)
{
    INPUT input{};
    switch (virtualKey) {
    case VK_LBUTTON:
    case VK_RBUTTON:
    case VK_MBUTTON:
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = virtualKey == VK_LBUTTON   ? (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP)
                           : virtualKey == VK_RBUTTON ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                                                      : (down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP);
        return input;
    default:
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = WORD(virtualKey);
        input.ki.wScan = WORD(MapVirtualKeyW(UINT(virtualKey), MAPVK_VK_TO_VSC));
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        return input;
    }
}

} // namespace

bool Win32Desktop::Send(std::vector<INPUT>& events)
{
    return SendInput(UINT(events.size()), events.data(), sizeof(INPUT)) == events.size();
}

void Win32Desktop::Hold(int virtualKey, bool down)
{
    std::erase(m_held, virtualKey);
    if (down) m_held.push_back(virtualKey);
}

void Win32Desktop::MoveCursor(Point screen)
{
    std::lock_guard lock(m_mutex);
    std::vector<INPUT> events{MoveTo(screen)};
    Send(events);
}

Point Win32Desktop::CursorPos()
{
    POINT point{};
    GetCursorPos(&point);
    return {point.x, point.y};
}

void Win32Desktop::ButtonDown(MouseButton button)
{
    KeyDown(VirtualKeyOf(button));
}

void Win32Desktop::ButtonUp(MouseButton button)
{
    KeyUp(VirtualKeyOf(button));
}

bool Win32Desktop::PressIf(MouseButton button, const std::function<bool()>& check)
{
    // The lock is recursive: the check asks this desktop again. The press goes where the check
    // saw the pointer, in the same SendInput array as the button, so a pointer the user moves
    // after the check cannot take the press elsewhere.
    std::lock_guard lock(m_mutex);
    const Point checked = CursorPos();
    if (!check() || !(CursorPos() == checked)) return false;
    const int key = VirtualKeyOf(button);
    std::vector<INPUT> events{MoveTo(checked), Event(key, true)};
    if (!Send(events)) return false;
    Hold(key, true);
    return true;
}

void Win32Desktop::ReleaseAt(MouseButton button, Point at)
{
    std::lock_guard lock(m_mutex);
    const int key = VirtualKeyOf(button);
    std::vector<INPUT> events{MoveTo(at), Event(key, false)};
    Send(events);
    Hold(key, false);
}

void Win32Desktop::KeyDown(int virtualKey)
{
    std::lock_guard lock(m_mutex);
    std::vector<INPUT> events{Event(virtualKey, true)};
    if (Send(events)) Hold(virtualKey, true);
}

void Win32Desktop::KeyUp(int virtualKey)
{
    std::lock_guard lock(m_mutex);
    std::vector<INPUT> events{Event(virtualKey, false)};
    Send(events);
    Hold(virtualKey, false);
}

bool Win32Desktop::IsButtonDown(MouseButton button)
{
    return IsKeyDown(VirtualKeyOf(button));
}

bool Win32Desktop::IsKeyDown(int virtualKey)
{
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

bool Win32Desktop::AreButtonsSwapped()
{
    return GetSystemMetrics(SM_SWAPBUTTON) != 0;
}

void Win32Desktop::Stop()
{
    m_sleep.Stop();
    std::lock_guard lock(m_mutex);
    std::vector<INPUT> events;
    for (int key : m_held)
        events.push_back(Event(key, false));
    if (!events.empty()) Send(events);
    m_held.clear();
}
