/*
 * Creates real top-level X windows, each on its own display connection, and records the pointer
 * and key events they receive. The constructor puts the pixel pattern into a background pixmap, so
 * the server repaints it on every exposure without client drawing. It then sets size hints,
 * WM_CLASS and both title properties, selects input and maps the window. Map and Unmap block in
 * WaitMapped until the map state changes, while the other requests only XSync. WaitEvents polls
 * Pump through WaitUntil, and Pump turns queued events into text lines.
 */
#include "tests/support/TestWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

// Holds the Xlib connection so that no Xlib type appears in the header; closed is set once Close
// has destroyed the window.
struct TestWindow::Impl
{
    Display* display = nullptr;
    bool closed = false;
};

// Each channel is masked to 8 bits and wraps: (0, 0) gives r 0, g 50, b 100, or 0x00003264, and
// (1, 0) gives 0x00073F65.
std::uint32_t TestPattern(int x, int y)
{
    const auto r = std::uint32_t((x * 7 + y * 3) & 0xFF);
    const auto g = std::uint32_t((x * 13 + 50) & 0xFF);
    const auto b = std::uint32_t((y * 11 + x + 100) & 0xFF);
    return r << 16 | g << 8 | b;
}

// The condition is checked before each timeout test, so it runs at least once even with a zero
// timeout, and polls are 5 ms apart.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TestWindow::TestWindow(const std::string& title, const std::string& className, Rect clientRect,
                       PixelPattern pattern, bool unmanaged)
    : m_pImpl(new Impl), m_pattern(std::move(pattern))
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        // The constructor throws here, so the destructor will not run and the Impl must be freed
        // by hand.
        delete m_pImpl;
        throw std::runtime_error("TestWindow: cannot open the display");
    }
    m_pImpl->display = display;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const auto width = unsigned(clientRect.Width()), height = unsigned(clientRect.Height());
    const Window window = XCreateSimpleWindow(display, root, clientRect.left, clientRect.top, width, height,
                                              0, BlackPixel(display, screen), WhitePixel(display, screen));
    m_window = window;
    // The flag is set before the Map at the end, because a manager can only leave out a window
    // whose mapping it never handles.
    if (unmanaged) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
    }

    // The pattern becomes the background, so the server paints it on every exposure.
    const auto depth = unsigned(DefaultDepth(display, screen));
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0, nullptr, width,
                                 height, 32, 0);
    // The buffer is zeroed, with bytes_per_line covering the padding at 32 bits; XDestroyImage
    // below frees it along with the image.
    image->data = static_cast<char*>(std::calloc(std::size_t(image->bytes_per_line) * height, 1));
    for (int y = 0; y < int(height); ++y)
        for (int x = 0; x < int(width); ++x)
            XPutPixel(image, x, y, m_pattern(x, y));
    const Pixmap pixmap = XCreatePixmap(display, window, width, height, depth);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
    XFreeGC(display, gc);
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(display, window, pixmap);
    // The window keeps its background after the pixmap id is freed, so the pixmap does not need to
    // live on.
    XFreePixmap(display, pixmap);

    XSizeHints hints{};
    // User-specified position and size ask a manager to place the client area at clientRect and
    // not pick a place of its own.
    hints.flags = USPosition | USSize | PPosition | PSize;
    hints.x = clientRect.left;
    hints.y = clientRect.top;
    hints.width = int(width);
    hints.height = int(height);
    std::string instance = "quorrel-test";
    // XClassHint takes non-const char pointers, hence the writable local copy of the instance and
    // the cast on className.
    XClassHint classHint{instance.data(), const_cast<char*>(className.c_str())};
    Xutf8SetWMProperties(display, window, title.c_str(), title.c_str(), nullptr, 0, &hints, nullptr,
                         &classHint);
    // Adds the UTF-8 title next to the WM_NAME set above; SetLatin1Name removes it again.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    XSelectInput(display, window,
                 ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    // Returns only once the window is viewable or WaitMapped has timed out.
    Map();
}

TestWindow::~TestWindow()
{
    // A window already destroyed by Close is not destroyed again.
    if (!m_pImpl->closed) XDestroyWindow(m_pImpl->display, Window(m_window));
    XCloseDisplay(m_pImpl->display);
    delete m_pImpl;
}

Point TestWindow::ClientOrigin()
{
    Display* display = m_pImpl->display;
    int x = 0, y = 0;
    Window child = None;
    // Translating (0, 0) to root coordinates gives the client origin even when a manager has
    // reparented the window into a frame.
    XTranslateCoordinates(display, Window(m_window), DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

void TestWindow::WaitMapped(bool mapped)
{
    Display* display = m_pImpl->display;
    // The result of WaitUntil is ignored, so on timeout this returns silently with the state
    // unchanged.
    WaitUntil([&] {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, Window(m_window), &attributes);
        return (attributes.map_state == IsViewable) == mapped;
    });
    XSync(display, False);
}

void TestWindow::Raise()
{
    XRaiseWindow(m_pImpl->display, Window(m_window));
    XSync(m_pImpl->display, False);
}

void TestWindow::Lower()
{
    XLowerWindow(m_pImpl->display, Window(m_window));
    XSync(m_pImpl->display, False);
}

void TestWindow::Minimise()
{
    // Only asks the manager; the window's state changes later, and nothing here waits for it.
    XIconifyWindow(m_pImpl->display, Window(m_window), DefaultScreen(m_pImpl->display));
    XSync(m_pImpl->display, False);
}

void TestWindow::Unmap()
{
    // Withdrawing also tells the manager, which may have iconified the window instead of unmapping
    // it, and then waits until the window is no longer viewable.
    XWithdrawWindow(m_pImpl->display, Window(m_window), DefaultScreen(m_pImpl->display));
    WaitMapped(false);
}

void TestWindow::Map()
{
    XMapRaised(m_pImpl->display, Window(m_window));
    WaitMapped(true);
}

void TestWindow::Close()
{
    XDestroyWindow(m_pImpl->display, Window(m_window));
    XSync(m_pImpl->display, False);
    // Recorded after the sync so the destructor skips XDestroyWindow.
    m_pImpl->closed = true;
}

void TestWindow::Move(Point clientTopLeft)
{
    // Moves the client window itself; a reparenting manager may answer by moving the frame, so the
    // final place shows only later in ClientOrigin.
    XMoveWindow(m_pImpl->display, Window(m_window), clientTopLeft.x, clientTopLeft.y);
    XSync(m_pImpl->display, False);
}

void TestWindow::SetWindowType(const std::string& typeName)
{
    Display* display = m_pImpl->display;
    const Atom type = XInternAtom(display, typeName.c_str(), False);
    // Format 32 with a count of 1 writes the single Atom value.
    XChangeProperty(display, Window(m_window), XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
    XSync(display, False);
}

void TestWindow::SetLatin1Name(const std::string& latin1)
{
    Display* display = m_pImpl->display;
    // Deleting _NET_WM_NAME first leaves WM_NAME of type STRING, which is Latin-1, as the only
    // title.
    XDeleteProperty(display, Window(m_window), XInternAtom(display, "_NET_WM_NAME", False));
    XChangeProperty(display, Window(m_window), XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
    XSync(display, False);
}

void TestWindow::Pump()
{
    Display* display = m_pImpl->display;
    // XPending counts queued events without blocking, so the loop drains what has arrived and
    // returns.
    while (XPending(display)) {
        XEvent event{};
        XNextEvent(display, &event);
        switch (event.type) {
        case ButtonPress:
            m_events.push_back("press " + std::to_string(event.xbutton.button));
            break;
        case ButtonRelease:
            m_events.push_back("release " + std::to_string(event.xbutton.button));
            break;
        case KeyPress:
        case KeyRelease: {
            // Index 0 takes the unshifted keysym, so Shift does not change the recorded name, for
            // example "key press a".
            const KeySym keysym = XLookupKeysym(&event.xkey, 0);
            const char* name = XKeysymToString(keysym);
            m_events.push_back(std::string(event.type == KeyPress ? "key press " : "key release ") +
                               (name ? name : "?"));
            break;
        }
        default:
            break;
        }
    }
}

std::vector<std::string> TestWindow::WaitEvents(std::size_t count, std::chrono::milliseconds timeout)
{
    // The timeout result is ignored and m_events is never cleared, so count is cumulative across
    // calls and the result may hold fewer lines than asked for.
    WaitUntil(
        [&] {
            Pump();
            return m_events.size() >= count;
        },
        timeout);
    return m_events;
}
