/*
 * Acts toward the window manager for a window as a pager would, on a fresh display connection per
 * call. The connection is held in a unique_ptr that closes it on every return path. RequestClose
 * sends _NET_CLOSE_WINDOW to the root window, WindowStates names the atoms in _NET_WM_STATE, and
 * ClientRect places the window's size at its origin in root coordinates. When the display cannot
 * be opened, each returns nothing or an empty value.
 */
#include "tests/support/WindowManagerRequests.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace {

using DisplayPtr = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

DisplayPtr Open()
{
    // A null result from XOpenDisplay makes an empty pointer, whose deleter is not called.
    return {XOpenDisplay(nullptr), &XCloseDisplay};
}

} // namespace

void RequestClose(WindowId window)
{
    const DisplayPtr display = Open();
    if (!display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display.get(), "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from a pager
    // Sent to the root window with the substructure masks, where the manager listens for such
    // client messages.
    XSendEvent(display.get(), DefaultRootWindow(display.get()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Flushes the event before the connection is closed at return.
    XSync(display.get(), False);
}

std::vector<std::string> WindowStates(WindowId window)
{
    std::vector<std::string> names;
    const DisplayPtr display = Open();
    if (!display) return names;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom state = XInternAtom(display.get(), "_NET_WM_STATE", False);
    // The length is in 32-bit units, so at most 64 atoms are read; any more are left in `after`
    // and dropped.
    if (XGetWindowProperty(display.get(), Window(window), state, 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) != Success)
        return names;
    // A missing property or one of another type leaves format not 32, which yields an empty list.
    if (data && format == 32)
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(display.get(), reinterpret_cast<Atom*>(data)[i]);
            if (name) names.emplace_back(name);
            XFree(name);
        }
    if (data) XFree(data);
    return names;
}

Rect ClientRect(WindowId window)
{
    const DisplayPtr display = Open();
    if (!display) return {};
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display.get(), Window(window), &attributes)) return {};
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display.get(), Window(window), DefaultRootWindow(display.get()), 0, 0, &x, &y,
                          &child);
    // A client area at (100, 50) of 300 by 200 gives {100, 50, 400, 250}.
    return {x, y, x + attributes.width, y + attributes.height};
}
