#pragma once
// Owners for the X resources the backend holds, so every path frees what it made.
#include "platform/x11/StopSignalsHeld.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

struct XFreeDeleter
{
    void operator()(void* p) const
    {
        if (p) XFree(p);
    }
};
template <class T> using XFreePtr = std::unique_ptr<T, XFreeDeleter>;

struct XImageDeleter
{
    void operator()(XImage* image) const
    {
        if (image) XDestroyImage(image);
    }
};
using XImagePtr = std::unique_ptr<XImage, XImageDeleter>;

struct XDisplayCloser
{
    void operator()(Display* display) const
    {
        if (display) XCloseDisplay(display);
    }
};
using XDisplayPtr = std::unique_ptr<Display, XDisplayCloser>;

// The text list Xutf8TextPropertyToTextList hands out.
struct XTextListDeleter
{
    void operator()(char** list) const
    {
        if (list) XFreeStringList(list);
    }
};
using XTextListPtr = std::unique_ptr<char*, XTextListDeleter>;

// Holds the server for this connection while it lives: other clients' requests wait (device
// input still flows), so what this connection asks and sends meanwhile is one step on the
// desktop. Let go on every path, exceptions included; the flush sends the ungrab at once. A
// stop signal meanwhile stops the process only once the server is let go.
class XServerHold
{
  public:
    explicit XServerHold(Display* display) : m_pDisplay(display)
    {
        XGrabServer(display);
        XSync(display, False);
    }
    ~XServerHold()
    {
        XUngrabServer(m_pDisplay);
        XFlush(m_pDisplay);
    }
    XServerHold(const XServerHold&) = delete;
    XServerHold& operator=(const XServerHold&) = delete;

  private:
    StopSignalsHeld m_stopSignals; // made before the grab, gone after the ungrab
    Display* m_pDisplay;
};
