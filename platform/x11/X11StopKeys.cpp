#include "platform/x11/X11StopKeys.h"

#include "platform/x11/XErrorTrap.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The modifier bit `sym` sets on this server (Num Lock and Alt move between Mod1..Mod5), or 0.
unsigned ModifierMask(Display* display, KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) return 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return 0;
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[modifier * map->max_keypermod + k] == code) {
                mask = 1u << modifier;
                break;
            }
    XFreeModifiermap(map);
    return mask;
}

} // namespace

std::unique_ptr<X11StopKeys> X11StopKeys::Start(const std::string& displayName, std::function<void()> onStop)
{
    std::unique_ptr<X11StopKeys> watch(new X11StopKeys);
    watch->m_pDisplay.reset(XOpenDisplay(displayName.c_str()));
    Display* display = watch->m_pDisplay.get();
    if (!display) return nullptr;
    XErrorTrap::Register(display);
    watch->m_root = DefaultRootWindow(display);
    watch->m_onStop = std::move(onStop);

    const unsigned numLock = ModifierMask(display, XK_Num_Lock);
    const unsigned alt = ModifierMask(display, XK_Alt_L);
    watch->m_nLocks = LockMask | (numLock ? numLock : Mod2Mask);
    const Key keys[] = {
        {"Pause", XKeysymToKeycode(display, XK_Pause), 0},
        {"Ctrl+Alt+Q", XKeysymToKeycode(display, XK_q), ControlMask | (alt ? alt : Mod1Mask)}};
    for (const Key& key : keys) {
        if (key.code == 0) continue; // not on this keyboard: nothing to take or to say
        if (watch->Grab(key))
            watch->m_grabbed.push_back(key);
        else
            watch->m_taken.emplace_back(key.name);
    }
    if (pipe2(watch->m_wake, O_CLOEXEC) != 0) return nullptr;
    watch->m_thread = std::thread([w = watch.get()] { w->Run(); });
    return watch;
}

X11StopKeys::~X11StopKeys()
{
    if (m_thread.joinable()) {
        const char byte = 0;
        while (write(m_wake[1], &byte, 1) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    for (int fd : m_wake)
        if (fd >= 0) close(fd);
    if (!m_pDisplay) return;
    Display* display = m_pDisplay.get();
    for (const Key& key : m_grabbed)
        Ungrab(key);
    // Given back before the destructor returns, so the next program (or watch) may take them.
    XSync(display, False);
    m_pDisplay.reset();
    XErrorTrap::Unregister(display);
}

bool X11StopKeys::Grab(const Key& key)
{
    Display* display = m_pDisplay.get();
    const unsigned numLock = m_nLocks & ~unsigned(LockMask);
    for (const unsigned locks : {0u, unsigned(LockMask), numLock, unsigned(LockMask) | numLock}) {
        XErrorTrap trap(display);
        XGrabKey(display, key.code, key.modifiers | locks, m_root, False, GrabModeAsync, GrabModeAsync);
        if (!trap.Ok()) { // BadAccess: another client holds this combination
            Ungrab(key);
            return false;
        }
    }
    return true;
}

void X11StopKeys::Ungrab(const Key& key)
{
    Display* display = m_pDisplay.get();
    const unsigned numLock = m_nLocks & ~unsigned(LockMask);
    // Only this client's grabs are released: another client's stay as they are.
    for (const unsigned locks : {0u, unsigned(LockMask), numLock, unsigned(LockMask) | numLock})
        XUngrabKey(display, key.code, key.modifiers | locks, m_root);
}

void X11StopKeys::Run()
{
    Display* display = m_pDisplay.get();
    constexpr unsigned kModifiers =
        ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    while (true) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != KeyPress) continue;
            const unsigned state = event.xkey.state & kModifiers & ~m_nLocks;
            for (const Key& key : m_grabbed)
                if (event.xkey.keycode == key.code && state == key.modifiers) {
                    m_onStop();
                    break;
                }
        }
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) return; // the server went away
    }
}
