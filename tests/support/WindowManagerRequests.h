#pragma once
// What a test asks of the window manager for a window of another toolkit, as a pager or the
// frame's buttons would: close it, and read the states the manager keeps for it.
#include "platform/Desktop.h"

#include <string>
#include <vector>

// Asks the manager to close `window` (_NET_CLOSE_WINDOW), as its close box does: the manager
// sends the program WM_DELETE_WINDOW.
void RequestClose(WindowId window);
// The atom names in the window's _NET_WM_STATE ("_NET_WM_STATE_ABOVE", ...).
std::vector<std::string> WindowStates(WindowId window);
// The client area of `window` on the screen (no frame); empty when it is no window.
Rect ClientRect(WindowId window);
