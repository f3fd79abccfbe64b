#pragma once
// The reference game in a real X11 window, for the play tests on a real display: a top-level
// window titled and classed like a browser whose client area is the game page, painted from
// a sim::Game running on the real clock. Presses of button 1 reach the game. A thread of its
// own, on a connection of its own, handles the window's events and the game's timed changes.
#include "platform/Desktop.h"
#include "sim/game/Game.h"
#include "sim/render/PageArt.h"

#include <memory>
#include <string>

struct GameWindowOptions
{
    sim::GameRules rules;
    Rect clientRect{60, 80, 60 + 1024, 80 + 768}; // the page's place and size on the screen
    std::string title = "Glimmerhob - Zentava - Chromium";
    std::string className = "Chromium";
    int originX = 200; // the game's origin in the page
    int originY = 40;
};

class GameWindow
{
  public:
    // Opens the window and starts playing; throws std::runtime_error without a display.
    explicit GameWindow(const GameWindowOptions& options);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    WindowId Id() const;
    // The client area's top-left on the screen, as the server has it now (a window manager may
    // have moved it to make room for its frame).
    Point ClientOrigin() const;
    // Asks for the client area's top-left at `clientTopLeft` (a manager moves its frame).
    void Move(Point clientTopLeft);
    // The page's layout: its size and the game's origin in it.
    sim::PageLayout Layout() const;
    // Takes in every event the server sent up to now (input a test has already synced with
    // the server included) before the thread would poll for it.
    void Settle();
    sim::GameTotals Totals() const;
    sim::Scene CurrentScene() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

// The totals as one line of JSON: {"games":n,"tokens":n,"best":n,"stray_clicks":[[x,y],...]}.
std::string TotalsJson(const sim::GameTotals& totals);
