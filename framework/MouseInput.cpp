/*
 * Mouse helpers that treat the right button as primary on a swapped mouse, draw click points from
 * one mutex-guarded random sequence, and lend the pointer through PointerLoan. ClickInWindowRect
 * puts them together: it picks a random point in the rectangle, turns window coordinates into
 * screen ones, moves the pointer, makes each press only when the guard agrees inside PressIf, then
 * may give the cursor back.
 */
#include "framework/MouseInput.h"

#include <mutex>

namespace {

// Next changes the generator's state in place, so draws from two threads must not overlap.
std::mutex g_randomMutex;
CrtRandom g_random;

MouseButton PrimaryButton(Desktop& desktop)
{
    return desktop.AreButtonsSwapped() ? MouseButton::Right : MouseButton::Left;
}

} // namespace

int NextClickRandom()
{
    std::lock_guard lock(g_randomMutex);
    return g_random.Next();
}

void RestartClickRandom()
{
    std::lock_guard lock(g_randomMutex);
    g_random = CrtRandom();
}

int NormalisedAbsolute(int pixel, int screenExtent)
{
    // An extent of 0 or 1 would divide by zero; such a screen maps everything to 0.
    if (screenExtent <= 1) return 0;
    // For example, with extent 1920, pixel 1919 gives 65535 / 1919 * 1919 = 65535 and pixel 0
    // gives 0.
    return static_cast<int>(65535.0 / double(screenExtent - 1) * double(pixel));
}

bool IsPrimaryButtonDown(Desktop& desktop)
{
    return desktop.IsButtonDown(PrimaryButton(desktop));
}

void ClickPrimary(Desktop& desktop)
{
    const MouseButton button = PrimaryButton(desktop);
    desktop.ButtonDown(button);
    desktop.ButtonUp(button);
}

void MoveCursorAbsolute(Desktop& desktop, int x, int y)
{
    desktop.MoveCursor({x, y});
}

bool PointerLoan::MoveTo(Point screen)
{
    if (IsPrimaryButtonDown(m_desktop)) return false;
    m_desktop.MoveCursor(screen);
    // Records where the program put the pointer, so GiveBack can tell whether the user has moved
    // it since.
    m_placed = screen;
    return true;
}

bool PointerLoan::GiveBack()
{
    // Nothing was placed, so there is nothing to restore; this counts as success.
    if (!m_placed) return true;
    if (IsPrimaryButtonDown(m_desktop) || !(m_desktop.CursorPos() == *m_placed)) return false;
    m_desktop.MoveCursor(m_saved);
    m_placed.reset();
    return true;
}

bool WindowToScreen(Desktop& desktop, WindowId window, Point& point)
{
    WindowInfo info;
    if (!desktop.GetWindowInfo(window, info)) return false;
    point.x += info.rect.left;
    point.y += info.rect.top;
    return true;
}

bool ClickInWindowRect(Desktop& desktop, WindowId window, int left, int top, int right, int bottom,
                       int button, bool restoreCursor, bool doubleClick, std::uint32_t pauseBeforeRestore,
                       std::uint32_t pauseAfterMove, const PressGuard& mayPress)
{
    // The random choice needs a positive range; an empty rectangle has no point to click.
    if (right <= left || bottom <= top) return false;
    // Any value other than 1 or 2 means left.
    MouseButton chosen = button == 2   ? MouseButton::Middle
                         : button == 1 ? MouseButton::Right
                                       : MouseButton::Left;
    if (chosen != MouseButton::Middle && desktop.AreButtonsSwapped())
        chosen = chosen == MouseButton::Left ? MouseButton::Right : MouseButton::Left;
    // Ranges in 64 bits: a rectangle spanning most of the int range must not overflow.
    Point point{int(left + NextClickRandom() % (std::int64_t(right) - left)), 0};
    // X is drawn before y, so each click takes two values from the sequence. For example, with top
    // 10, bottom 20 and a draw of 41, 41 % 10 gives y = 11.
    point.y = int(top + NextClickRandom() % (std::int64_t(bottom) - top));
    PointerLoan pointer(desktop);
    // A window that went away gives no screen point: nothing may be sent then.
    if (!WindowToScreen(desktop, window, point) || !pointer.MoveTo(point)) return false;
    desktop.Sleep(pauseAfterMove);
    bool pressed = true;
    for (int press = 0; press < (doubleClick ? 2 : 1); ++press) {
        if (press > 0) desktop.Sleep(10);
        // The guard and the press are one step: nothing may come between them.
        if (!desktop.PressIf(chosen, [&] { return !mayPress || mayPress(point); })) {
            pressed = false;
            break;
        }
        // The button stays down for 8 to 15 ms.
        desktop.Sleep(std::uint32_t(8 + NextClickRandom() % 8));
        desktop.ReleaseAt(chosen, point);
    }
    // The cursor is given back even when the guard refused the press.
    if (restoreCursor) {
        desktop.Sleep(pauseBeforeRestore);
        pointer.GiveBack();
    }
    return pressed;
}

bool ClickInWindowRect(Desktop& desktop, WindowId window, int left, int top, int right, int bottom,
                       int button, bool restoreCursor, std::uint32_t pauseBeforeRestore,
                       std::uint32_t pauseAfterMove)
{
    // No guard is passed, so every press goes ahead.
    return ClickInWindowRect(desktop, window, left, top, right, bottom, button, restoreCursor, false,
                             pauseBeforeRestore, pauseAfterMove);
}
