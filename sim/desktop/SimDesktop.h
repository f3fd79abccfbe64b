#pragma once
// A desktop on which the reference game is played in virtual time: a browser-like window shows
// the game page drawn from sim::Game, other windows stand beside it, presses of the primary
// button reach the game through the window's place, and the clock moves only when someone
// sleeps (or, paced for a person to watch, with the wall clock). Input is recorded as the
// picture desktop records it, so a test compares one string, and a test scripts what happens at
// virtual times (moves, covers, a failed capture...).
// Like a real browser on a busy machine it may show each press's effect late (lagMs), and like a
// real user's desktop it may move, cover, close or click things on a seeded schedule (faults).
#include "platform/picture/PictureDesktop.h"
#include "sim/desktop/DesktopArt.h"
#include "sim/desktop/GameAreaCache.h"
#include "sim/game/Game.h"
#include "sim/render/PageArt.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
    // After a press reaches the game at tick t, the game area and the page go on showing what they
    // showed before it until t + lagMs + a jitter of up to lagMs / 2 drawn from the seed; a press
    // within that time puts the end further off. The game takes every press at once.
    std::uint32_t lagMs = 0;
    // A seeded schedule of the faults of a user's desktop (see SimDesktop::FaultKinds): in every 25
    // games of the game's own count each kind happens once, at a seeded game and time, one at a
    // time, none long enough for a whole game end to pass unseen.
    bool faults = false;
    // Paced: the clock follows the wall clock from the desktop's making (the milliseconds since
    // then) and a sleep really waits, so a window running on real timers sees the game move as
    // a person would. Unpaced, the clock moves only when someone sleeps.
    bool paced = false;
    // The browser's device scale (a desktop at 125-200 %): the chrome and the page drawn `scale`
    // times larger, the page smoothed as a browser enlarges a canvas kept at CSS pixels (bilinear,
    // pixel centres on pixel centres), or with `sharpPage` drawn at device resolution, each page
    // pixel the block of device pixels whose centres fall in it. The window rectangle is in device
    // pixels. Ctrl+0 resets the page zoom only, never this.
    double scale = 1.0;
    bool sharpPage = false;
    // The screen in device pixels; a scaled page needs a larger one (e.g. 2560 x 1600).
    int screenWidth = 1280;
    int screenHeight = 1024;
};

class SimDesktop : public PictureDesktop
{
  public:
    static constexpr WindowId kGameWindowId = 0x2A00001;
    static constexpr WindowId kTerminalId = 0x2A00002;
    static constexpr WindowId kDockId = 0x2A00003;
    // The default screen size (SimDesktopOptions::screenWidth/screenHeight).
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;

    explicit SimDesktop(const SimDesktopOptions& options);

    // The browser window showing the game: kGameWindowId until it is closed and opened again.
    WindowId GameWindow() const;
    const SimDesktopOptions& Options() const { return m_options; }
    // The game itself. Read it only while no other thread uses the desktop; Totals and
    // CurrentScene answer under the desktop's lock.
    const Game& GameState() const { return m_game; }
    GameTotals Totals() const;
    Scene CurrentScene() const;
    // Where the page's top-left lies on the screen now, and the screen pixel that shows the
    // centre of a game pixel (at 100 % zoom, at the device scale).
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
    // The browser opened again on the game, where it was, on top: a new window id; the game
    // went on meanwhile, as a web game's server does.
    void ReopenGameWindow();
    // Another window above every other; returns its id.
    WindowId RaiseCover(Rect rect);
    void RemoveCover(WindowId id);
    void FailNextCapture();
    // The page drawn scaled until Ctrl+0 reaches the browser.
    void SetZoomPercent(int percent);
    int ZoomPercent() const;
    // Screen points of presses that landed on no game: on another window, the desktop, or the
    // game window outside its 514 x 420 game area (a press on the page beside the game still
    // reaches the page, which counts it as a stray click). The first kKeptPoints are kept;
    // PressesElsewhere counts them all.
    static constexpr std::size_t kKeptPoints = 1000;
    std::vector<Point> PressesOutsideGame() const;
    int PressesElsewhere() const;

    // --- the fault schedule (options.faults) ---
    // The kinds, by name: "moved", "resized", "covered", "raised mid-move", "minimised",
    // "closed and reopened", "button held mid-move", "odd end frame", "capture failed".
    static const std::vector<std::string>& FaultKinds();
    // How often each kind has started so far (kinds not yet seen are absent).
    std::map<std::string, int> FaultCounts() const;
    // The most recent faults (at most kKeptFaults), "TICK kind" each, oldest first.
    static constexpr std::size_t kKeptFaults = 200;
    std::vector<std::string> FaultHistory() const;

    // --- Desktop ---
    bool Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride) override;
    Point ScreenSize() override { return {m_options.screenWidth, m_options.screenHeight}; }
    void ButtonDown(MouseButton button) override;
    // The check and the press under the desktop's lock: nothing scripted comes between them.
    bool PressIf(MouseButton button, const std::function<bool()>& check) override;
    void ReleaseAt(MouseButton button, Point at) override;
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

    // What the game area and the page show while a press's effect is still on its way.
    struct ShownState
    {
        std::uint64_t version;
        Scene scene;
        std::optional<int> result;
    };

    // Runs the events due by `until` in order and moves the clock there; false, with the clock
    // at the event, when one of them wakes or stops a sleep that began with `wakes`.
    bool AdvanceTo(std::uint32_t until, std::optional<std::uint64_t> wakes);
    // Paced: brings the clock up to the wall clock. Called with the lock held.
    void CatchUp();
    std::uint32_t WallTick() const;
    bool PacedSleep(std::unique_lock<std::recursive_mutex>& lock, std::uint32_t ms);
    std::optional<GamePoint> GamePointAt(Point screen);
    void HoldPicture(std::uint32_t pressIndex);
    std::uint64_t ShownVersion() const;
    // Runs after every change of the game: plans the faults of a new game, starts the odd frame.
    void GameChanged();
    void PlanFaults(int game);
    void StartMidMoveFault();
    void StartFault(int kind, std::uint32_t duration, int game);
    void EndFault(int kind);
    Rect GameAreaOnScreen();
    std::optional<WindowInfo> GameWindowInfo();
    void ChangeGameWindow(const std::function<void(WindowInfo&)>& change);
    void Refresh();
    Rect UpdatePage(bool odd);
    void BuildGamePicture(const WindowInfo& window);
    void DrawPagePart(const Rect& pageRect);
    // The browser chrome's height in device pixels.
    int ChromeHeight() const;
    // The window pixels that show the page rectangle (page coordinates) at 100 % zoom.
    Rect WindowRectOfPage(const Rect& pageRect) const;
    void Compose(const Rect& screenRect, const std::vector<WindowInfo>& windows);
    const CExtBitmap& PictureOf(const WindowInfo& window);

    SimDesktopOptions m_options;
    Game m_game;
    std::uint32_t m_dwNow = 0;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    bool m_bAdvancing = false;            // an event runs: the clock stays at its time
    std::condition_variable_any m_wakeup; // paced sleeps: a Wake, a Stop or a newly scripted event
    std::uint64_t m_nWakes = 0; // bumped by Wake and Stop: a sleep that sees it change ends early
    std::vector<Event> m_events;
    std::uint64_t m_nEventOrder = 0;
    WindowId m_nextCover = 0x2C00001;
    bool m_bFailNext = false;
    int m_nZoom = 100;
    std::vector<Point> m_outside;
    int m_nOutside = 0;
    WindowId m_gameWindow = kGameWindowId;
    WindowInfo m_closedWindow; // the game window as it was when closed

    // Lag: the picture held since the first press whose effect is not shown yet.
    std::optional<ShownState> m_held;
    std::uint32_t m_dwHeldUntil = 0;
    std::uint32_t m_nPresses = 0;

    // Faults.
    int m_nPlannedGame = -1;
    std::optional<int> m_armedMidMove;  // a kind waiting for the next pick of a grid piece
    bool m_bOddFrameArmed = false;      // this game's end screens give way through an odd frame
    std::uint32_t m_dwFaultsFreeAt = 0; // the running fault ends then; the next waits for it
    std::optional<std::uint32_t> m_oddFrameUntil;
    ScreenKind m_lastKind = ScreenKind::Playing;
    WindowId m_faultCover = 0;
    Rect m_faultWindowRect;
    std::map<std::string, int> m_faultCounts;
    std::deque<std::string> m_faultHistory;
    CExtBitmap m_oddArea;

    // What the screen shows, redrawn only where the game or the windows changed.
    GameAreaCache m_areas;
    std::shared_ptr<const PagePictures> m_pages;
    CExtBitmap m_page;
    CExtBitmap m_chrome;
    CExtBitmap m_gamePicture; // the browser window: chrome, page, and blank beyond the page
    CExtBitmap m_screen;
    std::shared_ptr<const CExtBitmap> m_wallpaper;
    std::map<WindowId, CExtBitmap> m_pictures; // the other windows
    std::optional<std::uint64_t> m_drawnVersion;
    std::optional<int> m_drawnResult; // the result on the drawn page, when it shows one
    bool m_bDrawnOdd = false;         // the drawn game area is the odd frame
    bool m_bGamePictureValid = false;
    bool m_bScreenValid = false;
    std::vector<WindowInfo> m_composedWindows;
};

} // namespace sim
