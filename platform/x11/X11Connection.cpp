#include "platform/x11/X11Connection.h"

#include "platform/x11/XErrorTrap.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

std::unique_ptr<X11Connection> X11Connection::Open(const char* displayName, std::string& error)
{
    const char* name = displayName ? displayName : std::getenv("DISPLAY");
    if (!name || !*name) {
        error = "no X display: DISPLAY is not set";
        return nullptr;
    }
    // The GUI thread and the play worker share this connection.
    XInitThreads();
    std::unique_ptr<X11Connection> connection(new X11Connection);
    connection->m_pDisplay.reset(XOpenDisplay(name));
    Display* display = connection->m_pDisplay.get();
    if (!display) {
        error = std::string("cannot open X display \"") + name + "\"";
        return nullptr;
    }
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &errorBase, &major, &minor)) {
        error = std::string("the X server \"") + name + "\" has no XTEST extension for mouse input";
        return nullptr;
    }
    XErrorTrap::Register(display);
    // XInput 2 tells the devices of the pointer apart; without it the user's own button is not
    // told from this program's.
    int xiOpcode = 0, xiMajor = 2, xiMinor = 0;
    connection->m_bXInput2 = XQueryExtension(display, "XInputExtension", &xiOpcode, &event, &errorBase) &&
                             XIQueryVersion(display, &xiMajor, &xiMinor) == Success;
    connection->m_nScreen = DefaultScreen(display);
    connection->m_root = RootWindow(display, connection->m_nScreen);

    char names[][28] = {
        "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW", "_NET_WM_NAME",  "UTF8_STRING",
        "_NET_FRAME_EXTENTS",        "WM_STATE",           "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
        "_NET_SUPPORTING_WM_CHECK",  "_NET_WM_WINDOW_TYPE"};
    constexpr int kCount = int(sizeof names / sizeof names[0]);
    char* pointers[kCount];
    for (int i = 0; i < kCount; ++i)
        pointers[i] = names[i];
    Atom atoms[kCount] = {};
    XInternAtoms(display, pointers, kCount, False, atoms);
    X11Atoms& a = connection->m_atoms;
    a.clientListStacking = atoms[0];
    a.activeWindow = atoms[1];
    a.netWmName = atoms[2];
    a.utf8String = atoms[3];
    a.frameExtents = atoms[4];
    a.wmState = atoms[5];
    a.netWmState = atoms[6];
    a.netWmStateHidden = atoms[7];
    a.supportingWmCheck = atoms[8];
    a.wmWindowType = atoms[9];
    a.netWmStateAbove = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    a.xtestDevice = XInternAtom(display, "XTEST Device", False);
    char* typeNames[std::size(kWindowTypeNames)];
    for (std::size_t i = 0; i < std::size(kWindowTypeNames); ++i)
        typeNames[i] = const_cast<char*>(kWindowTypeNames[i].name);
    XInternAtoms(display, typeNames, int(std::size(typeNames)), False, a.windowTypes);

    // Resizes of the screen arrive as events, so captures clip without asking each time.
    XSelectInput(display, connection->m_root, StructureNotifyMask);
    connection->m_pGrabber = std::make_unique<X11ScreenGrabber>(display, connection->m_nScreen);
    return connection;
}

X11Connection::~X11Connection()
{
    if (!m_pDisplay) return;
    ReleaseHeld();
    m_pGrabber.reset(); // detaches the segment while the connection is still open
    // Closing flushes: errors it brings in are still ours to ignore.
    Display* display = m_pDisplay.get();
    m_pDisplay.reset();
    XErrorTrap::Unregister(display);
}

Point X11Connection::ScreenSize()
{
    Window root = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // Asked each time: the screen may have been resized (RandR) since the connection opened.
    if (!XGetGeometry(GetDisplay(), m_root, &root, &x, &y, &width, &height, &border, &depth)) return {};
    return {int(width), int(height)};
}

bool X11Connection::ProcessEvents()
{
    bool resized = false;
    while (XPending(GetDisplay())) {
        XEvent event;
        XNextEvent(GetDisplay(), &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == m_root) resized = true;
        if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping); // keycodes moved
    }
    return resized;
}

int X11Connection::Depth() const
{
    return DefaultDepth(GetDisplay(), m_nScreen);
}
