#include "platform/x11/X11ScreenGrabber.h"

#include "platform/x11/PixelConvert.h"
#include "platform/x11/XErrorTrap.h"
#include "platform/x11/XOwners.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

X11ScreenGrabber::X11ScreenGrabber(Display* display, int screen)
    : m_pDisplay(display), m_root(RootWindow(display, screen)), m_pVisual(DefaultVisual(display, screen)),
      m_colormap(DefaultColormap(display, screen)), m_nDepth(unsigned(DefaultDepth(display, screen)))
{
    m_bShmUsable = XShmQueryExtension(display) == True;
    if (m_bShmUsable) m_method = Method::Shm;
}

X11ScreenGrabber::~X11ScreenGrabber()
{
    ReleaseSegment();
}

bool X11ScreenGrabber::SetMethod(Method method)
{
    if (method == Method::Shm && !m_bShmUsable) return false;
    m_method = method;
    return true;
}

bool X11ScreenGrabber::Grab(int x, int y, int width, int height, std::uint8_t* dest, std::ptrdiff_t stride)
{
    if (m_method == Method::Shm) {
        if (GrabShm(x, y, width, height, dest, stride)) return true;
        // A server that cannot attach our segment (another machine, another IPC namespace)
        // never will: stay with XGetImage from now on.
        if (m_nCapacity == 0) {
            m_bShmUsable = false;
            m_method = Method::GetImage;
        } else {
            return false;
        }
    }
    return GrabGetImage(x, y, width, height, dest, stride);
}

bool X11ScreenGrabber::GrabShm(int x, int y, int width, int height, std::uint8_t* dest, std::ptrdiff_t stride)
{
    XImagePtr image(XShmCreateImage(m_pDisplay, m_pVisual, m_nDepth, ZPixmap, nullptr, &m_shm,
                                    unsigned(width), unsigned(height)));
    if (!image) return false;
    const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(height);
    if (!EnsureSegment(bytes)) return false;
    image->data = m_shm.shmaddr;
    image->obdata = reinterpret_cast<char*>(&m_shm);
    XErrorTrap trap(m_pDisplay);
    const bool ok = XShmGetImage(m_pDisplay, m_root, image.get(), x, y, AllPlanes) && !trap.Failed();
    if (ok) Convert(*image, dest, stride);
    image->data = nullptr; // the segment is ours, not the image's
    return ok;
}

bool X11ScreenGrabber::GrabGetImage(int x, int y, int width, int height, std::uint8_t* dest,
                                    std::ptrdiff_t stride)
{
    XErrorTrap trap(m_pDisplay);
    XImagePtr image(
        XGetImage(m_pDisplay, m_root, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap));
    if (!image || trap.Failed()) return false;
    Convert(*image, dest, stride);
    return true;
}

void X11ScreenGrabber::Convert(const XImage& image, std::uint8_t* dest, std::ptrdiff_t stride)
{
    SourceFormat format;
    format.bitsPerPixel = image.bits_per_pixel;
    format.msbFirst = image.byte_order == MSBFirst;
    format.redMask = std::uint32_t(image.red_mask);
    format.greenMask = std::uint32_t(image.green_mask);
    format.blueMask = std::uint32_t(image.blue_mask);
    const int visualClass = m_pVisual->c_class;
    if (visualClass != TrueColor && visualClass != DirectColor) {
        // An 8-bit display: pixel values are colour-map entries, looked up now since the
        // colour map may have changed since the last capture.
        format.paletted = true;
        const int entries = std::min(256, 1 << std::min(8, image.depth));
        XColor colors[256];
        for (int i = 0; i < entries; ++i)
            colors[i].pixel = static_cast<unsigned long>(i);
        XQueryColors(m_pDisplay, m_colormap, colors, entries);
        for (int i = 0; i < entries; ++i)
            format.palette[std::size_t(i)] = std::uint32_t(colors[i].red >> 8) << 16 |
                                             std::uint32_t(colors[i].green >> 8) << 8 |
                                             std::uint32_t(colors[i].blue >> 8);
    }
    if (format.bitsPerPixel != 8 && format.bitsPerPixel != 16 && format.bitsPerPixel != 24 &&
        format.bitsPerPixel != 32) {
        for (int y = 0; y < image.height; ++y)
            std::fill_n(dest + y * stride, std::size_t(image.width) * 4, 0);
        return;
    }
    for (int y = 0; y < image.height; ++y)
        ConvertRow(reinterpret_cast<const std::uint8_t*>(image.data) +
                       std::ptrdiff_t(y) * image.bytes_per_line,
                   format, dest + y * stride, image.width);
}

bool X11ScreenGrabber::EnsureSegment(std::size_t bytes)
{
    if (bytes <= m_nCapacity) return true;
    ReleaseSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    m_shm.shmid = id;
    m_shm.shmaddr = static_cast<char*>(address);
    m_shm.readOnly = False;
    XErrorTrap trap(m_pDisplay);
    const bool attached = XShmAttach(m_pDisplay, &m_shm) && trap.Ok();
    // Marked for removal at once: the segment goes away with its last user, even after a crash.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(address);
        m_shm = {};
        return false;
    }
    m_nCapacity = bytes;
    return true;
}

void X11ScreenGrabber::ReleaseSegment()
{
    if (m_nCapacity == 0) return;
    XErrorTrap trap(m_pDisplay);
    XShmDetach(m_pDisplay, &m_shm);
    XSync(m_pDisplay, False);
    shmdt(m_shm.shmaddr);
    m_shm = {};
    m_nCapacity = 0;
}
