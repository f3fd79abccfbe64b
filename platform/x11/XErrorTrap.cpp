/*
 * Routes each X error to the innermost trap set on the calling thread for the failing display.
 * Traps nest as a thread-local stack linked through m_pOuter, so they must end in reverse order of
 * creation on their own thread. Register installs the handler once and lists displays whose stray
 * errors are dropped.
 */
#include "platform/x11/XErrorTrap.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

thread_local XErrorTrap* t_pTrap = nullptr;
std::mutex g_mutex;
std::vector<Display*> g_displays;
XErrorHandler g_previous = nullptr;
bool g_bInstalled = false;

bool IsRegistered(Display* display)
{
    std::lock_guard lock(g_mutex);
    return std::find(g_displays.begin(), g_displays.end(), display) != g_displays.end();
}

} // namespace

int QuorrelXErrorHandler(Display* display, XErrorEvent* event)
{
    // Walks from the innermost trap outward, so a trap on another display never swallows this
    // error.
    for (XErrorTrap* trap = t_pTrap; trap; trap = trap->m_pOuter) {
        if (trap->m_pDisplay == display) {
            // Only the first error is kept; later ones on the same trap are dropped.
            if (trap->m_nErrorCode == 0) trap->m_nErrorCode = event->error_code;
            return 0;
        }
    }
    if (IsRegistered(display)) return 0;
    XErrorHandler previous = nullptr;
    {
        std::lock_guard lock(g_mutex);
        previous = g_previous;
    }
    // Displays that were never registered keep the behaviour of the handler that was in place
    // before.
    return previous ? previous(display, event) : 0;
}

XErrorTrap::XErrorTrap(Display* display) : m_pDisplay(display), m_pOuter(t_pTrap)
{
    t_pTrap = this;
}

XErrorTrap::~XErrorTrap()
{
    t_pTrap = m_pOuter;
}

bool XErrorTrap::Ok()
{
    XSync(m_pDisplay, False);
    return m_nErrorCode == 0;
}

void XErrorTrap::Register(Display* display)
{
    std::lock_guard lock(g_mutex);
    if (!g_bInstalled) {
        g_previous = XSetErrorHandler(QuorrelXErrorHandler);
        g_bInstalled = true;
    }
    g_displays.push_back(display);
}

void XErrorTrap::Unregister(Display* display)
{
    std::lock_guard lock(g_mutex);
    // Removes every copy, so a display registered twice is gone after one Unregister; the handler
    // stays installed.
    std::erase(g_displays, display);
}
