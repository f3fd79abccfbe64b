#pragma once
// One rendered scene of the reference game, shown in a browser-like window on a scripted
// desktop, and the helpers the board tests read its input log with.
#include "platform/Desktop.h"
#include "sim/render/Raster.h"
#include "sim/render/Render.h"
#include "tests/support/ScriptedDesktop.h"

#include <sstream>
#include <string>
#include <vector>

struct GamePage
{
    static constexpr WindowId kBrowser = 7;
    static constexpr WindowId kOther = 8;

    ScriptedDesktop desktop;
    Rect window{100, 80, 100 + 1024, 80 + 768};
    sim::PageLayout layout; // 1024 x 768, game origin at page (200, 40)

    GamePage()
    {
        desktop.SetWindows({ScriptedDesktop::Window(kBrowser, "Glimmerhob - Chromium", "Chromium", window),
                            ScriptedDesktop::Window(kOther, "Terminal", "XTerm", {0, 0, 1280, 1024})});
    }

    // Draws the scene's page into the window; `paint` may change the page first.
    template <typename Paint> void Show(const sim::Scene& scene, Paint paint)
    {
        CExtBitmap page = sim::RenderWindow(scene, layout);
        paint(page);
        CExtBitmap screen;
        screen.Create(1280, 1024, 0x00303030);
        sim::CopyRect(page, 0, 0, screen, window.left, window.top, page.m_nWidth, page.m_nHeight);
        desktop.SetScreen(screen);
    }
    void Show(const sim::Scene& scene)
    {
        Show(scene, [](CExtBitmap&) {});
    }

    // A game point on the screen.
    Point Screen(Point game) const
    {
        return {window.left + layout.originX + game.x, window.top + layout.originY + game.y};
    }
    // A screen point as a game point.
    Point Game(Point screen) const
    {
        return {screen.x - window.left - layout.originX, screen.y - window.top - layout.originY};
    }
};

// A scene of one of the game's screens, with nothing on the board.
inline sim::Scene ScreenScene(sim::ScreenKind kind, int number = 0, int variant = 0)
{
    sim::Scene scene;
    scene.screen.kind = kind;
    scene.screen.number = number;
    scene.screen.variant = variant;
    return scene;
}

// The game points pressed in an input log: where the cursor was at each button press.
inline std::vector<Point> Presses(const std::string& log, const GamePage& page)
{
    std::vector<Point> presses;
    Point cursor;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        int x = 0, y = 0;
        if (std::sscanf(line.c_str(), "move %d,%d", &x, &y) == 2) cursor = {x, y};
        if (line.starts_with("down ")) presses.push_back(page.Game(cursor));
    }
    return presses;
}
