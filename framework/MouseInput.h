#pragma once
// The mouse primitives the play cycle clicks with: moves, clicks, the randomised click in a
// window rectangle, and the held-button test that keeps the program out of the user's way.
// They hold no state besides one random sequence, and take no lock.
#include "platform/Desktop.h"

#include <cstdint>
#include <functional>
#include <optional>

// The runtime's generator as the original program saw it: never seeded, so every run draws
// the same sequence (41, 18467, 6334, ...), values 0 to 32767.
class CrtRandom
{
  public:
    int Next()
    {
        m_nState = m_nState * 214013u + 2531011u;
        return static_cast<int>((m_nState >> 16) & 0x7FFF);
    }

  private:
    std::uint32_t m_nState = 1;
};

// The sequence ClickInWindowRect draws from, shared by every thread. Tests may start it over.
int NextClickRandom();
void RestartClickRandom();

// A screen coordinate in the 0..65535 range of normalised absolute input:
// trunc(65535 / (extent - 1) * pixel), so the last pixel is 65535.
int NormalisedAbsolute(int pixel, int screenExtent);

bool IsPrimaryButtonDown(Desktop& desktop);
void ClickPrimary(Desktop& desktop);
void MoveCursorAbsolute(Desktop& desktop, int x, int y);
// The pointer, lent to the program for its presses. It moves only while the user holds no
// button (a motion then drags through whatever lies under it), and goes back to where the user
// had it only when the user has not taken it since the program last put it somewhere.
class PointerLoan
{
  public:
    explicit PointerLoan(Desktop& desktop) : m_desktop(desktop), m_saved(desktop.CursorPos()) {}
    // False, with nothing moved, while the primary button is held.
    bool MoveTo(Point screen);
    // False when the user holds the button or has taken the pointer: it stays then.
    bool GiveBack();

  private:
    Desktop& m_desktop;
    Point m_saved;
    std::optional<Point> m_placed;
};

// Window coordinates (from the outer top-left, frame included) to screen coordinates, in place;
// false, and the point unchanged, when the window is gone.
bool WindowToScreen(Desktop& desktop, WindowId window, Point& point);

// Answers whether a press may land at this screen point, asked right before every press.
using PressGuard = std::function<bool(Point screen)>;

// Clicks `button` (0 left, 1 right, 2 middle; left and right exchanged on a swapped mouse) at a
// random point of [left, right) x [top, bottom) in window coordinates. False, with nothing sent,
// when the window is gone, the rectangle is empty or the primary button is held; false, with
// the cursor given back (when asked, see PointerLoan) and nothing pressed, when `mayPress`
// refuses the point.
bool ClickInWindowRect(Desktop& desktop, WindowId window, int left, int top, int right, int bottom,
                       int button, bool restoreCursor, bool doubleClick, std::uint32_t pauseBeforeRestore,
                       std::uint32_t pauseAfterMove, const PressGuard& mayPress = {});
// The short form, without double click.
bool ClickInWindowRect(Desktop& desktop, WindowId window, int left, int top, int right, int bottom,
                       int button, bool restoreCursor, std::uint32_t pauseBeforeRestore,
                       std::uint32_t pauseAfterMove);
