/*
 * Shows a sim::Game in an X11 window, kept in step by a background thread. Impl owns the
 * connection, window, server-side pixmap, GC and a client-side XImage. The game is drawn into page
 * bitmaps, copied into the XImage, then the pixmap, then the window. Run waits on the connection's
 * descriptor for up to kPollMs, then, under the mutex, takes in events, advances the game and
 * repaints. The public methods that use the connection or the game take the same mutex. The
 * constructor calls Open before starting the thread, and the destructor stops and joins it before
 * Close.
 */
#include "tests/support/GameWindow.h"

#include "platform/SleepGate.h"
#include "sim/desktop/GameAreaCache.h"
#include "sim/desktop/PixelBlock.h"
#include "sim/render/BoardLayout.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

// poll returns on input or after this many milliseconds, so Advance and Paint run even when no
// event arrives.
constexpr int kPollMs = 15; // how late a timed change of the game may be painted

} // namespace

struct GameWindow::Impl
{
    GameWindowOptions options;
    sim::PageLayout layout;
    Display* display = nullptr;
    Window window = 0;
    Pixmap pixmap = 0;
    GC gc = nullptr;
    XImage* image = nullptr; // the page as the server wants its pixels
    // Set by Open; true when page rows can be copied into the image with memcpy.
    bool directPixels = false;

    mutable std::mutex mutex; // guards the game and the connection
    sim::Game game;
    CExtBitmap plainPage, resultPage, page;
    sim::GameAreaCache areas;
    // Empty until the first Paint, which forces a full-page draw.
    std::optional<std::uint64_t> drawnVersion;
    // The result shown now, compared against each new result to decide on a full redraw.
    std::optional<int> drawnResult;

    // Set by the destructor and checked by Run on each pass.
    std::atomic<bool> stop = false;
    std::thread thread;

    // Both backgrounds are drawn once here, so Paint only copies them instead of redrawing the
    // whole frame.
    explicit Impl(const GameWindowOptions& o)
        : options(o), layout{o.clientRect.Width(), o.clientRect.Height(), o.originX, o.originY},
          game(o.rules, SteadyTickCount())
    {
        sim::DrawPage(plainPage, layout, {});
        sim::ScreenScene finalScreen;
        finalScreen.kind = sim::ScreenKind::Final;
        sim::DrawPage(resultPage, layout, finalScreen);
    }

    void Open();
    void Close();
    void Run();
    void Drain();
    void Handle(const XEvent& event);
    void Paint();
    void Show(int left, int top, int width, int height);
};

void GameWindow::Impl::Open()
{
    display = XOpenDisplay(nullptr);
    if (!display) throw std::runtime_error("GameWindow: cannot open the display");
    const int screen = DefaultScreen(display);
    const Rect& rect = options.clientRect;
    const auto width = unsigned(rect.Width()), height = unsigned(rect.Height());
    window = XCreateSimpleWindow(display, RootWindow(display, screen), rect.left, rect.top, width, height, 0,
                                 BlackPixel(display, screen), WhitePixel(display, screen));
    const auto depth = unsigned(DefaultDepth(display, screen));
    pixmap = XCreatePixmap(display, window, width, height, depth);
    gc = XCreateGC(display, pixmap, 0, nullptr);
    image = XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0, nullptr, width, height,
                         32, 0);
    // Zeroed so unpainted pixels start black; XDestroyImage in Close frees this buffer with the
    // image.
    image->data = static_cast<char*>(std::calloc(std::size_t(image->bytes_per_line) * height, 1));
    // Our pixels are blue, green, red, unused in memory: the server's own 32-bit TrueColor form
    // on a little-endian machine, copied row by row; anything else goes pixel by pixel.
    const std::uint32_t probe = 1;
    // The first byte of the value 1 is 1 only on a little-endian machine.
    const bool littleEndian = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    directPixels = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && littleEndian &&
                   image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;

    XSizeHints hints{};
    hints.flags = USPosition | USSize | PPosition | PSize;
    hints.x = rect.left;
    hints.y = rect.top;
    hints.width = int(width);
    hints.height = int(height);
    std::string instance = "chromium";
    XClassHint classHint{instance.data(), options.className.data()};
    Xutf8SetWMProperties(display, window, options.title.c_str(), options.title.c_str(), nullptr, 0, &hints,
                         nullptr, &classHint);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(options.title.data()), int(options.title.size()));
    // Only Expose and button presses get handling in Handle; structure events fall through to its
    // default.
    XSelectInput(display, window, ButtonPressMask | ExposureMask | StructureNotifyMask);
    // Painting before mapping means the first Expose finds a filled pixmap to copy.
    Paint();
    XMapRaised(display, window);
    XSync(display, False);
}

void GameWindow::Impl::Close()
{
    // Works after a partial Open: each handle is checked against its unset value before it is
    // freed.
    if (!display) return;
    if (image) XDestroyImage(image);
    if (gc) XFreeGC(display, gc);
    if (pixmap) XFreePixmap(display, pixmap);
    if (window) XDestroyWindow(display, window);
    XCloseDisplay(display);
    display = nullptr;
}

// Brings the page up to the game's picture and shows what changed.
void GameWindow::Impl::Paint()
{
    // Nothing changed since the last paint.
    if (drawnVersion == game.Version()) return;
    const std::optional<int> result = game.PageResult();
    int left = layout.originX + 20, top = layout.originY + 50, width = sim::kAreaWidth,
        height = sim::kAreaHeight;
    // On the first paint or a changed result, the page restarts from a saved background and the
    // damaged region grows to the whole page.
    if (!drawnVersion || result != drawnResult) {
        page = result ? resultPage : plainPage;
        if (result) sim::DrawResult(page, layout, *result);
        drawnResult = result;
        left = top = 0;
        width = layout.width;
        height = layout.height;
    }
    // The game area is recopied on every change; with the default origin 200,40 it starts at
    // 220,90.
    sim::CopyBlock(areas.Area(game.CurrentScene()), 0, 0, page, layout.originX + 20, layout.originY + 50,
                   sim::kAreaWidth, sim::kAreaHeight);
    drawnVersion = game.Version();

    // Clamp the damaged region to the page so the row loop and XPutImage stay inside both buffers.
    left = std::max(left, 0);
    top = std::max(top, 0);
    width = std::min(width, layout.width - left);
    height = std::min(height, layout.height - top);
    for (int y = top; y < top + height; ++y) {
        const std::uint8_t* from = sim::RowOf(page, y) + std::size_t(left) * 4;
        if (directPixels) {
            std::memcpy(image->data + std::size_t(y) * std::size_t(image->bytes_per_line) +
                            std::size_t(left) * 4,
                        from, std::size_t(width) * 4);
            continue;
        }
        // Other formats: pack the bytes at offsets 2, 1 and 0 into 0xRRGGBB and let XPutPixel map
        // that to the visual.
        for (int x = 0; x < width; ++x, from += 4)
            XPutPixel(image, left + x, y,
                      static_cast<unsigned long>(from[2]) << 16 | static_cast<unsigned long>(from[1]) << 8 |
                          from[0]);
    }
    XPutImage(display, pixmap, gc, image, left, top, left, top, unsigned(width), unsigned(height));
    Show(left, top, width, height);
}

void GameWindow::Impl::Show(int left, int top, int width, int height)
{
    XCopyArea(display, pixmap, window, gc, left, top, unsigned(width), unsigned(height), left, top);
}

// Expose is answered from the pixmap without touching the game. Button 1 positions are turned into
// game coordinates: with origin 200,40, a press at 250,100 reaches the game as 50,60.
void GameWindow::Impl::Handle(const XEvent& event)
{
    switch (event.type) {
    case Expose:
        Show(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
        break;
    case ButtonPress:
        if (event.xbutton.button == Button1)
            game.Click({event.xbutton.x - layout.originX, event.xbutton.y - layout.originY},
                       SteadyTickCount());
        break;
    default:
        break;
    }
}

// The caller holds the mutex. Events are handled before Advance, so clicks count at their arrival
// time.
void GameWindow::Impl::Drain()
{
    while (XPending(display)) {
        XEvent event{};
        XNextEvent(display, &event);
        Handle(event);
    }
    game.Advance(SteadyTickCount());
    Paint();
    XFlush(display);
}

void GameWindow::Impl::Run()
{
    while (!stop) {
        // The lock is taken only after poll returns, so other threads are not held up while this
        // one waits.
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, kPollMs);
        std::lock_guard lock(mutex);
        Drain();
    }
}

GameWindow::GameWindow(const GameWindowOptions& options) : m_pImpl(std::make_unique<Impl>(options))
{
    try {
        m_pImpl->Open();
    } catch (...) {
        m_pImpl->Close();
        throw;
    }
    // The raw pointer stays valid until the destructor has joined the thread.
    m_pImpl->thread = std::thread([impl = m_pImpl.get()] { impl->Run(); });
}

GameWindow::~GameWindow()
{
    // The thread is joined before Close so it never uses a connection that is being torn down.
    m_pImpl->stop = true;
    m_pImpl->thread.join();
    m_pImpl->Close();
}

WindowId GameWindow::Id() const
{
    // Read without the lock because Open sets it before the thread starts and nothing changes it
    // afterwards.
    return m_pImpl->window;
}

Point GameWindow::ClientOrigin() const
{
    // The window's thread touches the connection only under the lock.
    std::lock_guard lock(m_pImpl->mutex);
    Display* display = m_pImpl->display;
    int x = 0, y = 0;
    Window child = None;
    // Maps the window's own 0,0 into root-window coordinates.
    XTranslateCoordinates(display, m_pImpl->window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

void GameWindow::Move(Point clientTopLeft)
{
    std::lock_guard lock(m_pImpl->mutex);
    XMoveWindow(m_pImpl->display, m_pImpl->window, clientTopLeft.x, clientTopLeft.y);
    XFlush(m_pImpl->display);
}

sim::PageLayout GameWindow::Layout() const
{
    return m_pImpl->layout;
}

void GameWindow::Settle()
{
    std::lock_guard lock(m_pImpl->mutex);
    XSync(m_pImpl->display, False); // the reply comes after every event sent before it
    // Handles the events that have now arrived, then advances and repaints as Run would.
    m_pImpl->Drain();
}

sim::GameTotals GameWindow::Totals() const
{
    std::lock_guard lock(m_pImpl->mutex);
    return m_pImpl->game.Totals();
}

sim::Scene GameWindow::CurrentScene() const
{
    std::lock_guard lock(m_pImpl->mutex);
    return m_pImpl->game.CurrentScene();
}

// Built by hand from whole numbers only; with no stray clicks the array is empty, and two clicks
// give [[1,2],[3,4]].
std::string TotalsJson(const sim::GameTotals& totals)
{
    std::string json = "{\"games\":" + std::to_string(totals.games) +
                       ",\"tokens\":" + std::to_string(totals.tokens) +
                       ",\"best\":" + std::to_string(totals.best) + ",\"stray_clicks\":[";
    for (std::size_t i = 0; i < totals.strayClicks.size(); ++i)
        json += (i ? ",[" : "[") + std::to_string(totals.strayClicks[i].x) + "," +
                std::to_string(totals.strayClicks[i].y) + "]";
    return json + "]}";
}
