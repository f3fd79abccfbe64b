/*
 * Gives a test its own X desktop: an Xvfb server on the first free display number from 80 to 199,
 * an optional Xft.dpi resource on its root window, and openbox. Each step runs only after the one
 * before has succeeded. When all three succeed, DISPLAY is pointed at the new server so children
 * spawned later inherit it; any failure ends what was started and leaves the reason in m_error.
 * Stop ends openbox, then Xvfb, and restores the DISPLAY found at construction, or removes it when
 * there was none. ClientRect opens a fresh connection for each call.
 */
#include "tests/e2e/ScaledDesktop.h"

#include "platform/x11/XErrorTrap.h"
#include "tests/e2e/PracticeBrowser.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int kFirstDisplay = 80;
constexpr int kLastDisplay = 199;

// A display counts as taken when either its lock file or its socket exists, whether or not a
// server still answers there.
bool DisplayTaken(int n)
{
    const std::string number = std::to_string(n);
    return access(("/tmp/.X" + number + "-lock").c_str(), F_OK) == 0 ||
           access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) == 0;
}

// Whether the child has ended; reaps it and clears `pid` when it has, so nothing signals a
// number the system may give to another process.
bool Exited(pid_t& pid)
{
    int status = 0;
    // A pid of 0 counts as ended, while a waitpid error reads as still running.
    if (pid > 0 && waitpid(pid, &status, WNOHANG) != pid) return false;
    pid = 0;
    return true;
}

// SIGTERM, SIGKILL after `grace`, and the child reaped either way.
void End(pid_t& pid, std::chrono::milliseconds grace)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    int status = 0;
    // The loop also ends if waitpid fails, such as for a child already reaped; pid is cleared in
    // every case.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    pid = 0;
}

// A connection that closes itself; null when the display does not answer.
struct Connection
{
    // XOpenDisplay gives null when no server answers, which StartServer uses as its probe.
    explicit Connection(const std::string& name) : display(XOpenDisplay(name.c_str())) {}
    ~Connection()
    {
        if (display) XCloseDisplay(display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* display;
};

bool HasWindowManager(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Only a single window id in the root's _NET_SUPPORTING_WM_CHECK counts; EWMH window managers
    // such as openbox set it once they manage the screen.
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

} // namespace

ScaledDesktop::ScaledDesktop(int dpi)
{
    // Saved before anything changes, so Stop can restore it, also after a failed start.
    if (const char* display = std::getenv("DISPLAY")) m_previousDisplay = display;
    // The first failing step skips the rest, and a dpi of 0 or below skips SetDpi.
    if (!StartServer() || (dpi > 0 && !SetDpi(dpi)) || !StartWindowManager()) {
        Stop();
        return;
    }
    // Set only on success, so a failed desktop leaves the tests' DISPLAY as it was.
    setenv("DISPLAY", m_display.c_str(), 1);
}

ScaledDesktop::~ScaledDesktop()
{
    Stop();
}

bool ScaledDesktop::StartServer()
{
    const std::string log = PracticeBrowser::ArtifactDir() + "/scaled-xvfb.log";
    // O_CLOEXEC keeps the log out of other children, while the dup2 in SpawnProcess gives Xvfb its
    // own copy for stdout and stderr. A failed open gives -1, and Xvfb then writes to the test's
    // own streams.
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    for (int n = kFirstDisplay; n <= kLastDisplay; ++n) {
        if (DisplayTaken(n)) continue;
        const std::string name = ":" + std::to_string(n);
        // -noreset: the server keeps the X resources when its last client leaves.
        m_xvfb = SpawnProcess({"Xvfb", name, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {},
                              logFd, logFd);
        // A spawn failure stops the search, and the generic message below is used.
        if (!m_xvfb) break;
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline && !Exited(m_xvfb)) {
            // The Connection is a temporary that is closed at once; only whether it answered
            // matters.
            if (Connection(name).display) {
                if (logFd >= 0) close(logFd);
                m_display = name;
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        // Ended: another server took the number first; try the next. Still silent: give up.
        if (m_xvfb) {
            End(m_xvfb, 2s);
            m_error = "Xvfb " + name + " did not answer (see " + log + ")";
            break;
        }
    }
    if (logFd >= 0) close(logFd);
    // A message already set by a silent server is kept.
    if (m_error.empty())
        m_error = "no Xvfb could be started from :" + std::to_string(kFirstDisplay) + " (see " + log + ")";
    return false;
}

bool ScaledDesktop::SetDpi(int dpi)
{
    // What `xrdb -merge` leaves on a server that had no resources.
    Connection connection(m_display);
    if (!connection.display) {
        m_error = "cannot connect to " + m_display;
        return false;
    }
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    // With dpi 144, the root's RESOURCE_MANAGER becomes "Xft.dpi:\t144\n" as an 8-bit STRING,
    // replacing anything there.
    XChangeProperty(connection.display, DefaultRootWindow(connection.display), XA_RESOURCE_MANAGER, XA_STRING,
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(resources.c_str()),
                    int(resources.size()));
    // XSync waits until the server has processed the change, before the connection closes.
    XSync(connection.display, False);
    return true;
}

bool ScaledDesktop::StartWindowManager()
{
    const std::string log = PracticeBrowser::ArtifactDir() + "/scaled-openbox.log";
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // DISPLAY is given explicitly because the process's own is set only after the whole desktop
    // has started.
    m_openbox = SpawnProcess({"openbox"}, {"DISPLAY=" + m_display}, logFd, logFd);
    if (logFd >= 0) close(logFd);
    if (!m_openbox) {
        m_error = "cannot run openbox";
        return false;
    }
    Connection connection(m_display);
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    // A null connection, the deadline or openbox exiting all end the wait with the error below.
    while (connection.display && std::chrono::steady_clock::now() < deadline && !Exited(m_openbox)) {
        if (HasWindowManager(connection.display)) return true;
        std::this_thread::sleep_for(50ms);
    }
    m_error = "openbox did not start on " + m_display + " (see " + log + ")";
    return false;
}

Rect ScaledDesktop::ClientRect(WindowId window) const
{
    Connection connection(m_display);
    if (!connection.display) return {};
    XErrorTrap trap(connection.display); // a window gone is an answer, not the end of the test
    XWindowAttributes attributes;
    int x = 0, y = 0;
    ::Window child = 0;
    // Translating the window's (0,0) to the root gives its top-left on screen: at 160,90 with
    // 800x600 the result is {160, 90, 960, 690}. Any failure, including an X error caught by the
    // trap, gives a default Rect.
    if (!XGetWindowAttributes(connection.display, ::Window(window), &attributes) ||
        !XTranslateCoordinates(connection.display, ::Window(window), DefaultRootWindow(connection.display), 0,
                               0, &x, &y, &child) ||
        !trap.Ok())
        return {};
    return {x, y, x + attributes.width, y + attributes.height};
}

void ScaledDesktop::Stop()
{
    // openbox is ended first, as a client of the server. End does nothing for a pid of 0, so Stop
    // may run twice, as after a failed constructor and again in the destructor.
    End(m_openbox, 3s);
    End(m_xvfb, 3s);
    if (m_previousDisplay)
        setenv("DISPLAY", m_previousDisplay->c_str(), 1);
    else
        unsetenv("DISPLAY");
}
