/*
 * Draws the desktop pictures other than the game page from the paint and font helpers. Each public
 * function creates a bitmap of the asked size and fills a background, then places bars, discs,
 * text and rounded icons at fixed pixel offsets. TitleBar is shared by the terminal and the plain
 * windows. Every title goes through Upper. Each call draws afresh and returns the bitmap by value;
 * nothing is kept between calls.
 */
#include "sim/desktop/DesktopArt.h"

#include "sim/render/PixelFont.h"
#include "sim/render/ScreenPaint.h"

#include <algorithm>
#include <cctype>

namespace sim {
namespace {

using paint::Rgb;

// The pixel font has capitals only.
std::string Upper(std::string text)
{
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

void TitleBar(CExtBitmap& image, int width, const std::string& title, COLORREF top, COLORREF bottom)
{
    paint::FillGradient(image, {0, 0, width, 24}, top, bottom);
    font::DrawText(image, 10, 9, Upper(title), {.color = Rgb(236, 236, 240)});
    // Three window-control discs, 18 px apart, counted from the right edge with the rightmost one
    // reddish: for width 400 their centres are at x 384, 366 and 348.
    for (int i = 0; i < 3; ++i)
        paint::FillDisc(image, width - 16 - i * 18, 12, 5, i == 0 ? Rgb(224, 92, 80) : Rgb(150, 150, 160));
}

} // namespace

CExtBitmap DrawWallpaper(int width, int height)
{
    CExtBitmap image;
    image.Create(width, height, 0);
    paint::FillGradient(image, {0, 0, width, height}, Rgb(38, 70, 96), Rgb(18, 34, 52));
    return image;
}

CExtBitmap DrawBrowserChrome(int width, const std::string& title)
{
    CExtBitmap image;
    image.Create(width, kBrowserChromeHeight, 0);
    // Tab strip with one active tab, then the toolbar with the address field.
    paint::FillRect(image, {0, 0, width, 26}, Rgb(206, 212, 222));
    // The active tab is at most 240 px wide and shrinks to leave 8 px each side in narrow windows.
    paint::FillRoundRect(image, {8, 4, std::min(240, width - 16), 26}, 6, Rgb(250, 250, 252),
                         Rgb(250, 250, 252));
    font::DrawText(image, 20, 12, Upper(title.substr(0, 34)), {.color = Rgb(60, 64, 72)});
    paint::FillRect(image, {0, 26, width, kBrowserChromeHeight - 26}, Rgb(250, 250, 252));
    for (int i = 0; i < 3; ++i)
        paint::FillDisc(image, 16 + i * 22, 43, 6, Rgb(176, 182, 192));
    // The address field starts at x 80 and leaves 40 px on the right; its width is clamped at 0,
    // so a window narrower than 120 px gets none.
    paint::FillRoundRect(image, {80, 31, std::max(0, width - 120), 24}, 12, Rgb(236, 238, 242),
                         Rgb(236, 238, 242));
    font::DrawText(image, 96, 40, "ZENTAVA.EXAMPLE - GAMES - GLIMMERHOB", {.color = Rgb(90, 96, 108)});
    paint::FillRect(image, {0, kBrowserChromeHeight - 1, width, 1}, Rgb(200, 204, 212));
    return image;
}

CExtBitmap DrawTerminal(int width, int height, const std::string& title)
{
    CExtBitmap image;
    image.Create(width, height, Rgb(24, 26, 30));
    TitleBar(image, width, title, Rgb(70, 72, 80), Rgb(52, 54, 60));
    // The pixel font knows letters, digits and a little punctuation: a dash stands for the prompt.
    const char* lines[] = {"- MAKE -J2", "BUILT TARGET QUORREL", "- RUN TESTS", "ALL PASSED", "-"};
    int y = 34;
    for (const char* line : lines) {
        font::DrawText(image, 8, y, line, {.color = Rgb(170, 220, 160)});
        y += 12;
    }
    return image;
}

CExtBitmap DrawDock(int width, int height)
{
    CExtBitmap image;
    image.Create(width, height, 0);
    paint::FillGradient(image, {0, 0, width, height}, Rgb(60, 60, 70), Rgb(30, 30, 36));
    const COLORREF icons[] = {Rgb(230, 120, 60), Rgb(70, 140, 230), Rgb(90, 190, 110), Rgb(200, 80, 170)};
    // Centres the four icons: each takes height + 4 px, so they start 2 * (height + 4) left of the
    // middle. For height 44 the steps are 48 px, starting at width / 2 - 96.
    int x = width / 2 - 2 * (height + 4);
    for (COLORREF icon : icons) {
        paint::FillRoundRect(image, {x + 4, 4, height - 8, height - 8}, 6, icon, paint::Mix(icon, 0, 1, 3));
        x += height + 4;
    }
    return image;
}

CExtBitmap DrawPlainWindow(int width, int height, const std::string& title)
{
    CExtBitmap image;
    image.Create(width, height, Rgb(246, 244, 238));
    TitleBar(image, width, title, Rgb(96, 110, 150), Rgb(74, 86, 122));
    // Grey text-like bars every 16 px while a whole bar fits. Their widths vary with y: for y 40
    // it is 120 + 1480 % 200 = 200, then clamped to the window width less 24 px.
    for (int y = 40; y + 8 < height; y += 16)
        paint::FillRect(image, {12, y, std::max(0, std::min(width - 24, 120 + (y * 37) % 200)), 6},
                        Rgb(210, 208, 200));
    return image;
}

} // namespace sim
