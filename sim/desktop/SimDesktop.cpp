/*
 * Simulates the desktop a screen reader of the game sees: a window list holding the browser's game
 * window and optional other windows, a millisecond clock with scripted events, seeded input lag
 * and seeded faults, and captures of a composed screen. A press goes through ButtonDown and
 * GamePointAt to the game's Click, then GameChanged, which plans each new game's fault. Time moves
 * through AdvanceTo, which runs due events in tick order, then script order, and advances the
 * game. Capture calls Refresh, which redraws the page from the held or current scene and
 * recomposes only what changed. Public entries take the recursive Mutex, so events run inside
 * AdvanceTo can call back in.
 */
#include "sim/desktop/SimDesktop.h"

#include "sim/desktop/PageScale.h"
#include "sim/desktop/PixelBlock.h"
#include "sim/render/BoardLayout.h"
#include "sim/render/Raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <tuple>

namespace sim {
namespace {

// The game window's picture is filled with this first, so window area the page does not reach
// stays white.
constexpr COLORREF kBeyondPage = Rgb(255, 255, 255); // the browser's empty canvas right of and below the page

bool Due(std::uint32_t at, std::uint32_t now)
{
    // The signed difference keeps this right across the 32-bit wrap: at 0xFFFFFFF0 and now 0x10
    // differ by +0x20, so the event is due.
    return static_cast<std::int32_t>(now - at) >= 0;
}

Rect Intersect(const Rect& a, const Rect& b)
{
    // The result can be inverted when the rectangles do not meet; callers test it with IsEmpty
    // before use.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool SameWindows(const std::vector<WindowInfo>& a, const std::vector<WindowInfo>& b)
{
    // Compares in order, including the list's length, so a window raised to the front counts as a
    // change and forces a whole recompose. Only id, rect, visibility, minimised and title are
    // compared.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const WindowInfo& x, const WindowInfo& y) {
        return x.id == y.id && x.rect == y.rect && x.visible == y.visible && x.minimised == y.minimised &&
               x.title == y.title;
    });
}

bool Shown(const WindowInfo& window)
{
    return window.visible && !window.minimised;
}

bool InGameArea(GamePoint point)
{
    // The game area sits at (20, 50) in game coordinates; UpdatePage copies the area to the same
    // offset from the page origin.
    return point.x >= 20 && point.y >= 50 && point.x < 20 + kAreaWidth && point.y < 50 + kAreaHeight;
}

// --- seeded draws: a plain mix of the seed and what the number is for, so that a seed gives the
// same lag and faults with every standard library ---

std::uint64_t Mix(std::uint64_t x)
{
    // Plain 64-bit unsigned arithmetic that wraps, so the same input gives the same output
    // everywhere.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Separate purposes give separate draws, so a game's delay and its duration differ even though
// both use the game index.
enum Purpose : std::uint64_t { kJitter = 1, kBlock, kDelay, kDuration, kPlaceX, kPlaceY, kWidth, kHeight };

// A number below `n` for `purpose` and `index`.
std::uint32_t Draw(std::uint32_t seed, Purpose purpose, std::uint64_t index, std::uint32_t n)
{
    // n must not be 0; callers pass a bound plus one for ranges that include their end.
    return static_cast<std::uint32_t>(Mix(Mix(Mix(seed) ^ purpose) ^ index) % n);
}

// The order matches the names in FaultKinds(), which StartFault indexes by kind; kFaultKinds
// counts the nine kinds.
enum FaultKind : int {
    kMoved,
    kResized,
    kCovered,
    kRaisedMidMove,
    kMinimised,
    kReopened,
    kHeldMidMove,
    kOddFrame,
    kCaptureFailed,
    kFaultKinds
};

// Every kind once in each block of this many games.
constexpr int kFaultBlock = 25;

// The fault of a game, when it has one: in each block the kinds go to distinct games, chosen by
// shuffling the block's games with the seed.
std::optional<int> FaultOfGame(std::uint32_t seed, int game)
{
    std::array<int, kFaultBlock> games{};
    for (int i = 0; i < kFaultBlock; ++i)
        games[std::size_t(i)] = i;
    const auto block = std::uint64_t(game / kFaultBlock);
    // A seeded Fisher-Yates shuffle of the block's 25 positions. The draw for position i picks
    // among 0 to i and is keyed by block and position, so each block shuffles differently.
    for (int i = kFaultBlock - 1; i > 0; --i)
        std::swap(games[std::size_t(i)],
                  games[Draw(seed, kBlock, block * kFaultBlock + std::uint64_t(i), std::uint32_t(i) + 1)]);
    // Kind k goes to the game at shuffled position k, so 9 of every 25 games get one fault each
    // and the other 16 get none. Game 30, for example, is position 5 of block 1.
    for (int kind = 0; kind < kFaultKinds; ++kind)
        if (games[std::size_t(kind)] == game % kFaultBlock) return kind;
    return std::nullopt;
}

// The odd frame between the end screens: the final screen dimmed as behind a fading overlay, far
// from every colour a recogniser accepts.
void Dim(CExtBitmap& area)
{
    const std::size_t bytes = std::size_t(area.m_nWidth) * std::size_t(area.m_nHeight) * 4;
    for (std::size_t i = 0; i < bytes; ++i)
        area.m_pBits[i] = std::uint8_t(area.m_pBits[i] * 2 / 5);
}

// The page without the game area, drawn once per layout for every desktop of a process (tests
// build many desktops).
std::shared_ptr<const PagePictures> PagesFor(const PageLayout& layout)
{
    // Shared by every desktop in the process; the shared_ptr keeps pictures alive for desktops
    // that hold them.
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int, int>, std::shared_ptr<const PagePictures>> pages;
    const std::lock_guard lock(mutex);
    // operator[] inserts an empty entry for a new layout, which is drawn just below; later calls
    // for the same four numbers reuse it.
    auto& entry = pages[{layout.width, layout.height, layout.originX, layout.originY}];
    if (!entry) {
        auto pictures = std::make_shared<PagePictures>();
        DrawPage(pictures->plain, layout, ScreenScene{});
        ScreenScene finalScreen;
        finalScreen.kind = ScreenKind::Final;
        // The page as it looks with a result shown; UpdatePage draws the result's number on a copy
        // of it.
        DrawPage(pictures->withResult, layout, finalScreen);
        entry = std::move(pictures);
    }
    return entry;
}

// The wallpaper of a screen size, drawn once per process.
std::shared_ptr<const CExtBitmap> WallpaperFor(int width, int height)
{
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::shared_ptr<const CExtBitmap>> wallpapers;
    const std::lock_guard lock(mutex);
    auto& entry = wallpapers[{width, height}];
    if (!entry) entry = std::make_shared<const CExtBitmap>(DrawWallpaper(width, height));
    return entry;
}

} // namespace

SimDesktop::SimDesktop(const SimDesktopOptions& options) : m_options(options), m_game(options.rules, 0)
{
    std::vector<WindowInfo> windows;
    // The list's front is painted last by Compose, so the game window starts on top.
    windows.push_back({kGameWindowId, options.title, options.className, options.window, true, false});
    if (options.otherWindows) {
        const int screenWidth = options.screenWidth, screenHeight = options.screenHeight;
        // Right of the game window with an 8 px gap, but never starting closer than 200 px to the
        // screen's right edge; the window spans to 10 px from that edge and rows 120 to 640.
        const Rect terminal{std::min(options.window.right + 8, screenWidth - 200), 120, screenWidth - 10, 640};
        windows.push_back({kTerminalId, "user@desk: ~/quorrel", "XTerm", terminal, true, false});
        // A strip 480 px wide along the bottom 44 rows of the screen.
        WindowInfo dock{kDockId, "Plank", "Plank", {400, screenHeight - 44, 880, screenHeight}, true, false};
        dock.type = WindowType::Dock;
        windows.push_back(dock);
    }
    SetWindows(std::move(windows));
    SetForeground(kGameWindowId);

    m_pages = PagesFor(options.page);
    m_wallpaper = WallpaperFor(options.screenWidth, options.screenHeight);
    m_screen.Create(options.screenWidth, options.screenHeight, 0);
    // Taken before the first GameChanged, so that call sees no screen transition and only plans
    // faults for the current game count.
    m_lastKind = m_game.CurrentScene().screen.kind;
    GameChanged();
}

WindowId SimDesktop::GameWindow() const
{
    std::lock_guard lock(Mutex());
    return m_gameWindow;
}

GameTotals SimDesktop::Totals() const
{
    std::lock_guard lock(Mutex());
    return m_game.Totals();
}

Scene SimDesktop::CurrentScene() const
{
    std::lock_guard lock(Mutex());
    return m_game.CurrentScene();
}

std::optional<WindowInfo> SimDesktop::GameWindowInfo()
{
    WindowInfo info;
    // Takes no lock itself; returns nullopt while the game window is closed.
    if (!GetWindowInfo(m_gameWindow, info)) return std::nullopt;
    return info;
}

Point SimDesktop::PageTopLeft()
{
    std::lock_guard lock(Mutex());
    // With the game window closed this falls back to a default WindowInfo's rect.
    const Rect rect = GameWindowInfo().value_or(WindowInfo{}).rect;
    return {rect.left, rect.top + ChromeHeight()};
}

Point SimDesktop::ScreenPointOf(GamePoint point)
{
    const Point page = PageTopLeft();
    const double scale = m_options.scale;
    // Takes the page pixel's centre to device pixels and floors it: at scale 1.5 with origin 0,
    // game x 10 gives floor(10.5 * 1.5) = 15. Browser zoom is not applied here.
    return {page.x + int(std::floor((m_options.page.originX + point.x + 0.5) * scale)),
            page.y + int(std::floor((m_options.page.originY + point.y + 0.5) * scale))};
}

int SimDesktop::ChromeHeight() const
{
    // The chrome scales with the device: at scale 1.25 it is 75 px.
    return int(std::lround(kBrowserChromeHeight * m_options.scale));
}

Rect SimDesktop::WindowRectOfPage(const Rect& pageRect) const
{
    // A smoothed device pixel blends the page pixels either side of its centre: one more each way.
    const double scale = m_options.scale;
    const int chrome = ChromeHeight();
    // Floor and ceil take in partly covered device pixels, and one pixel more on each side is
    // added for smoothing. Page x 20 to 534 at scale 1.5 gives 29 to 802; the rows also move down
    // by the chrome.
    return {int(std::floor(pageRect.left * scale)) - 1, chrome + int(std::floor(pageRect.top * scale)) - 1,
            int(std::ceil(pageRect.right * scale)) + 1, chrome + int(std::ceil(pageRect.bottom * scale)) + 1};
}

// --- scripting ---

void SimDesktop::At(std::uint32_t tick, std::function<void(SimDesktop&)> event)
{
    std::lock_guard lock(Mutex());
    // Brings a paced clock up to the wall time first, so "already due" is judged against the
    // present.
    CatchUp();
    // A due event runs at once, still under the lock, and is not queued.
    if (Due(tick, m_dwNow)) {
        event(*this);
        return;
    }
    // The order number breaks ties between events at the same tick; the notify lets a paced sleep
    // recompute how long to wait.
    m_events.push_back({tick, m_nEventOrder++, std::move(event)});
    m_wakeup.notify_all();
}

void SimDesktop::ChangeGameWindow(const std::function<void(WindowInfo&)>& change)
{
    std::lock_guard lock(Mutex());
    // Edits a copy of the list and sets it back; the lock is recursive, so the Move, Resize and
    // Minimise wrappers can run inside events that already hold it.
    std::vector<WindowInfo> windows = ListWindows();
    for (auto& window : windows)
        if (window.id == m_gameWindow) change(window);
    SetWindows(std::move(windows));
}

void SimDesktop::MoveGameWindow(Point topLeft)
{
    ChangeGameWindow([&](WindowInfo& w) {
        w.rect = {topLeft.x, topLeft.y, topLeft.x + w.rect.Width(), topLeft.y + w.rect.Height()};
    });
}

void SimDesktop::ResizeGameWindow(int width, int height)
{
    ChangeGameWindow([&](WindowInfo& w) {
        // Negative sizes are clamped to 0 and the top-left corner stays put.
        w.rect.right = w.rect.left + std::max(width, 0);
        w.rect.bottom = w.rect.top + std::max(height, 0);
    });
}

void SimDesktop::MinimiseGameWindow(bool minimised)
{
    ChangeGameWindow([&](WindowInfo& w) { w.minimised = minimised; });
}

void SimDesktop::CloseGameWindow()
{
    std::lock_guard lock(Mutex());
    std::vector<WindowInfo> windows = ListWindows();
    for (const WindowInfo& w : windows)
        if (w.id == m_gameWindow) m_closedWindow = w;
    std::erase_if(windows, [this](const WindowInfo& w) { return w.id == m_gameWindow; });
    SetWindows(std::move(windows));
}

void SimDesktop::ReopenGameWindow()
{
    std::lock_guard lock(Mutex());
    if (GameWindowInfo()) return;
    WindowInfo window = m_closedWindow;
    // A kept id of 0 means no closed window was stored, so the window is rebuilt from the options.
    if (window.id == 0)
        window = {m_gameWindow, m_options.title, m_options.className, m_options.window, true, false};
    // The reopened window gets a new id, 0x10000 above the old one, and m_gameWindow follows it;
    // anything holding the old id no longer finds the game.
    window.id = m_gameWindow += 0x10000;
    window.visible = true;
    window.minimised = false;
    std::vector<WindowInfo> windows = ListWindows();
    // Inserted at the front, so the reopened window is on top, as a cover is in RaiseCover.
    windows.insert(windows.begin(), window);
    SetWindows(std::move(windows));
    SetForeground(m_gameWindow);
    m_bGamePictureValid = false; // the page went on changing while no window showed it
}

WindowId SimDesktop::RaiseCover(Rect rect)
{
    std::lock_guard lock(Mutex());
    // Cover ids come from their own counter; the cover goes to the front of the list and is
    // therefore topmost.
    const WindowId id = m_nextCover++;
    std::vector<WindowInfo> windows = ListWindows();
    windows.insert(windows.begin(), WindowInfo{id, "Notes - Mousepad", "Mousepad", rect, true, false});
    SetWindows(std::move(windows));
    return id;
}

void SimDesktop::RemoveCover(WindowId id)
{
    std::lock_guard lock(Mutex());
    std::vector<WindowInfo> windows = ListWindows();
    // The game window is never removed here, even when its id is passed.
    std::erase_if(windows, [this, id](const WindowInfo& w) { return w.id == id && id != m_gameWindow; });
    SetWindows(std::move(windows));
    // Drops the cover's cached picture along with the window.
    m_pictures.erase(id);
}

void SimDesktop::FailNextCapture()
{
    std::lock_guard lock(Mutex());
    m_bFailNext = true;
}

void SimDesktop::SetZoomPercent(int percent)
{
    std::lock_guard lock(Mutex());
    // Held between 25 and 500 %; the game window's picture is rebuilt on the next Refresh.
    m_nZoom = std::clamp(percent, 25, 500);
    m_bGamePictureValid = false;
}

int SimDesktop::ZoomPercent() const
{
    std::lock_guard lock(Mutex());
    return m_nZoom;
}

std::vector<Point> SimDesktop::PressesOutsideGame() const
{
    std::lock_guard lock(Mutex());
    // m_outside keeps at most kKeptPoints points while m_nOutside counts every press.
    return m_outside;
}

int SimDesktop::PressesElsewhere() const
{
    std::lock_guard lock(Mutex());
    return m_nOutside;
}

Rect SimDesktop::GameAreaOnScreen()
{
    const Point page = PageTopLeft();
    const double scale = m_options.scale;
    // The game area's corners on the page, floored and ceiled to whole device pixels; browser zoom
    // is not applied.
    const int left = m_options.page.originX + 20, top = m_options.page.originY + 50;
    return {page.x + int(std::floor(left * scale)), page.y + int(std::floor(top * scale)),
            page.x + int(std::ceil((left + kAreaWidth) * scale)), page.y + int(std::ceil((top + kAreaHeight) * scale))};
}

// --- faults ---

const std::vector<std::string>& SimDesktop::FaultKinds()
{
    static const std::vector<std::string> kinds = {"moved",
                                                   "resized",
                                                   "covered",
                                                   "raised mid-move",
                                                   "minimised",
                                                   "closed and reopened",
                                                   "button held mid-move",
                                                   "odd end frame",
                                                   "capture failed"};
    return kinds;
}

std::map<std::string, int> SimDesktop::FaultCounts() const
{
    std::lock_guard lock(Mutex());
    return m_faultCounts;
}

std::vector<std::string> SimDesktop::FaultHistory() const
{
    std::lock_guard lock(Mutex());
    return {m_faultHistory.begin(), m_faultHistory.end()};
}

void SimDesktop::GameChanged()
{
    const ScreenKind kind = m_game.CurrentScene().screen.kind;
    if (m_options.faults) {
        // The games total changes once per finished game, so each new game plans its fault exactly
        // once.
        if (const int games = m_game.Totals().games; games != m_nPlannedGame) {
            m_nPlannedGame = games;
            PlanFaults(games);
        }
        // An armed odd frame begins on the move from the game-end screen to the final screen and
        // lasts 800 to 1200 ms, drawn from the game's index.
        if (m_bOddFrameArmed && m_lastKind == ScreenKind::GameEnd && kind == ScreenKind::Final) {
            m_bOddFrameArmed = false;
            m_oddFrameUntil =
                m_dwNow + 800 + Draw(m_options.rules.seed, kDuration, std::uint64_t(m_nPlannedGame), 401);
            StartFault(kOddFrame, 0, m_nPlannedGame);
        }
    }
    m_lastKind = kind;
}

// Plans the fault of the game that has just begun (counted from the game's end screens): the
// window faults at a seeded time, after the one running has ended; the mid-move ones wait for
// the next pick, the odd frame for this game's end screens.
void SimDesktop::PlanFaults(int game)
{
    // Here game is the number of games already counted, so the first game is index 0.
    const std::optional<int> kind = FaultOfGame(m_options.rules.seed, game);
    if (!kind) return;
    // Mid-move faults stay armed until ButtonDown sees a pick, and the odd frame waits for
    // GameChanged.
    if (*kind == kRaisedMidMove || *kind == kHeldMidMove) {
        m_armedMidMove = *kind;
        return;
    }
    if (*kind == kOddFrame) {
        m_bOddFrameArmed = true;
        return;
    }
    const std::uint32_t seed = m_options.rules.seed;
    // Closing and reopening lasts 2000 to 4000 ms; the other window faults last 1000 to 3000 ms.
    const std::uint32_t duration = *kind == kReopened
                                       ? 2000 + Draw(seed, kDuration, std::uint64_t(game), 2001)
                                       : 1000 + Draw(seed, kDuration, std::uint64_t(game), 2001);
    // The start is drawn 0 to 3999 ms ahead.
    std::uint32_t start = m_dwNow + Draw(seed, kDelay, std::uint64_t(game), 4000);
    // Pushed back to the end of the previous fault if that is later, so window faults never
    // overlap; the extra 1 below keeps the next start strictly after this one ends.
    if (!Due(m_dwFaultsFreeAt, start)) start = m_dwFaultsFreeAt;
    m_dwFaultsFreeAt = start + duration + 1;
    const int which = *kind;
    At(start, [which, duration, game](SimDesktop& d) { d.StartFault(which, duration, game); });
}

// A window raised over the game, or the user's own press, a few ms after a pick of a grid piece:
// the moment a player is between two presses of one move.
void SimDesktop::StartMidMoveFault()
{
    // Precondition: a mid-move fault is armed, which ButtonDown checks before calling this.
    const int kind = *m_armedMidMove;
    m_armedMidMove.reset();
    const std::uint32_t seed = m_options.rules.seed;
    // 2 to 10 ms after the pick, lasting 200 to 500 ms; both draws are keyed by the press count,
    // so each press gives other numbers.
    const std::uint32_t after = 2 + Draw(seed, kDelay, m_nPresses, 9);
    const std::uint32_t duration = 200 + Draw(seed, kDuration, m_nPresses, 301);
    // Also blocks window faults planned meanwhile until this one has ended.
    m_dwFaultsFreeAt = m_dwNow + after + duration + 1;
    const int game = m_nPlannedGame;
    At(m_dwNow + after, [kind, duration, game](SimDesktop& d) { d.StartFault(kind, duration, game); });
}

void SimDesktop::StartFault(int kind, std::uint32_t duration, int game)
{
    const std::string& name = FaultKinds()[std::size_t(kind)];
    // Counted by name; the history keeps the latest kKeptFaults entries and drops the oldest.
    ++m_faultCounts[name];
    m_faultHistory.push_back(std::to_string(m_dwNow) + " " + name);
    if (m_faultHistory.size() > kKeptFaults) m_faultHistory.pop_front();

    const std::uint32_t seed = m_options.rules.seed;
    const auto index = std::uint64_t(game);
    // Schedules EndFault duration ms from now through At. Moved, capture failed and the odd frame
    // never call it: a moved window stays where it went.
    const auto end = [this, kind, duration] {
        At(m_dwNow + duration, [kind](SimDesktop& d) { d.EndFault(kind); });
    };
    const Rect rect = GameWindowInfo().value_or(WindowInfo{}).rect;
    switch (kind) {
    case kMoved: {
        // Somewhere else on the screen, the whole window still on it.
        const int roomX = std::max(m_options.screenWidth - rect.Width(), 1),
                  roomY = std::max(m_options.screenHeight - rect.Height(), 1);
        // Any place that keeps the whole window on screen; room is at least 1, so the draws always
        // have a bound.
        Point to{int(Draw(seed, kPlaceX, index, std::uint32_t(roomX))),
                 int(Draw(seed, kPlaceY, index, std::uint32_t(roomY)))};
        // When the drawn x equals the current one, it shifts by half the room: with room 600, x
        // 100 becomes 400. With room 1 it cannot change.
        if (to.x == rect.left) to.x = (to.x + roomX / 2) % roomX;
        MoveGameWindow(to);
        break;
    }
    case kResized:
        // Smaller, the game still inside; then back.
        m_faultWindowRect = rect;
        // 760 to 1000 px wide and 600 to 820 px tall; EndFault restores the size kept in
        // m_faultWindowRect.
        ResizeGameWindow(760 + int(Draw(seed, kWidth, index, 241)),
                         600 + int(Draw(seed, kHeight, index, 221)));
        end();
        break;
    case kCovered:
    case kRaisedMidMove: {
        const Rect area = GameAreaOnScreen();
        // The cover reaches 20 px beyond the game area on every side.
        m_faultCover = RaiseCover({area.left - 20, area.top - 20, area.right + 20, area.bottom + 20});
        end();
        break;
    }
    case kMinimised:
        MinimiseGameWindow(true);
        end();
        break;
    case kReopened:
        CloseGameWindow();
        end();
        break;
    case kHeldMidMove:
        // Holds the primary button down as if by the user; EndFault releases both buttons,
        // whichever was held.
        SetUserButton(AreButtonsSwapped() ? MouseButton::Right : MouseButton::Left, true);
        end();
        break;
    case kCaptureFailed:
        // Only the next Capture fails; no end is scheduled.
        FailNextCapture();
        break;
    default: // the odd frame runs on its own clock
        break;
    }
}

void SimDesktop::EndFault(int kind)
{
    switch (kind) {
    case kResized:
        // Restores the old width and height at the window's current top-left.
        ResizeGameWindow(m_faultWindowRect.Width(), m_faultWindowRect.Height());
        break;
    case kCovered:
    case kRaisedMidMove:
        RemoveCover(m_faultCover);
        break;
    case kMinimised:
        MinimiseGameWindow(false);
        break;
    case kReopened:
        ReopenGameWindow();
        break;
    case kHeldMidMove:
        SetUserButton(MouseButton::Left, false);
        SetUserButton(MouseButton::Right, false);
        break;
    default:
        break;
    }
}

// --- input ---

void SimDesktop::ButtonDown(MouseButton button)
{
    std::lock_guard lock(Mutex());
    // Brings the clock up first, so the press acts on the game at the present moment.
    CatchUp();
    PictureDesktop::ButtonDown(button);
    const Point at = CursorPos();
    const std::optional<GamePoint> point = GamePointAt(at);
    // Presses off the page, off the game window, or on the page outside the game area are counted
    // as elsewhere.
    if (!point || !InGameArea(*point)) {
        if (m_outside.size() < kKeptPoints) m_outside.push_back(at);
        ++m_nOutside;
    }
    // Only the primary button reaches the game, and only when the press fell on the page; a page
    // point outside the game area is still passed to Click.
    if (!point || button != (AreButtonsSwapped() ? MouseButton::Right : MouseButton::Left)) return;
    // Held before Click, so the picture kept is the one from before the press.
    if (m_options.lagMs > 0) HoldPicture(m_nPresses);
    ++m_nPresses;
    const ClickResult result = m_game.Click(*point, m_dwNow);
    GameChanged();
    // A pick starts the armed mid-move fault only once the previous fault is over; otherwise the
    // fault stays armed for a later pick.
    if (result == ClickResult::Picked && m_armedMidMove && Due(m_dwFaultsFreeAt, m_dwNow))
        StartMidMoveFault();
}

bool SimDesktop::PressIf(MouseButton button, const std::function<bool()>& check)
{
    std::lock_guard lock(Mutex());
    return PictureDesktop::PressIf(button, check);
}

void SimDesktop::ReleaseAt(MouseButton button, Point at)
{
    std::lock_guard lock(Mutex());
    PictureDesktop::ReleaseAt(button, at);
}

// Keeps the picture shown before the press until its effect is due; a press while one is
// awaited puts the end further off.
void SimDesktop::HoldPicture(std::uint32_t pressIndex)
{
    const std::uint32_t lag = m_options.lagMs;
    // The press shows after lag plus 0 to lag / 2 ms of seeded jitter: with lag 100, 100 to 150 ms
    // after it.
    const std::uint32_t until = m_dwNow + lag + Draw(m_options.rules.seed, kJitter, pressIndex, lag / 2 + 1);
    // An expired hold is dropped, so this press keeps the current picture rather than an older
    // one.
    if (m_held && Due(m_dwHeldUntil, m_dwNow)) m_held.reset();
    if (!m_held) {
        m_held = ShownState{m_game.Version(), m_game.CurrentScene(), m_game.PageResult()};
        m_dwHeldUntil = until;
    } else if (Due(m_dwHeldUntil, until)) {
        m_dwHeldUntil = until;
    }
}

std::uint64_t SimDesktop::ShownVersion() const
{
    // While a hold lasts, the version shown is the held one, which Refresh compares with the drawn
    // version.
    return m_held ? m_held->version : m_game.Version();
}

// The game point under a screen point, when the game's page shows there.
std::optional<GamePoint> SimDesktop::GamePointAt(Point screen)
{
    const auto window = GameWindowInfo();
    // The game window must be shown and must be the window on top at that screen point.
    if (!window || !Shown(*window) || WindowAt(screen) != m_gameWindow) return std::nullopt;
    const int x = screen.x - window->rect.left, y = screen.y - window->rect.top - ChromeHeight();
    if (x < 0 || y < 0) return std::nullopt;
    // Integer division at device scale 1: with zoom 150, window x 150 is page x 100.
    int pageX = x * 100 / m_nZoom, pageY = y * 100 / m_nZoom;
    if (m_options.scale != 1.0) {
        // The page pixel under the device pixel's centre.
        const double factor = m_options.scale * m_nZoom / 100.0;
        // At scale 1.5 and zoom 100, device x 15 gives floor(15.5 / 1.5) = 10.
        pageX = int(std::floor((x + 0.5) / factor));
        pageY = int(std::floor((y + 0.5) / factor));
    }
    if (pageX >= m_options.page.width || pageY >= m_options.page.height) return std::nullopt;
    // Page points left of or above the game's origin give negative game points, which InGameArea
    // rejects.
    return GamePoint{pageX - m_options.page.originX, pageY - m_options.page.originY};
}

void SimDesktop::KeyDown(int virtualKey)
{
    std::lock_guard lock(Mutex());
    PictureDesktop::KeyDown(virtualKey);
    // Ctrl+0 in the browser restores 100 % zoom.
    const auto window = GameWindowInfo();
    // Acts only while the game window is shown and has the keyboard focus, and only if the zoom is
    // not already 100.
    if (virtualKey == vk::kZero && IsKeyDown(vk::kControl) && window && Shown(*window) &&
        ForegroundWindow() == m_gameWindow && m_nZoom != 100) {
        m_nZoom = 100;
        m_bGamePictureValid = false;
    }
}

// --- time ---

std::uint32_t SimDesktop::TickCount()
{
    std::lock_guard lock(Mutex());
    CatchUp();
    return m_dwNow;
}

std::uint32_t SimDesktop::WallTick() const
{
    const auto elapsed = std::chrono::steady_clock::now() - m_start;
    // Milliseconds since m_start, cut to 32 bits, the same width as the simulated clock.
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SimDesktop::CatchUp()
{
    // Only paced desktops follow the wall clock; m_bAdvancing stops an event that reads the time
    // from starting a nested advance.
    if (!m_options.paced || m_bAdvancing) return; // an event asking the time sees its own
    const std::uint32_t wall = WallTick();
    // The simulated clock never goes back: if it is already at or past the wall time, nothing
    // happens.
    if (Due(wall, m_dwNow)) return; // the clock is there already
    AdvanceTo(wall, std::nullopt);
}

bool SimDesktop::AdvanceTo(std::uint32_t until, std::optional<std::uint64_t> wakes)
{
    for (;;) {
        // The earliest event due by `until`; among equal times, the first scripted.
        auto next = m_events.end();
        for (auto it = m_events.begin(); it != m_events.end(); ++it) {
            // Waits are counted from now in unsigned arithmetic, so the comparison holds across
            // the 32-bit wrap.
            const std::uint32_t wait = it->tick - m_dwNow;
            if (wait > until - m_dwNow) continue;
            if (next == m_events.end() || wait < next->tick - m_dwNow ||
                (wait == next->tick - m_dwNow && it->order < next->order))
                next = it;
        }
        if (next == m_events.end()) break;
        Event event = std::move(*next);
        m_events.erase(next);
        // The clock jumps to the event's tick and the game advances before the event runs, so the
        // event sees the game as it is at that time.
        m_dwNow = event.tick;
        m_game.Advance(m_dwNow);
        GameChanged();
        m_bAdvancing = true;
        event.run(*this);
        m_bAdvancing = false;
        // With a wake count given, a Wake or Stop during the event ends the advance early; the
        // clock then stays at that event's tick and the call returns false.
        if (wakes && (m_nWakes != *wakes || IsStopped())) return false;
    }
    m_dwNow = until;
    m_game.Advance(m_dwNow);
    GameChanged();
    return true;
}

bool SimDesktop::Sleep(std::uint32_t ms)
{
    std::unique_lock lock(Mutex());
    if (IsStopped()) return false;
    Record("sleep " + std::to_string(ms));
    if (m_options.paced) return PacedSleep(lock, ms);
    // An unpaced sleep moves the simulated clock at once, running every event due on the way.
    return AdvanceTo(m_dwNow + ms, m_nWakes);
}

// Waits on the wall clock, running each scripted event when its time comes, until `ms` have
// passed since the call or a Wake or Stop arrives.
bool SimDesktop::PacedSleep(std::unique_lock<std::recursive_mutex>& lock, std::uint32_t ms)
{
    const std::uint64_t wakes = m_nWakes;
    // Catches up to the wall first; the sleep's end is measured from there.
    if (!AdvanceTo(std::max(WallTick(), m_dwNow), wakes)) return false;
    const std::uint32_t until = m_dwNow + ms;
    for (;;) {
        const std::uint32_t wall = WallTick();
        // Once the wall passes the end, the clock advances exactly to the end, not to the wall
        // time.
        if (Due(until, wall)) return AdvanceTo(until, wakes);
        if (!AdvanceTo(wall, wakes)) return false;
        // Up to the next scripted event or the end, whichever comes first; one scripted
        // meanwhile wakes the wait to look again.
        std::uint32_t wait = until - wall;
        for (const Event& event : m_events)
            wait = std::min(wait, Due(event.tick, wall) ? 0 : event.tick - wall);
        const std::uint64_t order = m_nEventOrder;
        // A newly scripted event only wakes the wait so it can be recomputed; only a Wake or a
        // Stop ends the sleep.
        if (m_wakeup.wait_for(lock, std::chrono::milliseconds(wait),
                              [&] { return m_nWakes != wakes || IsStopped() || m_nEventOrder != order; }) &&
            (m_nWakes != wakes || IsStopped())) {
            // Catches up to the wall time before returning early, running events due by then.
            CatchUp();
            return false;
        }
    }
}

void SimDesktop::Wake()
{
    std::lock_guard lock(Mutex());
    // Sleeps compare this counter with the value taken when they started, so any Wake made during
    // a sleep ends it.
    ++m_nWakes;
    m_wakeup.notify_all();
}

void SimDesktop::Stop()
{
    std::lock_guard lock(Mutex());
    ++m_nWakes;
    PictureDesktop::Stop();
    m_wakeup.notify_all();
}

// --- the screen ---

bool SimDesktop::Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride)
{
    // Fails before taking the lock when there is nothing to fill.
    if (rect.IsEmpty() || !dest) return false;
    std::lock_guard lock(Mutex());
    CatchUp();
    // A failure requested through FailNextCapture is one-shot: the following capture works.
    if (m_bFailNext) {
        m_bFailNext = false;
        return false;
    }
    Refresh();
    const Rect inside = Intersect(rect, {0, 0, m_options.screenWidth, m_options.screenHeight});
    for (int y = 0; y < rect.Height(); ++y) {
        // stride is in bytes and may exceed the rectangle's width times 4; rows are written top
        // first.
        std::uint8_t* row = dest + y * stride;
        const int sy = rect.top + y;
        // Rows and columns off the screen are filled with zeros.
        if (inside.IsEmpty() || sy < inside.top || sy >= inside.bottom) {
            std::memset(row, 0, std::size_t(rect.Width()) * 4);
            continue;
        }
        const int before = inside.left - rect.left, width = inside.Width();
        std::memset(row, 0, std::size_t(before) * 4);
        std::memcpy(row + std::size_t(before) * 4, RowOf(m_screen, sy) + std::size_t(inside.left) * 4,
                    std::size_t(width) * 4);
        std::memset(row + std::size_t(before + width) * 4, 0, std::size_t(rect.right - inside.right) * 4);
    }
    return true;
}

// Brings the page up to the game's picture; returns the part of the page that changed.
Rect SimDesktop::UpdatePage(bool odd)
{
    const PageLayout& layout = m_options.page;
    const Scene& scene = m_held ? m_held->scene : m_game.CurrentScene();
    const std::optional<int> result = m_held ? m_held->result : m_game.PageResult();
    // By default only the game area, in page coordinates, has changed.
    Rect changed{layout.originX + 20, layout.originY + 50, layout.originX + 20 + kAreaWidth,
                 layout.originY + 50 + kAreaHeight};
    // On the first draw, or when the result comes or goes, the whole page restarts from the cached
    // picture and the whole page counts as changed.
    if (!m_drawnVersion || result != m_drawnResult) {
        m_page = result ? m_pages->withResult : m_pages->plain;
        if (result) DrawResult(m_page, layout, *result);
        m_drawnResult = result;
        changed = {0, 0, layout.width, layout.height};
    }
    // The cache's area is valid only until its next call; the odd frame dims a copy, so the cache
    // is left unchanged.
    const CExtBitmap* area = &m_areas.Area(scene);
    if (odd) {
        m_oddArea = *area;
        Dim(m_oddArea);
        area = &m_oddArea;
    }
    CopyBlock(*area, 0, 0, m_page, layout.originX + 20, layout.originY + 50, kAreaWidth, kAreaHeight);
    m_drawnVersion = ShownVersion();
    m_bDrawnOdd = odd;
    return changed;
}

// Draws the part of the page (page coordinates, at 100 %) into the window's picture.
void SimDesktop::DrawPagePart(const Rect& pageRect)
{
    const double scale = m_options.scale;
    if (scale != 1.0) {
        const int chrome = ChromeHeight();
        if (m_nZoom == 100) {
            const Rect part = WindowRectOfPage(pageRect);
            const int width = int(std::floor(m_page.m_nWidth * scale)),
                      height = int(std::floor(m_page.m_nHeight * scale));
            // The part may start at -1; EnlargeBlock clips that, and the min keeps it inside the
            // enlarged page.
            EnlargeBlock(m_page, scale, m_options.sharpPage, part.left, part.top - chrome,
                         std::min(part.right, width), std::min(part.bottom - chrome, height), m_gamePicture, 0,
                         chrome);
        } else {
            // Zoomed on top of the scale: the whole page, each device pixel the page pixel it falls on.
            const double factor = scale * m_nZoom / 100.0;
            // Zoom on top of the scale redraws the whole page sharp, whatever part changed.
            EnlargeBlock(m_page, factor, true, 0, 0, int(std::floor(m_page.m_nWidth * factor)),
                         int(std::floor(m_page.m_nHeight * factor)), m_gamePicture, 0, chrome);
        }
        return;
    }
    if (m_nZoom == 100) {
        // Scale 1 and zoom 100: the page maps 1 to 1 below the 60 px chrome.
        CopyBlock(m_page, pageRect.left, pageRect.top, m_gamePicture, pageRect.left,
                  pageRect.top + kBrowserChromeHeight, pageRect.Width(), pageRect.Height());
        return;
    }
    // Scaled: each window pixel shows the page pixel it falls on.
    const int width = std::min(m_gamePicture.m_nWidth, m_page.m_nWidth * m_nZoom / 100);
    const int height =
        std::min(m_gamePicture.m_nHeight - kBrowserChromeHeight, m_page.m_nHeight * m_nZoom / 100);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* from = reinterpret_cast<const std::uint32_t*>(RowOf(m_page, y * 100 / m_nZoom));
        auto* to = reinterpret_cast<std::uint32_t*>(RowOf(m_gamePicture, y + kBrowserChromeHeight));
        for (int x = 0; x < width; ++x)
            to[x] = from[x * 100 / m_nZoom];
    }
}

void SimDesktop::BuildGamePicture(const WindowInfo& window)
{
    const int width = std::max(window.rect.Width(), 1), height = std::max(window.rect.Height(), 1);
    // A fresh white picture, so nothing of the old size or zoom is left behind.
    m_gamePicture.Create(width, height, kBeyondPage);
    const int chrome = ChromeHeight();
    // The chrome is redrawn only when the width changes.
    if (m_chrome.m_nWidth != width) {
        m_chrome = DrawBrowserChrome(width, window.title);
        if (m_options.scale != 1.0) {
            // The chrome drawn at its own size and enlarged with the page.
            const double scale = m_options.scale;
            // At scale, the chrome is drawn at the page's own width, ceil(width / scale), then
            // enlarged sharp: a width of 1200 at scale 1.5 draws 800 px.
            const CExtBitmap small = DrawBrowserChrome(int(std::ceil(width / scale)), window.title);
            m_chrome.Create(width, chrome, 0);
            EnlargeBlock(small, scale, true, 0, 0, width, chrome, m_chrome, 0, 0);
        }
    }
    CopyBlock(m_chrome, 0, 0, m_gamePicture, 0, 0, width, chrome);
    DrawPagePart({0, 0, m_page.m_nWidth, m_page.m_nHeight});
    m_bGamePictureValid = true;
}

const CExtBitmap& SimDesktop::PictureOf(const WindowInfo& window)
{
    if (window.id == m_gameWindow) return m_gamePicture;
    CExtBitmap& picture = m_pictures[window.id];
    // Other windows' pictures are cached by id and drawn again only when the window's size
    // changes.
    if (picture.m_nWidth != window.rect.Width() || picture.m_nHeight != window.rect.Height()) {
        const int width = std::max(window.rect.Width(), 1), height = std::max(window.rect.Height(), 1);
        // The dock and the terminal are picked by their fixed ids; every other window, covers
        // included, is a plain window.
        if (window.id == kDockId)
            picture = DrawDock(width, height);
        else if (window.id == kTerminalId)
            picture = DrawTerminal(width, height, window.title);
        else
            picture = DrawPlainWindow(width, height, window.title);
    }
    return picture;
}

// Paints the screen rectangle from the wallpaper up through every shown window.
void SimDesktop::Compose(const Rect& screenRect, const std::vector<WindowInfo>& windows)
{
    const Rect area = Intersect(screenRect, {0, 0, m_options.screenWidth, m_options.screenHeight});
    if (area.IsEmpty()) return;
    // Wallpaper first, then the windows from the back of the list to the front, so earlier entries
    // end up on top.
    CopyBlock(*m_wallpaper, area.left, area.top, m_screen, area.left, area.top, area.Width(), area.Height());
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!Shown(*it)) continue;
        const Rect part = Intersect(area, it->rect);
        if (part.IsEmpty()) continue;
        // Only the part of each window inside the rectangle is copied, offset into that window's
        // own picture.
        CopyBlock(PictureOf(*it), part.left - it->rect.left, part.top - it->rect.top, m_screen, part.left,
                  part.top, part.Width(), part.Height());
    }
}

void SimDesktop::Refresh()
{
    const std::vector<WindowInfo> windows = ListWindows();
    const auto game = std::find_if(windows.begin(), windows.end(),
                                   [this](const WindowInfo& w) { return w.id == m_gameWindow; });
    // Expired holds and odd frames are dropped before the page is checked.
    if (m_held && Due(m_dwHeldUntil, m_dwNow)) m_held.reset();
    if (m_oddFrameUntil && Due(*m_oddFrameUntil, m_dwNow)) m_oddFrameUntil.reset();
    const bool odd = m_oddFrameUntil.has_value();
    std::optional<Rect> changed; // page coordinates
    // The page is updated when the shown version, or whether the odd frame shows, differs from
    // what was drawn.
    if (!m_drawnVersion || ShownVersion() != *m_drawnVersion || odd != m_bDrawnOdd) changed = UpdatePage(odd);

    // The whole screen is composed when it never was or the window list changed in any compared
    // field or in order.
    bool whole = !m_bScreenValid || !SameWindows(windows, m_composedWindows);
    // A closed game window skips both branches; the page still updates, for when the window
    // reopens.
    if (game != windows.end() && (!m_bGamePictureValid || m_gamePicture.m_nWidth != game->rect.Width() ||
                                  m_gamePicture.m_nHeight != game->rect.Height())) {
        BuildGamePicture(*game);
        whole = true;
    } else if (changed && game != windows.end()) {
        DrawPagePart(*changed);
    }

    if (whole) {
        Compose({0, 0, m_options.screenWidth, m_options.screenHeight}, windows);
        m_composedWindows = windows;
        m_bScreenValid = true;
    } else if (changed && game != windows.end()) {
        const Rect& r = game->rect;
        // Maps the changed page part to the screen: directly at scale 1, through WindowRectOfPage
        // at 100 % zoom, and otherwise as the whole game window, because zoomed drawing redraws
        // the whole page.
        if (m_nZoom == 100 && m_options.scale == 1.0) {
            Compose({r.left + changed->left, r.top + kBrowserChromeHeight + changed->top,
                     r.left + changed->right, r.top + kBrowserChromeHeight + changed->bottom},
                    windows);
        } else if (m_nZoom == 100) {
            const Rect part = WindowRectOfPage(*changed);
            Compose({r.left + part.left, r.top + part.top, r.left + part.right, r.top + part.bottom}, windows);
        } else {
            Compose(r, windows);
        }
    }
}

} // namespace sim
