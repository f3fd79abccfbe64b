#pragma once
// Which top-level windows may show the game, and which browsers get their zoom reset: the
// Windows class names the product has always known, beside their X11 (WM_CLASS) equivalents.
#include "platform/Desktop.h"

#include <string_view>

// True when the class contains one of the names of known non-browser windows (case-sensitive).
bool IsSkippedWindowClass(std::string_view className);
// True when Ctrl+0 resets this class's page zoom.
bool IsZoomResetBrowserClass(std::string_view className);
// True for the window types a browser shows a page in: normal windows, dialogs and utility
// windows; never a desktop, dock, toolbar, menu, splash screen or notification.
bool IsPageWindowType(WindowType type);
// The game-window rule: a page window type, visible, not minimised, titled (no "Microsoft Store"), class not
// skipped, wider than 450 and higher than 400 pixels.
bool IsGameWindowCandidate(const WindowInfo& window);
