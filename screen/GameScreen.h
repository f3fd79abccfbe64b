#pragma once
// Finding the game: which top-level window shows it, where the game area lies in that window
// (the anchor picture), and the probes near the anchor that tell the game's screens apart.
// All locating state lives here, so two GameScreens never disturb each other. One thread at a
// time calls in; the probes read the capture the last LocateGameArea took.
#include "platform/Desktop.h"
#include "textrecog/PixelImage.h"
#include "textrecog/TextRecog.h"
#include "textrecog/WindowCapture.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class GameScreen
{
  public:
    // How a probe presses a button: the owner checks where the press lands and presses the
    // primary button at a random point of the inclusive window-coordinate rectangle. Without
    // one, a probe asked to click presses nothing.
    using PressButton = std::function<void(WindowId window, int left, int top, int right, int bottom)>;

    // The zoom reset waits until the window has been the game window this long.
    static constexpr std::uint32_t kZoomResetDelay = 3000;
    // Where the anchor picture's centre lies in game coordinates.
    static constexpr int kAnchorGameX = 117;
    static constexpr int kAnchorGameY = 429;

    explicit GameScreen(Desktop& desktop);
    virtual ~GameScreen();
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    void SetPressButton(PressButton press);
    // The program's own main window, never chosen as the game window.
    void SetOwnWindow(WindowId window);

    // Chooses the game window: the locked one while it is usable, else the topmost candidate
    // (accepted, once the anchor is known, only when the anchor point lies in it).
    bool FindGameWindow();
    // Captures the game window and searches one region of it for the anchor. True when found.
    bool LocateGameArea();
    // Why the last LocateGameArea found nothing.
    enum class Failure { None, NoWindow, ButtonHeld, CaptureFailed, Covered, NoAnchor };
    Failure LastFailure() const { return m_eFailure; }

    Point GetAnchor() const { return m_ptAnchor; } // window coordinates; (0, 0) not located
    WindowId GetWindow() const { return m_hWindow; }
    WindowId LockedWindow() const { return m_hLockedWindow; }
    // The window the current anchor was found in and its outer rectangle at that capture; the
    // anchor and the probes mean nothing for any other window or size. 0 when not located.
    WindowId LocatedWindow() const { return m_hLocatedWindow; }
    Rect LocatedWindowRect() const { return m_rcLocatedWindow; }
    bool IsZoomResetPending() const { return m_bZoomResetPending; }

    // 'X' when the game-end Play Again button lies near the anchor in the capture, else '.';
    // with `click` it is pressed in the located window.
    char FindPlayAgainButton(bool click);
    // 'X' when the message box's OK button shows, else '.'; with `click` it is pressed.
    char FindOkButton(bool click);
    // The final result written left of the game; 0 when not located.
    std::int32_t ReadResultNumber();

    // The top-level windows that may show the game, topmost first.
    std::vector<WindowInfo> CollectCandidateWindows();
    // The first child of `parent` whose title holds every `include` text and no `exclude` text.
    // X11 has no child windows with titles: always 0.
    WindowId FindChildByTitle(WindowId parent, const std::vector<std::string>& include,
                              const std::vector<std::string>& exclude, bool caseSensitive);

    const WindowCapture& Capture() const { return m_capture; }
    // The phase (1 to 7) of the last LocateGameArea and the pixels it searched (right and
    // bottom exclusive, window coordinates).
    // Once the game was located, a search after losing it goes through every phase in one
    // call, so play resumes with the first read of the game shown again.
    int SearchPhase() const { return m_nSearchPhase; }
    Rect SearchRegion() const { return m_rcSearchRegion; }

  private:
    // The anchor picture, else a confirmed Play Again strip, in the inclusive region.
    bool SearchAnchor(int left, int top, int right, int bottom, Point& found) const;
    // Strip 154 or 155 in the inclusive region, confirmed by the button's dark and orange parts.
    bool FindConfirmedStrip(int left, int top, int right, int bottom, Point& found) const;
    bool ConfirmStrip(Point p) const;
    void ResetZoomIfDue(const WindowInfo& window);
    bool LocateFailed(Failure why);
    void Press(int left, int top, int right, int bottom);

    Desktop& m_desktop;
    WindowId m_hWindow = 0;
    TextRecog m_textRecog;
    Point m_ptAnchor;

    // Locating state.
    WindowId m_hLockedWindow = 0;
    std::atomic<WindowId> m_hOwnWindow{0}; // set by the window's thread
    WindowCapture m_capture;
    int m_nSearchPhase = 0;
    Rect m_rcSearchRegion;
    bool m_bAnchorFound = false;
    Point m_ptLastMatch;
    WindowId m_hPrevWindow = 0;
    Rect m_rcPrevWindow;
    bool m_bLocatedBefore = false;
    bool m_bGameSeen = false; // the anchor was found once since this locator began
    Failure m_eFailure = Failure::None;
    std::uint32_t m_dwWindowChangeTime = 0;
    bool m_bZoomResetPending = false;
    WindowId m_hLocatedWindow = 0;
    Rect m_rcLocatedWindow;

    PressButton m_pressButton;

    // The pictures, decoded once.
    PixelImage m_bmpAnchor;
    PixelImage m_bmpStrip;
    PixelImage m_bmpStripHover;
    PixelImage m_bmpOkLettering;
};
