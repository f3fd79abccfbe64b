#pragma once
// What the simulated desktop shows besides the game page: the wallpaper, the browser's chrome
// above the page, and the plain windows that stand beside or above the browser.
#include "engine/CExtBitmap.h"

#include <string>

namespace sim {

// The browser's tab strip and address bar above the page.
inline constexpr int kBrowserChromeHeight = 60;

CExtBitmap DrawWallpaper(int width, int height);
// The chrome strip of a browser window `width` wide, its tab titled `title`.
CExtBitmap DrawBrowserChrome(int width, const std::string& title);
// A terminal with a title bar and a few lines of text.
CExtBitmap DrawTerminal(int width, int height, const std::string& title);
// A dock strip with a few launcher icons.
CExtBitmap DrawDock(int width, int height);
// A plain window with a title bar: what a test raises over the game.
CExtBitmap DrawPlainWindow(int width, int height, const std::string& title);

} // namespace sim
