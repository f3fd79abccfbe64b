#pragma once
// Finding the game: which top-level window shows it, where the game area lies in that window
// (the anchor picture), and the probes near the anchor that tell the game's screens apart.
// All locating state lives here, so two GameScreens never disturb each other. One thread at a
// time calls in; the probes read the capture the last LocateGameArea took.
#include "platform/Desktop.h"
#include "screen/DisplayScale.h"
#include "textrecog/PixelImage.h"
#include "textrecog/TextRecog.h"
#include "textrecog/WindowCapture.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CExtBitmap;

class GameScreen
{
  public:
    // How a probe presses a button: the owner checks where the press lands and presses the
    // primary button at a random point of the inclusive window-coordinate rectangle. Without
    // one, a probe asked to click presses nothing.
    using PressButton = std::function<void(WindowId window, int left, int top, int right, int bottom)>;

    // The zoom reset waits until the window has been the game window this long.
    static constexpr std::uint32_t kZoomResetDelay = 3000;
    // A game drawn larger is taken only this long after the zoom reset was sent: until the
    // browser has drawn the page at 100 %, a page zoom looks like a desktop scale.
    static constexpr std::uint32_t kZoomSettleTime = 2000;
    // Where the anchor picture's centre lies in game coordinates.
    static constexpr int kAnchorGameX = 117;
    static constexpr int kAnchorGameY = 429;
    // The game area (the engine's image) in game coordinates.
    static constexpr Rect kGameArea{20, 50, 534, 470};
    // The display scales searched for, besides 100 % and the one the desktop suggests.
    static constexpr double kScales[] = {1.25, 1.5, 1.75, 2.0};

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
    enum class Failure { None, NoWindow, ButtonHeld, CaptureFailed, Covered, NoAnchor, UnreadableScale };
    Failure LastFailure() const { return m_eFailure; }
    // With UnreadableScale: what the user is told, naming the scale the game seems drawn at.
    const std::string& UnreadableScaleText() const { return m_strUnreadableScale; }

    // How the located game is drawn: factor 1 at 100 %. Kept while the game stays found, and
    // searched first when it is lost.
    const DisplayScale& Scale() const { return m_scale; }
    // The window pixel (window coordinates) that shows the centre of the game pixel `game`.
    Point GameToWindow(Point game) const;
    // The window pixels (right and bottom exclusive) that show the game area.
    Rect GameAreaInWindow() const;
    // Captures the screen rectangle that shows the game area (GameAreaInWindow moved to the
    // window's place) as the engine's 514 x 420 image, brought back to the game's own pixels
    // when it is drawn larger. As CaptureScreenRect otherwise.
    bool CaptureGameArea(const Rect& screenRect, CExtBitmap& image, int& bitsPerPixel);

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

    // The last window capture; its (0, 0) lies at CaptureOrigin() in window coordinates, not
    // the window's corner only while a game drawn larger is tracked (then only the part around
    // the game is copied).
    const WindowCapture& Capture() const { return m_capture; }
    Point CaptureOrigin() const { return m_ptCaptureOrigin; }
    // The phase (1 to 7) of the last LocateGameArea and the pixels it searched (right and
    // bottom exclusive, window coordinates).
    // Once the game was located, a search after losing it goes through every phase in one
    // call, so play resumes with the first read of the game shown again.
    int SearchPhase() const { return m_nSearchPhase; }
    Rect SearchRegion() const { return m_rcSearchRegion; }

  private:
    // The anchor picture, else a confirmed Play Again strip, in the inclusive region of `image`.
    bool SearchAnchor(const WindowCapture& image, int left, int top, int right, int bottom, Point& found) const;
    // Strip 154 or 155 in the inclusive region, confirmed by the button's dark and orange parts.
    bool FindConfirmedStrip(const WindowCapture& image, int left, int top, int right, int bottom,
                            Point& found) const;
    bool ConfirmStrip(const WindowCapture& image, Point p) const;
    // The game in the inclusive region of the capture, at 100 % or a scale searched for; with
    // `kept`, at that scale only, near where it was; else at `factors` (filled when first
    // needed). How it is drawn goes to `found`.
    bool SearchRegion(int left, int top, int right, int bottom, const DisplayScale* kept,
                      std::vector<double>& factors, DisplayScale& found);
    // The anchor drawn larger by one of `factors` in the inclusive region: the scale found.
    bool SearchScaled(const std::vector<double>& factors, int left, int top, int right, int bottom,
                      DisplayScale& found);
    // The placement and filter at `factor` that puts the anchor's flat middle first at the
    // device pixel (cornerX, cornerY).
    bool FitBlock(double factor, int cornerX, int cornerY, DisplayScale& found) const;
    // `placed`, smooth or sharp, if the anchor shows there.
    bool FitScale(const DisplayScale& placed, DisplayScale& found) const;
    // The trial that brings the anchor back nearest its picture, if near enough.
    bool FitAnchor(const std::vector<DisplayScale>& trials, DisplayScale& found) const;
    // The game drawn at a scale none of the searches read: the text for the user, else "".
    std::string GuessUnreadableScale() const;
    // The factors to search: the desktop's hint first, then the one last found, then the rest.
    std::vector<double> ScalesToSearch() const;
    // The window pixels a tracked game drawn larger is read from (right and bottom exclusive).
    Rect TrackedPart() const;
    // The probes' picture: the capture itself at 100 %, else the part around the game brought
    // back to the game's pixels, its `needed` part (game coordinates) made when first asked
    // after each capture. `anchor` is where the anchor's centre lies in it.
    const WindowCapture& ProbeView(Point& anchor, const Rect& needed);
    // A probe's inclusive rectangle in ProbeView coordinates, as window coordinates.
    void ViewToWindow(int& left, int& top, int& right, int& bottom) const;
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
    Point m_ptCaptureOrigin; // of m_capture, in window coordinates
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
    std::uint32_t m_dwZoomResetTime = 0; // when Ctrl+0 was sent (or skipped)
    WindowId m_hLocatedWindow = 0;
    Rect m_rcLocatedWindow;

    PressButton m_pressButton;

    // The pictures, decoded once.
    PixelImage m_bmpAnchor;
    PixelImage m_bmpStrip;
    PixelImage m_bmpStripHover;
    PixelImage m_bmpOkLettering;

    // Display scale.
    PixelImage m_bmpBodyBlock; // the anchor's body colour, as an enlarged ball always shows it
    DisplayScale m_scale;          // of the located game (factor 1 and the anchor's place at 100 %)
    double m_dLastFactor = 1.0;    // the factor last found, searched first after a loss
    std::string m_strUnreadableScale;
    bool m_bBodySeen = false;          // the last whole round of the search saw the anchor's body colour
    bool m_bBodySeenThisRound = false; // and this one, so far
    WindowCapture m_view;          // ProbeView at a scale other than 1
    std::vector<Rect> m_viewFilled; // the parts of m_view made from the current capture
    std::vector<std::uint8_t> m_deviceBuffer; // CaptureGameArea's device pixels
};
