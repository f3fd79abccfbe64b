#pragma once
// Copies rectangles of the root window into 4-byte pixels: through one reused shared-memory
// segment (XShm) when the server can reach it, else through XGetImage.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <cstdint>

class X11ScreenGrabber
{
  public:
    enum class Method { Shm, GetImage };

    X11ScreenGrabber(Display* display, int screen);
    ~X11ScreenGrabber();
    X11ScreenGrabber(const X11ScreenGrabber&) = delete;
    X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

    // Switches method; false (method unchanged) when the server has no usable XShm.
    bool SetMethod(Method method);
    Method GetMethod() const { return m_method; }

    // Copies the rectangle, which must lie on the screen; false on an X error.
    bool Grab(int x, int y, int width, int height, std::uint8_t* dest, std::ptrdiff_t stride);

  private:
    bool GrabShm(int x, int y, int width, int height, std::uint8_t* dest, std::ptrdiff_t stride);
    bool GrabGetImage(int x, int y, int width, int height, std::uint8_t* dest, std::ptrdiff_t stride);
    void Convert(const XImage& image, std::uint8_t* dest, std::ptrdiff_t stride);
    bool EnsureSegment(std::size_t bytes);
    void ReleaseSegment();

    Display* m_pDisplay;
    Window m_root;
    Visual* m_pVisual;
    Colormap m_colormap;
    unsigned m_nDepth;
    Method m_method = Method::GetImage;
    bool m_bShmUsable = false;
    XShmSegmentInfo m_shm{};
    std::size_t m_nCapacity = 0; // bytes of the attached segment, 0 when none
};
