#pragma once
// Another client on the X display: the user's keyboard through XTest, or a program that holds a
// key with a passive grab of its own.
#include <vector>

// As Xlib declares them; its headers stay out of here, since their macros break gtest.
using Display = struct _XDisplay;
using KeySym = unsigned long;

class KeyboardClient
{
  public:
    KeyboardClient(); // on $DISPLAY
    ~KeyboardClient();
    KeyboardClient(const KeyboardClient&) = delete;
    KeyboardClient& operator=(const KeyboardClient&) = delete;

    void Key(KeySym sym, bool press);
    // Presses the keys in order and releases them in reverse.
    void Chord(const std::vector<KeySym>& keys);
    // The modifier and lock state as the server has it now.
    unsigned ModifierState();
    // Turns a lock key (Num Lock: Mod2Mask, Caps Lock: LockMask) to `on`; false when the
    // server did not show it within a few seconds.
    bool SetLock(KeySym sym, unsigned mask, bool on);
    // Grabs `sym` with `modifiers` on the root window; false on BadAccess (another client has it).
    bool Grab(KeySym sym, unsigned modifiers);

  private:
    Display* m_pDisplay;
};
