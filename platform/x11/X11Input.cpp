// Synthetic input (XTest) and input state. XTest events are physical: the server applies the
// pointer mapping, as Windows does for SendInput, so a swapped mouse needs Right for primary.
#include "platform/x11/X11Connection.h"
#include "platform/x11/XErrorTrap.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <optional>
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

void X11Connection::AwaitApplied(const std::function<bool()>& applied, std::chrono::milliseconds bound)
{
    // XTest input goes through the server's input queue, and a busy server answers its clients'
    // queries before it has worked the queue off: right after a move the pointer may still read
    // where it was, after a release the button may still read down. Everything after an input
    // call (the next check, the place the pointer is put back to, a program that ends) must see
    // it applied, so each call waits for it here; a change that cannot show (the user holds the
    // same button, moves the mouse, or a window manager has the pointer frozen in a grab) costs
    // the bound once.
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!applied() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
}

Point X11Connection::SendMotion(Point screen)
{
    XErrorTrap trap(GetDisplay());
    XTestFakeMotionEvent(GetDisplay(), m_nScreen, screen.x, screen.y, CurrentTime);
    trap.Ok();
    // The server keeps the pointer on the screen.
    const Point size = ScreenSize();
    return {std::clamp(screen.x, 0, std::max(size.x - 1, 0)), std::clamp(screen.y, 0, std::max(size.y - 1, 0))};
}

void X11Connection::Motion(Point screen)
{
    const Point target = SendMotion(screen);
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

void X11Connection::SendButton(MouseButton button, bool press)
{
    const unsigned physical = PhysicalButton(button);
    XErrorTrap trap(GetDisplay());
    XTestFakeButtonEvent(GetDisplay(), physical, press ? True : False, CurrentTime);
    trap.Ok();
    const unsigned bit = 1u << (physical - 1);
    m_nHeldButtons = press ? (m_nHeldButtons | bit) : (m_nHeldButtons & ~bit);
}

void X11Connection::Button(MouseButton button, bool press)
{
    SendButton(button, press);
    AwaitApplied([&] { return ButtonHeld(button) == press; });
}

bool X11Connection::PressIf(MouseButton button, const std::function<bool()>& check)
{
    // The check's own queries go through this connection, which the hold does not block. A
    // manager that holds clicks (click to focus) passes this one on after the hold: a window it
    // raises waits for that, but one that maps itself above all (override-redirect) may not.
    // The server takes the press before it is let go; a press it cannot apply yet (a busy
    // server, the pointer frozen in another client's grab) is waited for inside the hold only
    // a short while, as every client on the desktop waits with it, and then outside it: what
    // comes next (the release, the next check) must see it applied.
    {
        XServerHold hold(GetDisplay());
        if (!check()) return false;
        SendButton(button, true);
        AwaitApplied([&] { return ButtonHeld(button); }, kHeldBound);
    }
    AwaitApplied([&] { return ButtonHeld(button); });
    return true;
}

void X11Connection::ReleaseAt(MouseButton button, Point at)
{
    // The move back and the release go into the input queue as one step, in this order; the
    // wait for them to show comes after the hold, which a user moving the mouse or a frozen
    // pointer would otherwise stretch to the full bound. A user who holds the button on a
    // mouse of their own has the pointer in hand: it stays where they took it, and the button
    // reads down until they let go.
    std::optional<Point> movedTo;
    bool userHolds = false;
    {
        XServerHold hold(GetDisplay());
        // Only a pointer moved away asks the devices: they cost round trips inside the hold.
        userHolds = !(Pointer() == at) && HeldOnAnotherDevice(button);
        if (!(Pointer() == at) && !userHolds) movedTo = SendMotion(at);
        SendButton(button, false);
    }
    if (userHolds) return;
    AwaitApplied([&] { return !ButtonHeld(button) && (!movedTo || Pointer() == *movedTo); });
}

bool X11Connection::HeldOnAnotherDevice(MouseButton button)
{
    // One pointer's buttons are merged over its devices: the pointer reads a button down while
    // any of them holds it, and a second press of it makes no event. Only the devices tell the
    // user's hand from this program's XTest device.
    if (!m_bXInput2) return false;
    Display* display = GetDisplay();
    const unsigned physical = PhysicalButton(button);
    int count = 0;
    XErrorTrap trap(display);
    std::unique_ptr<XIDeviceInfo, decltype(&XIFreeDeviceInfo)> devices(
        XIQueryDevice(display, XIAllDevices, &count), &XIFreeDeviceInfo);
    if (!devices || trap.Failed()) return false;
    // This connection's pointer: the one set for it, else the server's first.
    int master = 0;
    XIGetClientPointer(display, None, &master);
    for (int i = 0; i < count && master == 0; ++i)
        if (devices.get()[i].use == XIMasterPointer) master = devices.get()[i].deviceid;
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& device = devices.get()[i];
        if (device.use != XISlavePointer || device.attachment != master || IsXTestDevice(device.deviceid))
            continue;
        for (int c = 0; c < device.num_classes; ++c) {
            if (device.classes[c]->type != XIButtonClass) continue;
            const auto* buttons = reinterpret_cast<const XIButtonClassInfo*>(device.classes[c]);
            if (int(physical) < buttons->state.mask_len * 8 && XIMaskIsSet(buttons->state.mask, physical))
                return true;
        }
    }
    return false;
}

bool X11Connection::IsXTestDevice(int deviceId)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XErrorTrap trap(GetDisplay());
    const Status status = XIGetProperty(GetDisplay(), deviceId, m_atoms.xtestDevice, 0, 1, False,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
    XFreePtr<unsigned char> owner(data);
    return status == Success && !trap.Failed() && type != None;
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
