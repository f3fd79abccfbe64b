// Synthetic input (XTest) and input state. XTest events are physical: the server applies the
// pointer mapping, as Windows does for SendInput, so a swapped mouse needs Right for primary.
#include "platform/x11/X11Connection.h"
#include "platform/x11/XErrorTrap.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

unsigned PhysicalButton(MouseButton button)
{
    switch (button) {
    case MouseButton::Left:
        return 1;
    case MouseButton::Middle:
        return 2;
    case MouseButton::Right:
        return 3;
    }
    return 1;
}

// The keysym a Windows virtual key stands for; NoSymbol for keys the system never uses.
KeySym KeysymOf(int virtualKey)
{
    if (virtualKey >= 0x30 && virtualKey <= 0x39) return XK_0 + KeySym(virtualKey - 0x30);
    if (virtualKey >= 0x41 && virtualKey <= 0x5A) return XK_a + KeySym(virtualKey - 0x41);
    if (virtualKey >= 0x70 && virtualKey <= 0x7B) return XK_F1 + KeySym(virtualKey - 0x70);
    switch (virtualKey) {
    case 0x08:
        return XK_BackSpace;
    case 0x09:
        return XK_Tab;
    case 0x0D:
        return XK_Return;
    case 0x10:
        return XK_Shift_L;
    case 0x11:
        return XK_Control_L;
    case 0x12:
        return XK_Alt_L;
    case 0x1B:
        return XK_Escape;
    case 0x20:
        return XK_space;
    case 0x25:
        return XK_Left;
    case 0x26:
        return XK_Up;
    case 0x27:
        return XK_Right;
    case 0x28:
        return XK_Down;
    default:
        return NoSymbol;
    }
}

// Left and right modifier keys answer to one virtual key.
KeySym TwinOf(KeySym keysym)
{
    switch (keysym) {
    case XK_Shift_L:
        return XK_Shift_R;
    case XK_Control_L:
        return XK_Control_R;
    case XK_Alt_L:
        return XK_Alt_R;
    default:
        return NoSymbol;
    }
}

} // namespace

int X11Connection::Keycode(int virtualKey)
{
    ProcessEvents();
    const KeySym keysym = KeysymOf(virtualKey);
    return keysym == NoSymbol ? 0 : XKeysymToKeycode(GetDisplay(), keysym);
}

void X11Connection::AwaitApplied(const std::function<bool()>& applied)
{
    // XTest input goes through the server's input queue, and a busy server answers its clients'
    // queries before it has worked the queue off: right after a move the pointer may still read
    // where it was, after a release the button may still read down. Everything after an input
    // call (the next check, the place the pointer is put back to, a program that ends) must see
    // it applied, so each call waits for it here; a change that cannot show (the user holds the
    // same button) costs the bound once.
    constexpr auto kBound = std::chrono::milliseconds(200);
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (!applied() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
}

void X11Connection::Motion(Point screen)
{
    XErrorTrap trap(GetDisplay());
    XTestFakeMotionEvent(GetDisplay(), m_nScreen, screen.x, screen.y, CurrentTime);
    trap.Ok();
    // The server keeps the pointer on the screen.
    const Point size = ScreenSize();
    const Point target{std::clamp(screen.x, 0, std::max(size.x - 1, 0)),
                       std::clamp(screen.y, 0, std::max(size.y - 1, 0))};
    AwaitApplied([&] { return Pointer() == target; });
}

Point X11Connection::Pointer()
{
    Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(GetDisplay(), m_root, &root, &child, &rootX, &rootY, &x, &y, &mask);
    return {rootX, rootY};
}

void X11Connection::Button(MouseButton button, bool press)
{
    const unsigned physical = PhysicalButton(button);
    XErrorTrap trap(GetDisplay());
    XTestFakeButtonEvent(GetDisplay(), physical, press ? True : False, CurrentTime);
    trap.Ok();
    const unsigned bit = 1u << (physical - 1);
    m_nHeldButtons = press ? (m_nHeldButtons | bit) : (m_nHeldButtons & ~bit);
    AwaitApplied([&] { return ButtonHeld(button) == press; });
}

bool X11Connection::PressIf(MouseButton button, const std::function<bool()>& check)
{
    // The check's own queries go through this connection, which the hold does not block. A
    // manager that holds clicks (click to focus) passes this one on after the hold: a window it
    // raises waits for that, but one that maps itself above all (override-redirect) may not.
    XServerHold hold(GetDisplay());
    if (!check()) return false;
    Button(button, true); // synced: the server has taken the press before it is let go
    return true;
}

void X11Connection::ReleaseAt(MouseButton button, Point at)
{
    XServerHold hold(GetDisplay());
    if (!(Pointer() == at)) Motion(at);
    Button(button, false);
}

void X11Connection::Key(int virtualKey, bool press)
{
    if (virtualKey == vk::kLeftButton || virtualKey == vk::kRightButton || virtualKey == vk::kMiddleButton) {
        Button(virtualKey == vk::kLeftButton    ? MouseButton::Left
               : virtualKey == vk::kRightButton ? MouseButton::Right
                                                : MouseButton::Middle,
               press);
        return;
    }
    const int keycode = Keycode(virtualKey);
    if (keycode == 0) return;
    XErrorTrap trap(GetDisplay());
    XTestFakeKeyEvent(GetDisplay(), unsigned(keycode), press ? True : False, CurrentTime);
    trap.Ok();
    std::erase(m_heldKeycodes, keycode);
    if (press) m_heldKeycodes.push_back(keycode);
}

std::vector<unsigned char> X11Connection::PointerMap()
{
    unsigned char map[256] = {};
    const int count = XGetPointerMapping(GetDisplay(), map, 256);
    return std::vector<unsigned char>(map, map + std::clamp(count, 0, 256));
}

bool X11Connection::ButtonHeld(MouseButton button)
{
    // The pointer state is logical (after the mapping); the question is about the physical button.
    const std::vector<unsigned char> map = PointerMap();
    const unsigned physical = PhysicalButton(button);
    const unsigned logical = physical <= map.size() ? map[physical - 1] : physical;
    if (logical < 1 || logical > 5) return false;
    Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(GetDisplay(), m_root, &root, &child, &rootX, &rootY, &x, &y, &mask);
    return (mask & (Button1Mask << (logical - 1))) != 0;
}

bool X11Connection::KeyHeld(int virtualKey)
{
    if (virtualKey == vk::kLeftButton) return ButtonHeld(MouseButton::Left);
    if (virtualKey == vk::kRightButton) return ButtonHeld(MouseButton::Right);
    if (virtualKey == vk::kMiddleButton) return ButtonHeld(MouseButton::Middle);
    const KeySym keysym = KeysymOf(virtualKey);
    if (keysym == NoSymbol) return false;
    char keys[32] = {};
    XQueryKeymap(GetDisplay(), keys);
    for (KeySym sym : {keysym, TwinOf(keysym)}) {
        if (sym == NoSymbol) continue;
        const int keycode = XKeysymToKeycode(GetDisplay(), sym);
        if (keycode > 0 && (keys[keycode / 8] & (1 << (keycode % 8)))) return true;
    }
    return false;
}

bool X11Connection::Swapped()
{
    const std::vector<unsigned char> map = PointerMap();
    return !map.empty() && map[0] == 3;
}

void X11Connection::ReleaseHeld()
{
    for (unsigned physical = 1; physical <= 3; ++physical)
        if (m_nHeldButtons & (1u << (physical - 1)))
            XTestFakeButtonEvent(GetDisplay(), physical, False, CurrentTime);
    for (int keycode : m_heldKeycodes)
        XTestFakeKeyEvent(GetDisplay(), unsigned(keycode), False, CurrentTime);
    m_nHeldButtons = 0;
    m_heldKeycodes.clear();
    XSync(GetDisplay(), False);
}
