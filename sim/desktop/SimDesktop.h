#pragma once
// A desktop on which the reference game is played in virtual time: a browser-like window shows
// the game page drawn from sim::Game, other windows stand beside it, presses of the primary
// button reach the game through the window's place, and the clock moves only when someone
// sleeps. Input is recorded as the picture desktop records it, so a test compares one string,
// and a test scripts what happens at virtual times (moves, covers, a failed capture...).
#include "platform/picture/PictureDesktop.h"
#include "sim/desktop/DesktopArt.h"
#include "sim/desktop/GameAreaCache.h"
#include "sim/game/Game.h"
#include "sim/render/PageArt.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// The page around the game, without the game area: plain, and with the final result's box.
struct PagePictures
{
    CExtBitmap plain;
    CExtBitmap withResult;
};

struct SimDesktopOptions
{
    GameRules rules;                          // the game shown
    Rect window{40, 30, 40 + 1040, 30 + 860}; // the browser window's outer rectangle on a 1280 x 1024 screen
    std::string title = "Glimmerhob - Zentava - Chromium";
    std::string className = "Chromium";
    PageLayout page; // the page inside the window; its top-left lies at window (0, kBrowserChromeHeight)
    bool otherWindows = true; // a terminal beside the browser, and a dock
};

class SimDesktop : public PictureDesktop
{
  public:
    static constexpr WindowId kGameWindowId = 0x2A00001;
    static constexpr WindowId kTerminalId = 0x2A00002;
    static constexpr WindowId kDockId = 0x2A00003;
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;

    explicit SimDesktop(const SimDesktopOptions& options);

    WindowId GameWindow() const { return kGameWindowId; }
    // The game itself. Read it only while no other thread uses the desktop; Totals and
    // CurrentScene answer under the desktop's lock.
    const Game& GameState() const { return m_game; }
    GameTotals Totals() const;
    Scene CurrentScene() const;
    // Where the page's top-left and the game's origin lie on the screen now (at 100 % zoom).
    Point PageTopLeft();
    Point ScreenPointOf(GamePoint point);

    // --- scripting ---
    // Runs `event` when virtual time reaches `tick`, or at once when it has. Events run on the
    // sleeping thread with the desktop locked; a Wake or Stop in one ends that sleep there.
    void At(std::uint32_t tick, std::function<void(SimDesktop&)> event);
    void MoveGameWindow(Point topLeft);
    void ResizeGameWindow(int width, int height);
    void MinimiseGameWindow(bool minimised);
    void CloseGameWindow();
    // Another window above every other; returns its id.
    WindowId RaiseCover(Rect rect);
    void RemoveCover(WindowId id);
    void FailNextCapture();
    // The page drawn scaled until Ctrl+0 reaches the browser.
    void SetZoomPercent(int percent);
    int ZoomPercent() const;
    // Screen points of presses that did not reach the game page: outside the game window's page
    // area, or on another window above it.
    std::vector<Point> PressesOutsideGame() const;

    // --- Desktop ---
    bool Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride) override;
    Point ScreenSize() override { return {kScreenWidth, kScreenHeight}; }
    void ButtonDown(MouseButton button) override;
    void KeyDown(int virtualKey) override;
    std::uint32_t TickCount() override;
    bool Sleep(std::uint32_t ms) override;
    void Wake() override;
    void Stop() override;

  private:
    struct Event
    {
        std::uint32_t tick;
        std::uint64_t order;
        std::function<void(SimDesktop&)> run;
    };

    std::optional<GamePoint> GamePointAt(Point screen);
    std::optional<WindowInfo> GameWindowInfo();
    void ChangeGameWindow(const std::function<void(WindowInfo&)>& change);
    void Refresh();
    Rect UpdatePage();
    void BuildGamePicture(const WindowInfo& window);
    void DrawPagePart(const Rect& pageRect);
    void Compose(const Rect& screenRect, const std::vector<WindowInfo>& windows);
    const CExtBitmap& PictureOf(const WindowInfo& window);

    SimDesktopOptions m_options;
    Game m_game;
    std::uint32_t m_dwNow = 0;
    std::uint64_t m_nWakes = 0; // bumped by Wake and Stop: a sleep that sees it change ends early
    std::vector<Event> m_events;
    std::uint64_t m_nEventOrder = 0;
    WindowId m_nextCover = 0x2C00001;
    bool m_bFailNext = false;
    int m_nZoom = 100;
    std::vector<Point> m_outside;

    // What the screen shows, redrawn only where the game or the windows changed.
    GameAreaCache m_areas;
    std::shared_ptr<const PagePictures> m_pages;
    CExtBitmap m_page;
    CExtBitmap m_chrome;
    CExtBitmap m_gamePicture; // the browser window: chrome, page, and blank beyond the page
    CExtBitmap m_screen;
    std::map<WindowId, CExtBitmap> m_pictures; // the other windows
    std::optional<std::uint64_t> m_drawnVersion;
    std::optional<int> m_drawnResult; // the result on the drawn page, when it shows one
    bool m_bGamePictureValid = false;
    bool m_bScreenValid = false;
    std::vector<WindowInfo> m_composedWindows;
};

} // namespace sim
