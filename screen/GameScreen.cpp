#include "screen/GameScreen.h"

#include "platform/WindowClasses.h"
#include "resources/ResourceIds.h"
#include "screen/ScreenCapture.h"
#include "textrecog/ImageOps.h"
#include "textrecog/RegionOps.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

constexpr COLORREF kDarkGrey = 0x212121;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kOrange = 0x0096FF;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kAnchorTolerance = 25;
constexpr int kStripTolerance = 35;
constexpr int kOkTolerance = 25;
constexpr int kStripConfirmCount = 50;
constexpr int kOrangeConfirmCount = 10;
constexpr int kTrackRadius = 25; // phase 7: the last match point +- this
constexpr int kStripHalfWidth = 30;

struct Region // inclusive bounds, window coordinates
{
    int left, top, right, bottom;
};

// The quarters, the two centre strips, and the neighbourhood of the last match.
Region PhaseRegion(int phase, int w, int h, Point last)
{
    switch (phase) {
    case 1:
        return {0, 0, w / 2, h / 2};
    case 2:
        return {w / 2, 0, w, h / 2};
    case 3:
        return {0, h / 2, w / 2, h};
    case 4:
        return {w / 2, h / 2, w, h};
    case 5:
        return {w / 2 - kStripHalfWidth, 0, w / 2 + kStripHalfWidth, h};
    case 6:
        return {0, h / 2 - kStripHalfWidth, w, h / 2 + kStripHalfWidth};
    default:
        return {last.x - kTrackRadius, last.y - kTrackRadius, last.x + kTrackRadius, last.y + kTrackRadius};
    }
}

bool SameSize(const Rect& a, const Rect& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height();
}

} // namespace

GameScreen::GameScreen(Desktop& desktop)
    : m_desktop(desktop), m_bmpAnchor(LoadPictureResource(res::IDB_ANCHOR)),
      m_bmpStrip(LoadPictureResource(res::IDB_PLAY_AGAIN_STRIP)),
      m_bmpStripHover(LoadPictureResource(res::IDB_PLAY_AGAIN_STRIP_HOVER)),
      m_bmpOkLettering(LoadPictureResource(res::IDB_OK_LETTERING))
{
}

GameScreen::~GameScreen() = default;

void GameScreen::SetPressButton(PressButton press)
{
    m_pressButton = std::move(press);
}

void GameScreen::SetOwnWindow(WindowId window)
{
    m_hOwnWindow = window;
}

std::vector<WindowInfo> GameScreen::CollectCandidateWindows()
{
    std::vector<WindowInfo> windows = m_desktop.ListWindows();
    std::erase_if(windows, [](const WindowInfo& w) { return !IsGameWindowCandidate(w); });
    return windows;
}

WindowId GameScreen::FindChildByTitle(WindowId parent, const std::vector<std::string>& include,
                                      const std::vector<std::string>& exclude, bool caseSensitive)
{
    (void)parent, (void)include, (void)exclude, (void)caseSensitive;
    return 0;
}

bool GameScreen::FindGameWindow()
{
    m_hWindow = 0;
    WindowInfo locked;
    if (m_hLockedWindow != 0 && m_desktop.GetWindowInfo(m_hLockedWindow, locked) && locked.visible &&
        !locked.minimised && locked.type != WindowType::Desktop) {
        m_hWindow = m_hLockedWindow;
        return true;
    }
    for (const WindowInfo& candidate : CollectCandidateWindows()) {
        if (candidate.id == m_hOwnWindow) continue;
        m_hWindow = candidate.id;
        if (m_ptAnchor != Point{}) {
            // Lock only the window the anchor was found in, and only while the anchor point in
            // it is not covered: a window raised over the game since must not inherit the lock.
            const Point screen{candidate.rect.left + m_ptAnchor.x, candidate.rect.top + m_ptAnchor.y};
            if (m_hLockedWindow == 0 && candidate.id == m_hLocatedWindow &&
                m_desktop.WindowAt(screen) == candidate.id)
                m_hLockedWindow = candidate.id;
            if (m_hLockedWindow != candidate.id) {
                m_hLockedWindow = 0;
                m_hWindow = 0;
                // The anchor of a window that is gone means nothing any more: without this, a
                // browser closed and opened again would never be searched.
                if (!m_desktop.IsWindow(m_hLocatedWindow)) LocateFailed(Failure::NoWindow);
                return false;
            }
        }
        break;
    }
    return m_hWindow != 0;
}

bool GameScreen::LocateFailed(Failure why)
{
    m_eFailure = why;
    m_bAnchorFound = false;
    m_ptAnchor = {};
    m_hLocatedWindow = 0;
    m_rcLocatedWindow = {};
    return false;
}

bool GameScreen::LocateGameArea()
{
    const MouseButton primary = m_desktop.AreButtonsSwapped() ? MouseButton::Right : MouseButton::Left;
    WindowInfo window;
    if (!FindGameWindow() || !m_desktop.GetWindowInfo(m_hWindow, window)) return LocateFailed(Failure::NoWindow);
    if (m_desktop.IsButtonDown(primary)) return LocateFailed(Failure::ButtonHeld);

    const std::uint32_t now = m_desktop.TickCount();
    if (!SameSize(window.rect, m_rcPrevWindow)) m_bAnchorFound = false;
    m_rcPrevWindow = window.rect;
    if (!m_bLocatedBefore) {
        m_bLocatedBefore = true;
        m_dwWindowChangeTime = now;
    }
    if (m_hWindow != m_hPrevWindow) {
        m_bAnchorFound = false;
        m_bZoomResetPending = true;
        m_dwWindowChangeTime = now;
    }
    ResetZoomIfDue(window);
    m_hPrevWindow = m_hWindow;

    Rect captured;
    if (!CaptureWindowArea(m_desktop, m_hWindow, m_capture, &captured))
        return LocateFailed(Failure::CaptureFailed);
    m_nSearchPhase = m_bAnchorFound ? 7 : (m_nSearchPhase >= 6 ? 1 : m_nSearchPhase + 1);
    // A game seen before and lost (covered, minimised, moved in its window, resized) is looked
    // for everywhere at once: a phase a call would keep it unseen for up to six periods.
    const int lastPhase = m_bGameSeen ? 6 : m_nSearchPhase;
    Point found;
    for (bool first = true;; first = false) {
        if (!first) m_nSearchPhase = m_nSearchPhase == 7 ? 1 : m_nSearchPhase + 1;
        const Region r =
            PhaseRegion(m_nSearchPhase, window.rect.Width(), window.rect.Height(), m_ptLastMatch);
        m_rcSearchRegion = {r.left, r.top, r.right + 1, r.bottom + 1};
        if (SearchAnchor(r.left, r.top, r.right, r.bottom, found)) break;
        if (m_nSearchPhase == lastPhase) {
            // Where the game was last seen, another window in front means it is covered.
            const Point last{window.rect.left + m_ptLastMatch.x, window.rect.top + m_ptLastMatch.y};
            const bool covered = m_bGameSeen && m_desktop.WindowAt(last) != m_hWindow;
            return LocateFailed(covered ? Failure::Covered : Failure::NoAnchor);
        }
    }
    m_eFailure = Failure::None;
    m_bGameSeen = true;
    m_ptAnchor = found;
    m_ptLastMatch = found;
    m_bAnchorFound = true;
    m_hLocatedWindow = m_hWindow;
    m_rcLocatedWindow = captured;
    return true;
}

void GameScreen::ResetZoomIfDue(const WindowInfo& window)
{
    // Another window in front only postpones the reset: Ctrl+0 goes to the foreground window.
    if (!m_bZoomResetPending || m_desktop.ForegroundWindow() != m_hWindow ||
        m_desktop.TickCount() - m_dwWindowChangeTime < kZoomResetDelay)
        return;
    m_bZoomResetPending = false;
    const std::string& cls = window.className;
    const bool browser =
        IsZoomResetBrowserClass(cls) || (cls.find("ApplicationFrameWindow") != std::string::npos &&
                                         FindChildByTitle(m_hWindow, {"Microsoft Edge"}, {}, false) != 0);
    if (!browser) return;
    m_desktop.KeyDown(vk::kControl);
    m_desktop.KeyDown(vk::kZero);
    m_desktop.KeyUp(vk::kZero);
    m_desktop.KeyUp(vk::kControl);
}

bool GameScreen::SearchAnchor(int left, int top, int right, int bottom, Point& found) const
{
    ImagePoint p;
    {
        MatchToleranceScope tolerance(kAnchorTolerance);
        if (FindTemplateInRegion(m_capture, m_bmpAnchor, left, top, right, bottom, p)) {
            found = {p.x, p.y};
            return true;
        }
    }
    return FindConfirmedStrip(left, top, right, bottom, found);
}

bool GameScreen::FindConfirmedStrip(int left, int top, int right, int bottom, Point& found) const
{
    ImagePoint p;
    {
        MatchToleranceScope tolerance(kStripTolerance);
        if (!FindTemplateInRegion(m_capture, m_bmpStrip, left, top, right, bottom, p) &&
            !FindTemplateInRegion(m_capture, m_bmpStripHover, left, top, right, bottom, p))
            return false;
    }
    if (!ConfirmStrip({p.x, p.y})) return false;
    found = {p.x, p.y};
    return true;
}

bool GameScreen::ConfirmStrip(Point p) const
{
    // The button's dark lettering ground to the right, and its orange edge below or above.
    const bool dark = CountColorInRegion(m_capture, kDarkGrey, p.x + 35, p.y - 8, p.x + 140, p.y + 10, 5) >=
                          kStripConfirmCount ||
                      CountColorInRegion(m_capture, kBlack, p.x + 35, p.y - 8, p.x + 140, p.y + 10, 5) >=
                          kStripConfirmCount;
    if (!dark) return false;
    return CountColorInRegion(m_capture, kOrange, p.x + 20, p.y + 12, p.x + 30, p.y + 28, kStripTolerance) >=
               kOrangeConfirmCount ||
           CountColorInRegion(m_capture, kOrange, p.x + 20, p.y - 23, p.x + 30, p.y - 7, kStripTolerance) >=
               kOrangeConfirmCount;
}

void GameScreen::Press(int left, int top, int right, int bottom)
{
    // The located window: the capture the probe read came from it.
    if (m_pressButton && m_hLocatedWindow != 0) m_pressButton(m_hLocatedWindow, left, top, right, bottom);
}

char GameScreen::FindPlayAgainButton(bool click)
{
    if (m_hLocatedWindow == 0) return '.';
    const Point a = m_ptAnchor;
    Point p;
    if (!FindConfirmedStrip(a.x - 69, a.y - 24, a.x + 142, a.y + 69, p)) return '.';
    if (click) Press(p.x + 11, p.y - 6, p.x + 123, p.y + 21);
    return 'X';
}

char GameScreen::FindOkButton(bool click)
{
    if (m_hLocatedWindow == 0) return '.';
    const Point a = m_ptAnchor;
    const int left = a.x + 4, top = a.y - 261, right = a.x + 44, bottom = a.y - 235;
    ImagePoint p;
    {
        MatchToleranceScope tolerance(kOkTolerance);
        if (!FindTemplateInRegion(m_capture, m_bmpOkLettering, left, top, right, bottom, p)) return '.';
    }
    if (click) Press(left, top, right, bottom);
    return 'X';
}

std::int32_t GameScreen::ReadResultNumber()
{
    if (m_hLocatedWindow == 0) return 0;
    const Point a = m_ptAnchor;
    m_textRecog.SetSource(m_capture, kBuiltInGlyphSet);
    const std::string text =
        m_textRecog.ReadText(a.x - 176, a.y - 146, a.x - 107, a.y - 126, kWhite, kBlack, 25, 1, true);
    return TextRecog::ToNumber(text);
}
