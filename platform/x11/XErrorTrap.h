#pragma once
// X errors as answers: while a trap is set on this thread, an error on its display is recorded
// instead of ending the process (Xlib's default), so a window that vanished mid-call is just
// "no such window". Errors on a registered display outside any trap are ignored, so a late
// error never ends the process either.
#include <X11/Xlib.h>

class XErrorTrap
{
  public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server to answer every request sent so far; true when none failed.
    bool Ok();
    // True when an error has arrived already (a request with a reply needs no wait).
    bool Failed() const { return m_nErrorCode != 0; }
    int ErrorCode() const { return m_nErrorCode; }
    // Errors outside a trap on `display` are ignored from now on (installs the handler once).
    static void Register(Display* display);
    static void Unregister(Display* display);

  private:
    friend int QuorrelXErrorHandler(Display*, XErrorEvent*);
    Display* m_pDisplay;
    XErrorTrap* m_pOuter;
    int m_nErrorCode = 0;
};
