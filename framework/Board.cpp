#include "framework/Board.h"

#include "framework/MouseInput.h"
#include "resources/ResourceIds.h"
#include "resources/Resources.h"

#include <algorithm>
#include <cctype>

Board::Board(Desktop& desktop) : m_desktop(desktop), m_screen(desktop), m_worker(*this, desktop)
{
    // The locator's button presses get the same checks as every other press.
    m_screen.SetPressButton([this](WindowId window, int left, int top, int right, int bottom) {
        if (!m_bReadClicks) return;
        const bool pressed =
            ClickInWindowRect(m_desktop, window, left, top, right + 1, bottom + 1, 0, true, false, 0, 0,
                              [this](Point screen) { return PressIsSafe(screen); });
        if (pressed)
            OnPressed();
        else
            ReportRefusedPress();
    });
    for (int d = 0; d < 10; ++d)
        m_bmpDigits[std::size_t(d)].LoadFromResource(res::IDB_DIGIT_0 + d);
    m_bmpHintArrow.LoadFromResource(res::IDB_HINT_ARROW);
    res::LoadString(res::IDS_GAME_NOT_FOUND, m_strStatus);
    res::LoadString(res::IDS_GAMES_FMT, m_strGamesFmt);
    res::LoadString(res::IDS_TOKENS_FMT, m_strTokensFmt);
    res::LoadString(res::IDS_BEST_FMT, m_strBestFmt);
    Board::ResetBoard();
}

Board::~Board()
{
    StopPlay(false);
}

void Board::ResetBoard()
{
    m_dwLastMoveTick = m_desktop.TickCount();
    m_bShowPieces = false;
    m_nPauseAfterCycle = 0;
    m_lCycleCount = 0;
}

bool Board::ReadBoard(const Rect*, const char*)
{
    return true;
}

bool Board::CheckScreen(const CExtBitmap&)
{
    return false;
}

bool Board::FindMove(bool, bool)
{
    return true;
}

std::string Board::PlayEndReason()
{
    if (m_bGameOver && !m_bAlwaysPlayAgain) return "Game over";
    const WindowId last = LastGameWindow();
    if (last == 0 || !m_desktop.IsWindow(last)) {
        // The window may have closed after this cycle's read: say so, whatever the read said.
        SetStatus(res::IDS_GAME_NOT_FOUND, kWaitNotFound);
        return GetStatusText();
    }
    return {};
}

// --- status and window handles ---

std::string Board::GetStatusText() const
{
    std::lock_guard lock(m_csStatus);
    return m_strStatus;
}

std::string Board::GetWaitReason() const
{
    std::lock_guard lock(m_csStatus);
    return m_strWaitReason;
}

void Board::SetStatus(int stringId)
{
    SetStatus(stringId, "");
}

void Board::SetStatus(int stringId, const char* reason)
{
    std::string text;
    if (!res::LoadString(stringId, text)) return; // a text is replaced only by one that exists
    std::lock_guard lock(m_csStatus);
    m_strStatus = std::move(text);
    m_strWaitReason = reason;
}

void Board::SetWaitingStatus(const char* reason)
{
    std::string text;
    res::LoadString(res::IDS_WAITING, text);
    if (m_screen.IsZoomResetPending())
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
    std::lock_guard lock(m_csStatus);
    m_strStatus = std::move(text);
    m_strWaitReason = reason;
}

const char* Board::WindowWaitReason(WindowId window)
{
    WindowInfo info;
    if (window == 0 || !m_desktop.GetWindowInfo(window, info)) return kWaitNotFound;
    if (info.minimised || !info.visible) return kWaitMinimised;
    return kWaitCovered;
}

void Board::ReportRefusedPress()
{
    // Play that is stopping waits for nothing: the status stays as the last read left it.
    if (m_worker.IsRunning() && m_worker.IsStopRequested()) return;
    SetWaitingStatus(IsMouseFree() ? WindowWaitReason(GameWindow()) : kWaitButtonHeld);
}

WindowId Board::GameWindow() const
{
    std::lock_guard lock(m_csStatus);
    return m_hGameWnd;
}

WindowId Board::LastGameWindow() const
{
    std::lock_guard lock(m_csStatus);
    return m_hLastGameWnd;
}

void Board::SetGameWindow(WindowId window)
{
    std::lock_guard lock(m_csStatus);
    m_hGameWnd = window;
}

// --- finding and reading the game ---

bool Board::EnsureGameWindow()
{
    std::lock_guard read(m_csRead);
    const WindowId current = GameWindow();
    if (current != 0 && m_desktop.IsWindow(current)) return true;
    SetGameWindow(0);
    if (m_screen.FindGameWindow()) {
        std::lock_guard lock(m_csStatus);
        m_hGameWnd = m_hLastGameWnd = m_screen.GetWindow();
    }
    if (GameWindow() == 0) {
        const WindowId last = LastGameWindow();
        if (last != 0 && m_desktop.IsWindow(last))
            SetStatus(res::IDS_WAITING, WindowWaitReason(last));
        else
            SetStatus(res::IDS_GAME_NOT_FOUND, kWaitNotFound);
        ForgetBoard();
        return false;
    }
    if (m_screen.GetAnchor() == Point{0, 0}) SetWaitingStatus(kWaitUnrecognised);
    return true;
}

bool Board::ReadScreen(bool allowClicks)
{
    std::lock_guard read(m_csRead);
    if (!m_screen.LocateGameArea()) {
        SetWaitingStatus(LocateWaitReason());
        // The last board is no longer on the screen: the panel and the hint follow-up must not
        // go on as if it were.
        ForgetBoard();
        return false;
    }
    const WindowId window = GameWindow();
    if (window == 0) return false;
    std::lock_guard lock(m_csBoard);
    // The anchor only means something in the window it was found in: with another window in
    // use, its geometry would place the read and the clicks on the wrong window.
    if (window != m_screen.LocatedWindow()) {
        SetGameWindow(0);
        SetWaitingStatus(kWaitNotFound);
        ForgetBoard();
        return false;
    }
    Rect game;
    GetGameRect(game);
    const Point screen = m_desktop.ScreenSize();
    if (game.left < 0 || game.top < 0 || game.right > screen.x || game.bottom > screen.y) {
        // Part of the game lies off screen: a read would see black there and misread it.
        SetWaitingStatus(kWaitOffScreen);
        ForgetBoard();
        return false;
    }
    m_bReadClicks = allowClicks;
    const bool result = ReadBoard(&game, nullptr);
    m_bReadClicks = false;
    return m_bBoardFound && result;
}

const char* Board::LocateWaitReason()
{
    switch (m_screen.LastFailure()) {
    case GameScreen::Failure::ButtonHeld:
        return kWaitButtonHeld;
    case GameScreen::Failure::CaptureFailed:
        return kWaitCaptureFailed;
    case GameScreen::Failure::Covered:
        return kWaitCovered;
    case GameScreen::Failure::NoWindow:
        return WindowWaitReason(LastGameWindow());
    case GameScreen::Failure::UnreadableScale:
        return m_screen.UnreadableScaleText().c_str();
    case GameScreen::Failure::NoAnchor:
    case GameScreen::Failure::None:
        break;
    }
    // A browser window that was just found is set to 100 % shortly; until then a zoomed page
    // is the likely reason.
    return m_screen.IsZoomResetPending() ? kWaitZoomed : kWaitUnrecognised;
}

void Board::ForgetBoard()
{
    const bool shown = m_bShowPieces.exchange(false);
    m_bBoardFound = false;
    if (shown) RequestRepaint();
}

bool Board::IsMouseFree()
{
    return !IsPrimaryButtonDown(m_desktop);
}

// --- automatic play ---

void Board::StartPlay()
{
    const WindowId last = LastGameWindow();
    if (last != 0 && m_desktop.IsWindow(last)) m_desktop.BringToForeground(last);
    if (m_worker.IsRunning()) return;
    m_bGameOver = false;
    m_worker.Start();
}

void Board::StopPlay(bool resetCounters)
{
    m_worker.Stop();
    if (resetCounters) ResetPlayCounters();
}

// --- coordinates and clicks ---

bool Board::GameToScreen(Point& point)
{
    WindowInfo info;
    if (!m_desktop.GetWindowInfo(GameWindow(), info)) return false;
    const Point inWindow = m_screen.GameToWindow(point);
    point = {info.rect.left + inWindow.x, info.rect.top + inWindow.y};
    return true;
}

void Board::MoveCursorTo(int x, int y)
{
    MoveCursorAbsolute(m_desktop, x, y);
}

bool Board::PointerTo(PointerLoan& pointer, Point screen)
{
    if (pointer.MoveTo(screen)) return true;
    ReportRefusedPress();
    return false;
}

void Board::ClickAt(Point& point)
{
    if (!m_bReadClicks) return;
    PointerLoan pointer(m_desktop);
    if (!GameToScreen(point) || !PointerTo(pointer, point)) return;
    m_desktop.Sleep(4);
    const bool pressed = SafePress(point);
    m_desktop.Sleep(4);
    pointer.GiveBack();
    if (!pressed) return;
    m_bShowScreenPicture = false;
    RequestRepaint();
}

bool Board::SafePress(Point screen)
{
    const MouseButton primary = m_desktop.AreButtonsSwapped() ? MouseButton::Right : MouseButton::Left;
    if (!m_desktop.PressIf(primary, [&] { return PressIsSafe(screen); })) {
        ReportRefusedPress();
        return false;
    }
    m_desktop.ReleaseAt(primary, screen);
    OnPressed();
    return true;
}

bool Board::PressIsSafe(Point screen)
{
    if (m_worker.IsRunning() && m_worker.IsStopRequested()) return false;
    if (!IsMouseFree()) return false;
    // The user moved the pointer since it was put there: the press would land where the user is.
    if (!(m_desktop.CursorPos() == screen)) return false;
    const WindowId window = GameWindow();
    if (window == 0 || window != m_screen.LocatedWindow()) return false;
    if (m_screen.GetAnchor() == Point{0, 0}) return false;
    WindowInfo info;
    if (!m_desktop.GetWindowInfo(window, info) || !info.visible || info.minimised) return false;
    // Where it was, too: the point was worked out from the window's place, and a window moved
    // since (even by a few pixels) would take the press off the place it was meant for.
    if (!(info.rect == m_screen.LocatedWindowRect())) return false;
    Rect game;
    GetGameRect(game);
    if (!game.Contains(screen)) return false;
    const Point size = m_desktop.ScreenSize();
    if (!Rect{0, 0, size.x, size.y}.Contains(screen)) return false;
    return m_desktop.WindowAt(screen) == window;
}
