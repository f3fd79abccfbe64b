#pragma once
// The stop keys on X11: passive grabs on the root window (XGrabKey), so a press reaches us
// whichever window has the keyboard focus. A connection and a thread of their own: the thread
// waits on the connection and a wake pipe, so a press is seen at once and the watch ends at once.
#include "platform/Desktop.h"
#include "platform/x11/XOwners.h"

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class X11StopKeys final : public StopKeyWatch
{
  public:
    // Null when `displayName` cannot be opened. `onStop` must not destroy the watch: it runs on
    // the watch's thread, which the destructor joins.
    static std::unique_ptr<X11StopKeys> Start(const std::string& displayName, std::function<void()> onStop);
    ~X11StopKeys() override;
    X11StopKeys(const X11StopKeys&) = delete;
    X11StopKeys& operator=(const X11StopKeys&) = delete;

    std::vector<std::string> TakenKeys() const override { return m_taken; }

  private:
    struct Key
    {
        const char* name;
        KeyCode code;
        unsigned modifiers;
    };

    X11StopKeys() = default;
    // Grabs `key` in every lock state; false, holding none of them, when another client has one.
    bool Grab(const Key& key);
    void Ungrab(const Key& key);
    void Run();

    XDisplayPtr m_pDisplay;
    Window m_root = None;
    unsigned m_nLocks = 0; // Caps Lock and Num Lock: a press counts whichever of them is on
    std::vector<Key> m_grabbed;
    std::vector<std::string> m_taken;
    std::function<void()> m_onStop;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};
