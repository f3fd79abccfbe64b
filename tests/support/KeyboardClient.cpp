/*
 * Acts as a second X client that sends keys through XTest, reads the modifier state and holds
 * passive key grabs on the root window. Key syncs after each fake event, so the server has handled
 * it before the call returns; Chord and SetLock are both built on Key. SetLock presses only when
 * the state differs from `on`, then polls until the server reports the wanted state.
 */
#include "tests/support/KeyboardClient.h"

#include "platform/x11/XErrorTrap.h"
#include "tests/support/TestWindow.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

KeyboardClient::KeyboardClient() : m_pDisplay(XOpenDisplay(nullptr))
{
    XErrorTrap::Register(m_pDisplay);
}

KeyboardClient::~KeyboardClient()
{
    XErrorTrap::Unregister(m_pDisplay);
    XCloseDisplay(m_pDisplay);
}

void KeyboardClient::Key(KeySym sym, bool press)
{
    XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, sym), press ? True : False, CurrentTime);
    // Without this sync, a test could read ModifierState or a window's events before the server
    // has seen the key.
    XSync(m_pDisplay, False);
}

void KeyboardClient::Chord(const std::vector<KeySym>& keys)
{
    for (KeySym sym : keys)
        Key(sym, true);
    // Reverse order keeps modifiers held until the keys pressed after them are released.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        Key(*it, false);
}

unsigned KeyboardClient::ModifierState()
{
    Window root = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // Only the mask is wanted; a lock key such as Caps Lock shows in it while it is on.
    XQueryPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return mask;
}

bool KeyboardClient::SetLock(KeySym sym, unsigned mask, bool on)
{
    if (((ModifierState() & mask) != 0) != on) Chord({sym});
    return WaitUntil([&] { return ((ModifierState() & mask) != 0) == on; });
}

bool KeyboardClient::Grab(KeySym sym, unsigned modifiers)
{
    // The trap turns an error from the grab into a false result from Ok().
    XErrorTrap trap(m_pDisplay);
    XGrabKey(m_pDisplay, XKeysymToKeycode(m_pDisplay, sym), modifiers, DefaultRootWindow(m_pDisplay), False,
             GrabModeAsync, GrabModeAsync);
    return trap.Ok();
}
