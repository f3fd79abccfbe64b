#include "screen/GameScreen.h"

#include "engine/CExtBitmap.h"
#include "platform/WindowClasses.h"
#include "resources/ResourceIds.h"
#include "screen/ScreenCapture.h"
#include "textrecog/ImageOps.h"
#include "textrecog/RegionOps.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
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

// An enlarged anchor is found roughly first by a block of its body colour, which any enlarged
// ball shows whole whatever the factor, filter and grid (two rows of eight at 125 %).
constexpr int kBodyTolerance = 20;
constexpr int kBodyLeft = 2, kBodyTop = 6; // where the flat middle starts in the anchor
// Then placed to a quarter of a device pixel, and accepted when the anchor brought back is as
// near its picture as this (browsers' own smoothing is a few levels off pure bilinear).
constexpr int kFitTolerance = 40;
constexpr double kFitStep = 0.25;
// Rough matches tried in one region before giving up on it.
constexpr int kRoughCandidates = 16;
// The anchor's top-left pixel in game coordinates, and its light body and outline colours.
constexpr int kAnchorLeft = GameScreen::kAnchorGameX - 7;
constexpr int kAnchorTop = GameScreen::kAnchorGameY - 7;
constexpr COLORREF kAnchorBody = 0xF076BA;
constexpr COLORREF kAnchorOutline = 0x60223C;
// The game coordinates the probes read at any scale (right and bottom exclusive): the result
// left of the game, the OK lettering above the anchor, and the Play Again button right of and
// below it, with the ground and edges that confirm it.
constexpr Rect kProbeArea{-64, 160, 412, 530};
constexpr Rect kResultArea{-61, 281, 13, 306};
constexpr Rect kOkArea{119, 166, 164, 197};
constexpr Rect kPlayAgainArea{46, 368, 402, 529};
constexpr Point kViewAnchor{GameScreen::kAnchorGameX - kProbeArea.left, GameScreen::kAnchorGameY - kProbeArea.top};
// Game pixels brought back around the game area, so its edge pixels get whole equations.
constexpr int kCaptureMargin = 8;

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
      m_bmpOkLettering(LoadPictureResource(res::IDB_OK_LETTERING)), m_bmpBodyBlock(8, 2)
{
    for (int y = 0; y < m_bmpBodyBlock.Height(); ++y)
        for (int x = 0; x < m_bmpBodyBlock.Width(); ++x)
            m_bmpBodyBlock.SetPixel(x, y, kAnchorBody);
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
    m_strUnreadableScale.clear();
    m_viewFilled.clear();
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
    m_viewFilled.clear();
    // A game drawn larger and tracked is copied only around what the probes and the tracking
    // read: at 200 % the whole window is four times the pixels of the same page at 100 %.
    const bool wasScaled = m_bAnchorFound && !m_scale.IsUnit();
    Rect part = wasScaled ? TrackedPart() : Rect{};
    if (!CaptureWindowArea(m_desktop, m_hWindow, m_capture, &captured, wasScaled ? &part : nullptr))
        return LocateFailed(Failure::CaptureFailed);
    m_ptCaptureOrigin = {part.left, part.top};
    bool partial = wasScaled;
    const auto next = [](int phase) { return phase >= 6 ? 1 : phase + 1; };
    m_nSearchPhase = m_bAnchorFound ? 7 : next(m_nSearchPhase);
    // A game seen before and lost (covered, minimised, moved in its window, resized) is looked
    // for everywhere at once: a phase a call would keep it unseen for up to six periods.
    const int lastPhase = !m_bGameSeen ? m_nSearchPhase : m_nSearchPhase == 7 || m_nSearchPhase == 1 ? 6
                                                                                                    : m_nSearchPhase - 1;
    const DisplayScale previous = m_scale;
    DisplayScale scale;
    std::vector<double> factors; // the scales to search, asked of the desktop once a call when needed
    for (bool first = true;; first = false) {
        if (!first) m_nSearchPhase = next(m_nSearchPhase);
        // Lost where it was tracked: the other regions search the whole window.
        if (!first && partial) {
            partial = false;
            m_ptCaptureOrigin = {};
            if (!CaptureWindowArea(m_desktop, m_hWindow, m_capture, &captured))
                return LocateFailed(Failure::CaptureFailed);
        }
        const Region r =
            PhaseRegion(m_nSearchPhase, window.rect.Width(), window.rect.Height(), m_ptLastMatch);
        m_rcSearchRegion = {r.left, r.top, r.right + 1, r.bottom + 1};
        const bool tracking = wasScaled && m_nSearchPhase == 7;
        if (SearchRegion(r.left, r.top, r.right, r.bottom, tracking ? &previous : nullptr, factors, scale)) break;
        // Whether the anchor's body colour showed in the last whole round of the regions (a
        // call may search only one): the game may be there, at a scale no search reads.
        if (m_nSearchPhase == 6) {
            m_bBodySeen = m_bBodySeenThisRound;
            m_bBodySeenThisRound = false;
        }
        if (m_nSearchPhase == lastPhase) {
            // Where the game was last seen, another window in front means it is covered.
            const Point last{window.rect.left + m_ptLastMatch.x, window.rect.top + m_ptLastMatch.y};
            const bool covered = m_bGameSeen && m_desktop.WindowAt(last) != m_hWindow;
            if (covered) return LocateFailed(Failure::Covered);
            std::string unreadable =
                m_bBodySeen || m_bBodySeenThisRound ? GuessUnreadableScale() : std::string();
            LocateFailed(unreadable.empty() ? Failure::NoAnchor : Failure::UnreadableScale);
            m_strUnreadableScale = std::move(unreadable);
            return false;
        }
    }
    m_eFailure = Failure::None;
    m_strUnreadableScale.clear();
    m_bGameSeen = true;
    m_scale = scale;
    if (!scale.IsUnit()) m_dLastFactor = scale.factor;
    m_ptAnchor = GameToWindow({kAnchorGameX, kAnchorGameY});
    m_ptLastMatch = m_ptAnchor;
    m_bAnchorFound = true;
    m_hLocatedWindow = m_hWindow;
    m_rcLocatedWindow = captured;
    return true;
}

bool GameScreen::SearchRegion(int left, int top, int right, int bottom, const DisplayScale* kept,
                              std::vector<double>& factors, DisplayScale& found)
{
    // A game drawn larger, tracked where it was: the enlarged anchor, else (the end screens
    // have a Play Again strip in its place) the picture brought back at the kept placement.
    if (kept != nullptr) {
        // Most often the game has not moved: its anchor is where it was.
        if (FitScale(*kept, found) || SearchScaled({kept->factor}, left, top, right, bottom, found))
            return true;
        Point a;
        const WindowCapture& view = ProbeView(a, kPlayAgainArea);
        Point p;
        const int reach = kTrackRadius;
        if (!SearchAnchor(view, a.x - reach, a.y - reach, a.x + reach, a.y + reach, p)) return false;
        found = *kept;
        found.originX += (p.x - a.x) * kept->factor;
        found.originY += (p.y - a.y) * kept->factor;
        m_viewFilled.clear(); // made for the old placement
        return true;
    }
    Point p;
    if (SearchAnchor(m_capture, left, top, right, bottom, p)) {
        found = DisplayScale{1.0, ScaleFilter::Smooth, double(p.x - kAnchorGameX), double(p.y - kAnchorGameY)};
        return true;
    }
    // A browser's page zoom enlarges the game as a desktop scale does, and Ctrl+0 is about to
    // undo it, or has just been sent: a game read at that size now would shrink under the
    // pointer mid-move.
    if (m_bZoomResetPending || m_desktop.TickCount() - m_dwZoomResetTime < kZoomSettleTime) return false;
    if (factors.empty()) factors = ScalesToSearch();
    return SearchScaled(factors, left, top, right, bottom, found);
}

Rect GameScreen::TrackedPart() const
{
    // The probes' pictures, and the neighbourhood of the last match where the anchor is
    // searched (the body block reaches its own size past the last position tried).
    const Rect probes = m_scale.DeviceReach(kProbeArea);
    const Point last = m_ptLastMatch;
    return {std::min(probes.left, last.x - kTrackRadius), std::min(probes.top, last.y - kTrackRadius),
            std::max(probes.right, last.x + kTrackRadius + m_bmpBodyBlock.Width()),
            std::max(probes.bottom, last.y + kTrackRadius + m_bmpBodyBlock.Height())};
}

std::vector<double> GameScreen::ScalesToSearch() const
{
    std::vector<double> factors;
    const auto add = [&factors](double f) {
        if (f > 1.0 && f <= 4.0 && std::find(factors.begin(), factors.end(), f) == factors.end())
            factors.push_back(f);
    };
    add(m_desktop.DisplayScaleHint());
    add(m_dLastFactor);
    for (const double f : kScales)
        add(f);
    return factors;
}

bool GameScreen::SearchScaled(const std::vector<double>& factors, int left, int top, int right, int bottom,
                              DisplayScale& found)
{
    if (m_capture.IsEmpty() || m_capture.Image().IsPaletted() || m_bmpAnchor.IsEmpty() || factors.empty())
        return false;
    // Blocks of the ball's light body colour in raster order of their corner; each is taken as
    // the top-left of the body's flat middle and fitted at every factor, or passed over.
    const int nw = m_bmpBodyBlock.Width(), nh = m_bmpBodyBlock.Height();
    // The region in capture coordinates.
    const Point o = m_ptCaptureOrigin;
    left -= o.x, right -= o.x, top -= o.y, bottom -= o.y;
    int fromX = left, fromY = top;
    for (int tries = 0; tries < kRoughCandidates; ++tries) {
        ImagePoint c;
        {
            MatchToleranceScope tolerance(kBodyTolerance);
            if (!FindTemplateInRegion(m_capture, m_bmpBodyBlock, fromX, fromY, right, fromY + nh - 1, c) &&
                (fromY + 1 > bottom ||
                 !FindTemplateInRegion(m_capture, m_bmpBodyBlock, left, fromY + 1, right, bottom, c)))
                return false;
        }
        const int cornerX = c.x - nw / 2, cornerY = c.y - nh / 2;
        m_bBodySeenThisRound = true;
        for (const double factor : factors)
            if (FitBlock(factor, cornerX + o.x, cornerY + o.y, found)) return true;
        fromX = cornerX + 1;
        fromY = cornerY;
    }
    return false;
}

bool GameScreen::FitBlock(double factor, int cornerX, int cornerY, DisplayScale& found) const
{
    // The first device pixel wholly on the flat middle (game columns 2 to 10, rows 6 to 8 of
    // the anchor) lies where the blend (smooth) or the nearest pixel (sharp) first reads only
    // it: that puts the anchor's corner within the pixel before (x, y), or a pixel after when
    // a pixel just off the middle is near enough the body colour to pass.
    std::vector<DisplayScale> trials;
    for (const ScaleFilter filter : {ScaleFilter::Smooth, ScaleFilter::Sharp}) {
        const double lead = filter == ScaleFilter::Smooth ? 0.5 : 0.0;
        const double x = cornerX - (kBodyLeft + lead) * factor + 0.5 - kAnchorLeft * factor;
        const double y = cornerY - (kBodyTop + lead) * factor + 0.5 - kAnchorTop * factor;
        // Browsers put the game's pixels on a grid of quarter device pixels at these factors.
        const auto grid = [](double v) { return std::floor(v / kFitStep) * kFitStep; };
        for (double oy = grid(y - 1.0); oy <= y + 1.0; oy += kFitStep)
            for (double ox = grid(x - 1.0); ox <= x + 1.0; ox += kFitStep)
                trials.push_back({factor, filter, ox, oy});
    }
    return FitAnchor(trials, found);
}

bool GameScreen::FitScale(const DisplayScale& placed, DisplayScale& found) const
{
    return FitAnchor({{placed.factor, ScaleFilter::Smooth, placed.originX, placed.originY},
                      {placed.factor, ScaleFilter::Sharp, placed.originX, placed.originY}},
                     found);
}

bool GameScreen::FitAnchor(const std::vector<DisplayScale>& trials, DisplayScale& found) const
{
    const int size = m_bmpAnchor.Width();
    PixelImage back(size, m_bmpAnchor.Height());
    const PixelRows device = PixelRows::Of(m_capture.Image());
    int best = kFitTolerance;
    std::vector<DisplayScale> nearest; // the trials that bring it back best
    for (const DisplayScale& trial : trials) {
        Unscale(device, m_ptCaptureOrigin.x, m_ptCaptureOrigin.y, trial, kAnchorLeft, kAnchorTop,
                PixelRows::Of(back));
        int worst = 0;
        for (int y = 0; y < back.Height() && worst <= best; ++y)
            for (int x = 0; x < size && worst <= best; ++x) {
                const COLORREF a = back.GetPixel(x, y), b = m_bmpAnchor.GetPixel(x, y);
                for (int shift = 0; shift < 24; shift += 8)
                    worst = std::max(worst, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
            }
        if (worst > best) continue;
        if (worst < best || (!nearest.empty() && nearest.front().filter != trial.filter)) nearest.clear();
        if (nearest.empty() || nearest.front().filter == trial.filter) nearest.push_back(trial);
        best = worst;
    }
    if (nearest.empty()) return false;
    // A sharp picture reads the same from a range of placements: the middle one puts every
    // game pixel's centre furthest from the edges of its block.
    const auto [left, right] = std::minmax_element(nearest.begin(), nearest.end(),
                                                   [](auto& a, auto& b) { return a.originX < b.originX; });
    const auto [top, bottom] = std::minmax_element(nearest.begin(), nearest.end(),
                                                   [](auto& a, auto& b) { return a.originY < b.originY; });
    found = nearest.front();
    found.originX = (left->originX + right->originX) / 2;
    found.originY = (top->originY + bottom->originY) / 2;
    return true;
}

std::string GameScreen::GuessUnreadableScale() const
{
    // The anchor's ball at any size: a run of its light body colour on a row, between two
    // pixels of its dark outline (the darkest within reach on each side). Its widest such span
    // is 14 of the game's pixels.
    if (m_capture.IsEmpty() || m_capture.Image().IsPaletted()) return {};
    const PixelImage& image = m_capture.Image();
    const auto distance = [](COLORREF a, COLORREF b) {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8)
            d = std::max(d, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
        return d;
    };
    int widest = 0;
    for (int y = 0; y < image.Height(); y += 2)
        for (int x = 0; x < image.Width(); ++x) {
            if (!IsNearColor(image.GetPixel(x, y), kAnchorBody, 12)) continue;
            int end = x;
            while (end + 1 < image.Width() && IsNearColor(image.GetPixel(end + 1, y), kAnchorBody, 12))
                ++end;
            const auto outline = [&](int from, int step) {
                int at = -1, best = 45;
                for (int i = from, n = 0; n < 24 && i >= 0 && i < image.Width(); i += step, ++n)
                    if (const int d = distance(image.GetPixel(i, y), kAnchorOutline); d <= best) {
                        best = d;
                        at = i;
                    }
                return at;
            };
            const int l = outline(x - 1, -1), r = outline(end + 1, 1);
            if (l >= 0 && r >= 0) widest = std::max(widest, r - l);
            x = end;
        }
    if (widest == 0) return {};
    const int percent = int(std::lround(widest * 100.0 / 14 / 10)) * 10;
    if (percent < 50 || percent > 400) return {};
    return "unreadable scale (about " + std::to_string(percent) + " %)";
}

const WindowCapture& GameScreen::ProbeView(Point& anchor, const Rect& needed)
{
    if (m_scale.IsUnit()) {
        anchor = m_ptAnchor;
        return m_capture;
    }
    anchor = kViewAnchor;
    // Only the parts the probes read are brought back, each once a capture.
    if (m_viewFilled.empty()) {
        if (m_view.Image().Width() != kProbeArea.Width() || m_view.Image().Height() != kProbeArea.Height())
            m_view.Set(PixelImage(kProbeArea.Width(), kProbeArea.Height()));
    }
    if (std::find(m_viewFilled.begin(), m_viewFilled.end(), needed) != m_viewFilled.end()) return m_view;
    m_viewFilled.push_back(needed);
    PixelRows part = PixelRows::Of(m_view.Image());
    part.first += std::ptrdiff_t(needed.top - kProbeArea.top) * part.rowStep +
                  std::ptrdiff_t(needed.left - kProbeArea.left) * part.pixelBytes;
    part.width = needed.Width();
    part.height = needed.Height();
    if (!m_capture.IsEmpty() && !m_capture.Image().IsPaletted())
        Unscale(PixelRows::Of(m_capture.Image()), m_ptCaptureOrigin.x, m_ptCaptureOrigin.y, m_scale, needed.left,
                needed.top, part);
    return m_view;
}

void GameScreen::ViewToWindow(int& left, int& top, int& right, int& bottom) const
{
    if (m_scale.IsUnit()) return;
    m_scale.DeviceSpanX(left + kProbeArea.left, right + kProbeArea.left, left, right);
    m_scale.DeviceSpanY(top + kProbeArea.top, bottom + kProbeArea.top, top, bottom);
}

Point GameScreen::GameToWindow(Point game) const
{
    return {m_scale.DeviceX(game.x), m_scale.DeviceY(game.y)};
}

Rect GameScreen::GameAreaInWindow() const
{
    Rect r;
    m_scale.DeviceSpanX(kGameArea.left, kGameArea.right - 1, r.left, r.right);
    m_scale.DeviceSpanY(kGameArea.top, kGameArea.bottom - 1, r.top, r.bottom);
    ++r.right;
    ++r.bottom;
    return r;
}

bool GameScreen::CaptureGameArea(const Rect& screenRect, CExtBitmap& image, int& bitsPerPixel)
{
    if (m_scale.IsUnit()) return CaptureScreenRect(m_desktop, image, screenRect, bitsPerPixel);
    // The device pixels of the game area and a margin around it, as far as the screen goes.
    const Rect area = GameAreaInWindow();
    const Point window{screenRect.left - area.left, screenRect.top - area.top};
    Rect device;
    m_scale.DeviceSpanX(kGameArea.left - kCaptureMargin, kGameArea.right - 1 + kCaptureMargin, device.left,
                        device.right);
    m_scale.DeviceSpanY(kGameArea.top - kCaptureMargin, kGameArea.bottom - 1 + kCaptureMargin, device.top,
                        device.bottom);
    const Point screen = m_desktop.ScreenSize();
    const Rect onScreen{std::max(0, window.x + device.left), std::max(0, window.y + device.top),
                        std::min(screen.x, window.x + device.right + 1),
                        std::min(screen.y, window.y + device.bottom + 1)};
    if (screenRect.IsEmpty() || onScreen.IsEmpty()) {
        image.Clear();
        return false;
    }
    bitsPerPixel = m_desktop.ColorDepth();
    const std::ptrdiff_t stride = std::ptrdiff_t(onScreen.Width()) * 4;
    m_deviceBuffer.resize(std::size_t(stride) * std::size_t(onScreen.Height()));
    if (!m_desktop.Capture(onScreen, m_deviceBuffer.data(), stride)) {
        image.Clear();
        return false;
    }
    const int width = kGameArea.Width(), height = kGameArea.Height();
    if (image.IsEmpty() || !image.m_bOwnsBits || image.GetSize() != std::make_pair(width, height))
        image.Create(width, height, 0);
    if (image.IsEmpty()) return false;
    const PixelRows from{m_deviceBuffer.data(), stride, 4, onScreen.Width(), onScreen.Height()};
    // The engine image is bottom-up, four bytes a pixel.
    const PixelRows to{image.m_pBits + std::ptrdiff_t(height - 1) * width * 4, -std::ptrdiff_t(width) * 4, 4, width,
                       height};
    Unscale(from, onScreen.left - window.x, onScreen.top - window.y, m_scale, kGameArea.left, kGameArea.top, to);
    return true;
}

void GameScreen::ResetZoomIfDue(const WindowInfo& window)
{
    // Another window in front only postpones the reset: Ctrl+0 goes to the foreground window.
    if (!m_bZoomResetPending || m_desktop.ForegroundWindow() != m_hWindow ||
        m_desktop.TickCount() - m_dwWindowChangeTime < kZoomResetDelay)
        return;
    m_bZoomResetPending = false;
    m_dwZoomResetTime = m_desktop.TickCount();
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

bool GameScreen::SearchAnchor(const WindowCapture& image, int left, int top, int right, int bottom,
                              Point& found) const
{
    ImagePoint p;
    {
        MatchToleranceScope tolerance(kAnchorTolerance);
        if (FindTemplateInRegion(image, m_bmpAnchor, left, top, right, bottom, p)) {
            found = {p.x, p.y};
            return true;
        }
    }
    return FindConfirmedStrip(image, left, top, right, bottom, found);
}

bool GameScreen::FindConfirmedStrip(const WindowCapture& image, int left, int top, int right, int bottom,
                                    Point& found) const
{
    ImagePoint p;
    {
        MatchToleranceScope tolerance(kStripTolerance);
        if (!FindTemplateInRegion(image, m_bmpStrip, left, top, right, bottom, p) &&
            !FindTemplateInRegion(image, m_bmpStripHover, left, top, right, bottom, p))
            return false;
    }
    if (!ConfirmStrip(image, {p.x, p.y})) return false;
    found = {p.x, p.y};
    return true;
}

bool GameScreen::ConfirmStrip(const WindowCapture& image, Point p) const
{
    // The button's dark lettering ground to the right, and its orange edge below or above.
    const bool dark = CountColorInRegion(image, kDarkGrey, p.x + 35, p.y - 8, p.x + 140, p.y + 10, 5) >=
                          kStripConfirmCount ||
                      CountColorInRegion(image, kBlack, p.x + 35, p.y - 8, p.x + 140, p.y + 10, 5) >=
                          kStripConfirmCount;
    if (!dark) return false;
    return CountColorInRegion(image, kOrange, p.x + 20, p.y + 12, p.x + 30, p.y + 28, kStripTolerance) >=
               kOrangeConfirmCount ||
           CountColorInRegion(image, kOrange, p.x + 20, p.y - 23, p.x + 30, p.y - 7, kStripTolerance) >=
               kOrangeConfirmCount;
}

void GameScreen::Press(int left, int top, int right, int bottom)
{
    // The located window: the capture the probe read came from it.
    ViewToWindow(left, top, right, bottom);
    if (m_pressButton && m_hLocatedWindow != 0) m_pressButton(m_hLocatedWindow, left, top, right, bottom);
}

char GameScreen::FindPlayAgainButton(bool click)
{
    if (m_hLocatedWindow == 0) return '.';
    Point a;
    const WindowCapture& view = ProbeView(a, kPlayAgainArea);
    Point p;
    if (!FindConfirmedStrip(view, a.x - 69, a.y - 24, a.x + 142, a.y + 69, p)) return '.';
    if (click) Press(p.x + 11, p.y - 6, p.x + 123, p.y + 21);
    return 'X';
}

char GameScreen::FindOkButton(bool click)
{
    if (m_hLocatedWindow == 0) return '.';
    Point a;
    const WindowCapture& view = ProbeView(a, kOkArea);
    const int left = a.x + 4, top = a.y - 261, right = a.x + 44, bottom = a.y - 235;
    ImagePoint p;
    {
        MatchToleranceScope tolerance(kOkTolerance);
        if (!FindTemplateInRegion(view, m_bmpOkLettering, left, top, right, bottom, p)) return '.';
    }
    if (click) Press(left, top, right, bottom);
    return 'X';
}

std::int32_t GameScreen::ReadResultNumber()
{
    if (m_hLocatedWindow == 0) return 0;
    Point a;
    m_textRecog.SetSource(ProbeView(a, kResultArea), kBuiltInGlyphSet);
    const std::string text =
        m_textRecog.ReadText(a.x - 176, a.y - 146, a.x - 107, a.y - 126, kWhite, kBlack, 25, 1, true);
    return TextRecog::ToNumber(text);
}
