#pragma once
// The play framework's heart: everything one play cycle needs (the game locator, the board
// lock, the status text, the play flags and counters, the game window handles) and the play
// interface the game-specific board implements. The window that shows the board lives in the
// application; it reads the fields below and asks for repaints through `SetRepaintRequest`.
#include "engine/CExtBitmap.h"
#include "engine/Canvas.h"
#include "framework/MouseInput.h"
#include "framework/PlayWorker.h"
#include "platform/Desktop.h"
#include "screen/GameScreen.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class Board
{
  public:
    explicit Board(Desktop& desktop);
    virtual ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // --- the play interface ---
    // Forgets the recognised state.
    virtual void ResetBoard();
    // Captures `gameRect` (or loads `imageFile` when given), checks the screen and reads the
    // pieces; called with the board lock held.
    virtual bool ReadBoard(const Rect* gameRect, const char* imageFile);
    // Handles a non-playing screen; true when one was handled.
    virtual bool CheckScreen(const CExtBitmap& image);
    // One play step: find the game, read it, plan and, when `allowClicks`, play. Whether a
    // step may click travels with the step, so a hint asked for by the window never clicks
    // because the worker allowed clicks a moment before.
    virtual bool FindMove(bool readFirst, bool allowClicks);
    virtual void ClearMoves() {}
    // Draws the recognised pieces and their hint markers on the board panel; called by the
    // panel's painting with the board lock held, while m_bShowPieces is set.
    virtual void DrawPieces(Canvas& dc) { (void)dc; }
    virtual void ResetPlayCounters() = 0;
    virtual void SaveMoves() = 0;
    virtual bool SameMovesAsBefore() = 0;
    // The screen rectangle of the game area.
    virtual void GetGameRect(Rect& rect) = 0;

    // --- finding and reading the game ---
    bool EnsureGameWindow();
    // Locates the game area and reads it under the board lock; the read may click (an end
    // screen's button, a message's OK) only when `allowClicks`.
    bool ReadScreen(bool allowClicks);
    // False while the user holds the primary mouse button.
    bool IsMouseFree();

    // --- automatic play ---
    void StartPlay();
    void StopPlay(bool resetCounters);
    bool IsPlaying() const { return m_worker.IsRunning(); }
    // Why the worker ended by itself ("" while it runs or after a Stop).
    std::string WorkerEndReason() const { return m_worker.EndReason(); }
    // Checked after every worker cycle; a non-empty answer ends automatic play with that reason.
    void SetEndCheck(PlayWorker::EndCheck check) { m_worker.SetEndCheck(std::move(check)); }
    // Why automatic play should end after this cycle ("" to go on): a game ended and the next
    // one is not to be started, or the game window is gone.
    virtual std::string PlayEndReason();
    // The worker stopping, as the clicks see it: no input starts once this is set.
    bool IsStopRequested() const { return m_worker.IsStopRequested(); }

    // --- status, shared with the window's thread ---
    std::string GetStatusText() const;
    // Why play waits, in a few words beside the status text, "" while the game is read: one of
    // the kWait* texts below. Set with the status by every read.
    std::string GetWaitReason() const;
    static constexpr const char* kWaitNotFound = "game not found";
    static constexpr const char* kWaitCovered = "covered";
    static constexpr const char* kWaitMinimised = "minimised";
    static constexpr const char* kWaitButtonHeld = "button held";
    static constexpr const char* kWaitZoomed = "page zoomed";
    static constexpr const char* kWaitCaptureFailed = "capture failed";
    static constexpr const char* kWait8Bit = "8-bit display";
    static constexpr const char* kWaitOffScreen = "game off screen";
    static constexpr const char* kWaitUnrecognised = "screen not recognised";
    void SetStatus(int stringId);
    WindowId GameWindow() const;
    WindowId LastGameWindow() const;
    void SetGameWindow(WindowId window);
    // Asked (never awaited) whenever the panel should be drawn again.
    void SetRepaintRequest(std::function<void()> request) { m_repaint = std::move(request); }
    void RequestRepaint()
    {
        if (m_repaint) m_repaint();
    }

    // --- coordinates and clicks ---
    // Game coordinates to screen coordinates, in place; false when the window is gone.
    bool GameToScreen(Point& point);
    void MoveCursorTo(int x, int y);
    // Puts the pointer at `screen` for a press; false, with nothing moved and the refusal
    // reported, while the user holds the button.
    bool PointerTo(PointerLoan& pointer, Point screen);
    // Clicks a game point with the primary button and gives the cursor back; the point becomes
    // the screen point. Does nothing unless play clicks are allowed.
    void ClickAt(Point& point);
    // Clicks the primary button at `screen` (the cursor is there already) when the press can
    // only land on the located game: see PressIsSafe. The checks and the press are one step.
    // False, with nothing pressed, otherwise.
    bool SafePress(Point screen);
    // The checks made before every press: the user holds no button, the worker is not stopping,
    // the game window is still the one located, where and as large as it was at capture, the point lies
    // inside the game area and on screen, the cursor is there, and the window at the point is
    // the game window.
    bool PressIsSafe(Point screen);

    Desktop& m_desktop;
    GameScreen m_screen;
    std::atomic<std::uint32_t> m_dwLastMoveTick{0};
    CExtBitmap m_bmpScreenPicture;
    std::atomic<bool> m_bShowScreenPicture{false};
    std::atomic<long> m_lCycleCount{0};
    std::atomic<int> m_nPauseAfterCycle{0};
    std::atomic<bool> m_bShowPieces{false};
    std::atomic<int> m_nHalfPeriod{500};
    std::atomic<bool> m_bHintVisible{false};
    std::atomic<bool> m_bPlayClicks{false};
    std::atomic<bool> m_bAutoPlay{false};
    CExtBitmap m_bmpHintArrow;
    std::atomic<bool> m_bAlwaysPlayAgain{true};
    std::atomic<bool> m_bGameOver{false};
    std::recursive_mutex m_csBoard;
    std::atomic<bool> m_bBoardFound{false};
    double m_dSpeedFactor = 1.0;
    int m_nBitsPerPixel = 0;
    int m_nUnrecognisedReads = 0;
    std::string m_strGamesFmt, m_strTokensFmt, m_strBestFmt;
    std::atomic<int> m_nGames{0}, m_nTokens{0}, m_nBest{0};
    bool m_bScoreCounted = false;
    std::array<CExtBitmap, 10> m_bmpDigits;

  protected:
    // " Waiting", in lower case while the zoom reset of a new browser window is pending, with
    // the reason why.
    void SetWaitingStatus(const char* reason);
    // The status text with the reason the read waits ("" when it does not).
    void SetStatus(int stringId, const char* reason);
    // Called after every press that was sent, on the thread that sent it.
    virtual void OnPressed() {}
    // The board is not on the screen any more: nothing recognised to show or to play.
    void ForgetBoard();
    // Whether the read in progress may click; set by ReadScreen for the length of the read.
    bool ReadMayClick() const { return m_bReadClicks; }
    // Serialises whole locate-and-read-and-play steps, whichever thread asks: the locator and
    // its capture are never shared between two steps.
    std::recursive_mutex m_csRead;

  private:
    // The reason beside " Waiting" for a window that is there but not usable, and for a failed
    // locate.
    const char* WindowWaitReason(WindowId window);
    const char* LocateWaitReason();
    // Says why a press was refused, beside " Waiting"; nothing when play is stopping.
    void ReportRefusedPress();

    bool m_bReadClicks = false;    // guarded by m_csRead
    mutable std::mutex m_csStatus; // the status text and the window handles
    std::string m_strStatus;
    std::string m_strWaitReason;
    WindowId m_hGameWnd = 0;
    WindowId m_hLastGameWnd = 0;
    std::function<void()> m_repaint;
    PlayWorker m_worker;
};
