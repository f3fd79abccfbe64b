#include "board/CGlimmerhobBoard.h"

#include "engine/MoveSearch.h"
#include "resources/ResourceIds.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;   // transparent in the screen templates
constexpr COLORREF kPureRed = 0x000000FF; // transparent in the digit templates
constexpr double kTextTolerance = 75;
constexpr double kMarkTolerance = 28;

// The dialog button's text tested at these capture points, in this order, and where each
// dialog is clicked (game coordinates); the last two places share one button.
struct DialogPlace
{
    int textX, textY;
    Point click;
};
constexpr DialogPlace kDialogPlaces[] = {
    {268, 313, {280, 368}}, {268, 242, {298, 301}}, {268, 237, {298, 287}},
    {201, 242, {221, 292}}, {201, 247, {221, 292}},
};

CExtBitmap Load(int id)
{
    CExtBitmap bitmap;
    bitmap.LoadFromResource(id);
    return bitmap;
}

} // namespace

CGlimmerhobBoard::CGlimmerhobBoard(Desktop& desktop)
    : Board(desktop), m_snapshot(m_csBoard), m_bmpGameEndText(Load(res::IDB_GAME_END_TEXT)),
      m_bmpGameEndText2(Load(res::IDB_GAME_END_TEXT2)), m_bmpTransitionBar(Load(res::IDB_TRANSITION_BAR)),
      m_bmpDialogButtonText(Load(res::IDB_DIALOG_BUTTON_TEXT)), m_bmpBoardGem(Load(res::IDB_BOARD_GEM)),
      m_bmpBoardGemEdge(Load(res::IDB_BOARD_GEM_EDGE))
{
    for (int d = 0; d < 10; ++d)
        m_bmpScreenDigits[std::size_t(d)] = Load(res::IDB_SCREEN_DIGIT_0 + d);
    CGlimmerhobBoard::ResetBoard();
}

CGlimmerhobBoard::~CGlimmerhobBoard()
{
    // The worker calls into this class: it must be gone before this part of the board is.
    StopPlay(false);
}

void CGlimmerhobBoard::ResetBoard()
{
    std::lock_guard lock(m_csBoard);
    m_snapshot.ResetBoard();
}

void CGlimmerhobBoard::ClearMoves()
{
    m_snapshot.ClearMoves();
}

void CGlimmerhobBoard::ResetPlayCounters()
{
    m_nPauseAfterCycle = 0;
    m_lCycleCount = 0;
}

void CGlimmerhobBoard::SaveMoves()
{
    m_snapshot.SaveMoves();
}

bool CGlimmerhobBoard::SameMovesAsBefore()
{
    return m_snapshot.SameMovesAsBefore();
}

void CGlimmerhobBoard::GetGameRect(Rect& rect)
{
    WindowInfo info;
    rect = m_desktop.GetWindowInfo(GameWindow(), info) ? info.rect : Rect{};
    if (m_screen.GetAnchor() == Point{0, 0}) return;
    const Rect area = m_screen.GameAreaInWindow();
    rect = {rect.left + area.left, rect.top + area.top, rect.left + area.right, rect.top + area.bottom};
}

bool CGlimmerhobBoard::ReadBoard(const Rect* gameRect, const char* imageFile)
{
    if (!IsMouseFree()) {
        SetStatus(res::IDS_WAITING, kWaitButtonHeld);
        m_bBoardFound = false;
        return true;
    }
    CExtBitmap image;
    const WindowId last = LastGameWindow();
    if (imageFile != nullptr) {
        if (image.LoadFromFile(imageFile)) m_nBitsPerPixel = 24;
    } else if (gameRect == nullptr || !m_screen.CaptureGameArea(*gameRect, image, m_nBitsPerPixel)) {
        if (last != 0 && m_desktop.IsWindow(last))
            SetStatus(res::IDS_WAITING, kWaitCaptureFailed);
        else
            SetStatus(res::IDS_GAME_NOT_FOUND, kWaitNotFound);
        m_bBoardFound = false;
        SetGameWindow(0);
        return true;
    }
    if (m_nBitsPerPixel == 8) {
        if (last != 0 && m_desktop.IsWindow(last))
            SetStatus(res::IDS_256_COLORS, kWait8Bit);
        else
            SetStatus(res::IDS_GAME_NOT_FOUND, kWaitNotFound);
        m_bBoardFound = false;
        SetGameWindow(0);
        return true;
    }
    if (CheckScreen(image)) {
        m_bBoardFound = false;
        ClearMoves();
        return true;
    }
    if (!m_bBoardFound) {
        if (m_nUnrecognisedReads > 10) SetGameWindow(0);
        return true;
    }
    m_recognizer.ReadPieces(image, m_snapshot);
    BoardIsStale();
    return true;
}

void CGlimmerhobBoard::OnPressed()
{
    m_lastPress.pending = true;
    m_lastPress.tick = m_desktop.TickCount();
    m_lastPress.screen = m_eScreenState;
    // A move collects its picked places itself; a button press changes the whole screen.
    if (m_lastPress.screen != ScreenState::Playing) m_lastPress.picked.clear();
}

bool CGlimmerhobBoard::FrameIsStale(ScreenState shown)
{
    if (!m_lastPress.pending) return false;
    if (shown != m_lastPress.screen || m_desktop.TickCount() - m_lastPress.tick >= kPressEffectWait) {
        m_lastPress.pending = false;
        return false;
    }
    m_bStaleFrame = true;
    return true;
}

bool CGlimmerhobBoard::BoardIsStale()
{
    if (!m_lastPress.pending || m_lastPress.screen != ScreenState::Playing) return FrameIsStale(ScreenState::Playing);
    const auto same = [this](const std::pair<int, Card>& place) {
        const Card& now = m_snapshot.m_grid[std::size_t(place.first)];
        const Card& was = place.second;
        return now.m_nShape == was.m_nShape && now.m_nColor == was.m_nColor && now.m_nEyes == was.m_nEyes &&
               now.m_nStalks == was.m_nStalks;
    };
    // Every picked place must show the pick: a frame that shows only some of them was drawn
    // between the presses, and the rest would be pressed again.
    if (std::any_of(m_lastPress.picked.begin(), m_lastPress.picked.end(), same))
        return FrameIsStale(ScreenState::Playing);
    m_lastPress.pending = false;
    return false;
}

void CGlimmerhobBoard::CountResult(int tokens, bool countZero)
{
    if (m_bScoreCounted) return;
    m_nTokens = int(std::min<long long>(INT_MAX, (long long)m_nTokens + std::max(0, tokens)));
    if (tokens > m_nBest) m_nBest = tokens;
    if (tokens > 0 || countZero) {
        ++m_nGames;
        m_bScoreCounted = true;
    }
}

void CGlimmerhobBoard::ShowScreenPicture(int bitmapId)
{
    m_bmpScreenPicture.LoadFromResource(bitmapId);
    m_bShowScreenPicture = true;
}

template <typename Click> void CGlimmerhobBoard::HandleGameEnd(Click click)
{
    ShowScreenPicture(res::IDB_PICTURE_PLAY_AGAIN);
    SetStatus(res::IDS_MONITORING_SCREEN);
    if (ReadMayClick()) m_bGameOver = true;
    m_bShowPieces = false;
    m_nPauseAfterCycle = 1000;
    if (!m_bAlwaysPlayAgain) {
        SetStatus(res::IDS_MONITORING_BOARD);
        return;
    }
    click();
    ResetBoard();
    m_bGameOver = false;
    m_nPauseAfterCycle = 1500;
}

bool CGlimmerhobBoard::CheckScreen(const CExtBitmap& image)
{
    m_bShowScreenPicture = false;
    if (m_bmpGameEndText.MatchAt(image, 115, 196, kWhite, kTextTolerance) ||
        m_bmpGameEndText2.MatchAt(image, 115, 194, kWhite, kTextTolerance)) {
        m_eScreenState = ScreenState::GameEnd;
        m_nUnrecognisedReads = 0;
        // A number that cannot be read yet counts nothing; the next read tries again.
        CountResult(ReadNumber(image, 350, 189), false);
        if (FrameIsStale(ScreenState::GameEnd)) return true;
        HandleGameEnd([this] {
            Point point = kGameEndClick;
            ClickAt(point);
        });
        return true;
    }
    if (m_screen.FindPlayAgainButton(false) == 'X') {
        m_eScreenState = ScreenState::PlayAgain;
        m_nUnrecognisedReads = 0;
        if (!m_bScoreCounted) CountResult(m_screen.ReadResultNumber(), true);
        if (FrameIsStale(ScreenState::PlayAgain)) return true;
        HandleGameEnd([this] {
            if (m_bAutoPlay) m_screen.FindPlayAgainButton(true);
        });
        return true;
    }
    if (m_bmpTransitionBar.MatchAt(image, 217, 124, kWhite, kMarkTolerance)) {
        m_eScreenState = ScreenState::Transition;
        m_nUnrecognisedReads = 0;
        m_bShowPieces = false;
        SetStatus(res::IDS_MONITORING_SCREEN);
        m_nPauseAfterCycle = 500;
        m_bScoreCounted = false;
        FrameIsStale(ScreenState::Transition);
        return true;
    }
    // The score stays counted until the next game shows (the transition, or the board): a
    // message, a fade or a notification between the end screens must not count it again.
    if (m_screen.FindOkButton(false) == 'X') {
        m_eScreenState = ScreenState::Message;
        m_nUnrecognisedReads = 0;
        if (FrameIsStale(ScreenState::Message)) return true;
        m_nPauseAfterCycle = 500;
        m_bShowPieces = false;
        ShowScreenPicture(res::IDB_PICTURE_OK);
        SetStatus(res::IDS_MONITORING_SCREEN);
        if (m_bAutoPlay || ReadMayClick()) m_screen.FindOkButton(true);
        return true;
    }
    for (const DialogPlace& place : kDialogPlaces) {
        if (!m_bmpDialogButtonText.MatchAt(image, place.textX, place.textY, kWhite, kTextTolerance)) continue;
        m_eScreenState = ScreenState::Dialog;
        m_nUnrecognisedReads = 0;
        if (FrameIsStale(ScreenState::Dialog)) return true;
        m_nPauseAfterCycle = 500;
        m_bShowPieces = false;
        ShowScreenPicture(res::IDB_PICTURE_OK);
        SetStatus(res::IDS_MONITORING_SCREEN);
        Point point = place.click;
        ClickAt(point);
        return true;
    }
    if (m_bmpBoardGem.MatchAt(image, 461, 104, kWhite, kMarkTolerance) ||
        m_bmpBoardGemEdge.MatchAt(image, 461, 104, kWhite, kMarkTolerance)) {
        m_eScreenState = ScreenState::Playing;
        m_nUnrecognisedReads = 0;
        m_bScoreCounted = false;
        SetStatus(!m_bGameOver && m_bAutoPlay ? res::IDS_PLAYING : res::IDS_MONITORING_BOARD);
        m_bBoardFound = true;
        m_bShowPieces = true;
        return false;
    }
    m_eScreenState = ScreenState::Nothing;
    SetStatus(res::IDS_WAITING, kWaitUnrecognised);
    // Consecutive reads of nothing known: a long run of them means the window is no longer
    // the game, and the next cycle looks for it again.
    ++m_nUnrecognisedReads;
    m_bBoardFound = false;
    return false;
}

const char* CGlimmerhobBoard::ScreenStateName(ScreenState state)
{
    switch (state) {
    case ScreenState::Playing:
        return "playing";
    case ScreenState::GameEnd:
        return "game end";
    case ScreenState::PlayAgain:
        return "play again";
    case ScreenState::Transition:
        return "transition";
    case ScreenState::Message:
        return "message";
    case ScreenState::Dialog:
        return "dialog";
    case ScreenState::Nothing:
        break;
    }
    return "nothing recognised";
}

int CGlimmerhobBoard::ReadNumber(const CExtBitmap& image, int x, int y) const
{
    long long number = 0;
    for (int cx = x; cx <= x + 49; ++cx) {
        for (int d = 0; d < 10; ++d) {
            if (!m_bmpDigits[std::size_t(d)].MatchAt(image, cx, y, kPureRed, kTextTolerance) &&
                !m_bmpScreenDigits[std::size_t(d)].MatchAt(image, cx, y, kPureRed, kTextTolerance))
                continue;
            number = std::min<long long>(INT_MAX, number * 10 + d);
            cx += 4; // the next column tested is five on
            break;
        }
    }
    return int(number);
}

bool CGlimmerhobBoard::ReadFreshScreen(std::unique_lock<std::recursive_mutex>& read, bool allowClicks)
{
    for (;;) {
        m_bStaleFrame = false;
        const bool found = EnsureGameWindow() && ReadScreen(allowClicks);
        if (!m_bStaleFrame) return found;
        // The screen still shows what was there before the last press: a decision on it would
        // press again where the game has already moved on. Read again shortly, until the frame
        // shows the press or FrameIsStale ends the wait. A read that may not click (a hint)
        // just reports nothing new.
        if (!allowClicks || (IsPlaying() && IsStopRequested())) return false;
        read.unlock(); // the window's own reads need not wait for this
        const bool slept = m_desktop.Sleep(kStaleReadPause);
        read.lock();
        if (!slept) return false;
    }
}

bool CGlimmerhobBoard::FindMove(bool readFirst, bool allowClicks)
{
    std::unique_lock read(m_csRead);
    m_nPauseAfterCycle = 0;
    if (readFirst && !ReadFreshScreen(read, allowClicks)) return false;
    // The moves are walked from a copy, with the piece each picked place shows: the list may
    // be planned again (a hint on the window's thread) while this one is played, and the
    // board lock is not held across the move's pauses (the panel paints under it).
    std::vector<Move> moves;
    std::vector<std::pair<int, Card>> pieces;
    {
        std::lock_guard lock(m_csBoard);
        PlanMoves(m_snapshot);
        moves = m_snapshot.m_moves;
        for (const Move& move : moves)
            pieces.emplace_back(move.m_nIndex, m_snapshot.m_grid[std::size_t(move.m_nIndex)]);
    }
    if (!allowClicks) return true;
    if (!IsMouseFree()) return false;
    const WindowId last = LastGameWindow();
    if (last != 0 && m_desktop.IsWindow(last)) m_desktop.BringToForeground(last);
    m_lastPress.picked.clear();
    for (std::size_t i = 0; i < moves.size(); ++i) {
        PointerLoan pointer(m_desktop);
        Point piece{moves[i].m_clickX, moves[i].m_clickY};
        Point followUp = kFollowUpPoint;
        if (!GameToScreen(piece) || !GameToScreen(followUp)) return false;
        // Every press is checked on its own: the user may take the mouse, the window may move
        // or be covered in the middle of a move, and the rest of the move is then abandoned.
        // No motion either while the user holds the button: it would drag through the game.
        bool pressed = PointerTo(pointer, piece);
        if (pressed) {
            m_desktop.Sleep(10);
            pressed = PointerTo(pointer, piece) && SafePress(piece);
        }
        if (pressed) {
            m_lastPress.picked.push_back(pieces[i]);
            m_nPauseAfterCycle = 500;
            m_desktop.Sleep(8);
            pressed = PointerTo(pointer, followUp) && SafePress(followUp);
            if (pressed) m_desktop.Sleep(8);
        }
        // Back where the user had the pointer, however the move ended (a Stop included); a
        // user who has taken it meanwhile keeps it, and the rest of the move is abandoned.
        if (!pointer.GiveBack() || !pressed) return false;
        m_dwLastMoveTick = m_desktop.TickCount();
    }
    m_dwLastMoveTick = m_desktop.TickCount();
    return true;
}
