#include "board/CGlimmerhobBoard.h"

#include "engine/MoveSearch.h"
#include "resources/ResourceIds.h"
#include "screen/ScreenCapture.h"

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
    const Point anchor = m_screen.GetAnchor();
    if (anchor == Point{0, 0}) return;
    rect.left += anchor.x - 117 + 20;
    rect.top += anchor.y - 429 + 50;
    rect.right = rect.left + 514;
    rect.bottom = rect.top + 420;
}

bool CGlimmerhobBoard::ReadBoard(const Rect* gameRect, const char* imageFile)
{
    if (!IsMouseFree()) {
        SetStatus(res::IDS_WAITING);
        m_bBoardFound = false;
        return true;
    }
    CExtBitmap image;
    const WindowId last = LastGameWindow();
    if (imageFile != nullptr) {
        if (image.LoadFromFile(imageFile)) m_nBitsPerPixel = 24;
    } else if (gameRect == nullptr || !CaptureScreenRect(m_desktop, image, *gameRect, m_nBitsPerPixel)) {
        SetStatus(last != 0 && m_desktop.IsWindow(last) ? res::IDS_WAITING : res::IDS_GAME_NOT_FOUND);
        m_bBoardFound = false;
        SetGameWindow(0);
        return true;
    }
    if (m_nBitsPerPixel == 8) {
        SetStatus(last != 0 && m_desktop.IsWindow(last) ? res::IDS_256_COLORS : res::IDS_GAME_NOT_FOUND);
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
    return true;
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
        return true;
    }
    m_bScoreCounted = false;
    if (m_screen.FindOkButton(false) == 'X') {
        m_eScreenState = ScreenState::Message;
        m_nUnrecognisedReads = 0;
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
        SetStatus(!m_bGameOver && m_bAutoPlay ? res::IDS_PLAYING : res::IDS_MONITORING_BOARD);
        m_bBoardFound = true;
        m_bShowPieces = true;
        return false;
    }
    m_eScreenState = ScreenState::Nothing;
    SetStatus(res::IDS_WAITING);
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

bool CGlimmerhobBoard::FindMove(bool readFirst, bool allowClicks)
{
    std::lock_guard read(m_csRead);
    m_nPauseAfterCycle = 0;
    if (readFirst && (!EnsureGameWindow() || !ReadScreen(allowClicks))) return false;
    // The moves are walked from a copy: the list may be planned again (a hint on the window's
    // thread) while this one is played.
    std::vector<Move> moves;
    {
        std::lock_guard lock(m_csBoard);
        PlanMoves(m_snapshot);
        moves = m_snapshot.m_moves;
    }
    if (!allowClicks) return true;
    if (!IsMouseFree()) return false;
    const WindowId last = LastGameWindow();
    if (last != 0 && m_desktop.IsWindow(last)) m_desktop.BringToForeground(last);
    for (const Move& move : moves) {
        std::lock_guard lock(m_csBoard);
        const Point saved = m_desktop.CursorPos();
        Point piece{move.m_clickX, move.m_clickY};
        Point followUp = kFollowUpPoint;
        if (!GameToScreen(piece) || !GameToScreen(followUp)) return false;
        MoveCursorTo(piece.x, piece.y);
        m_desktop.Sleep(10);
        MoveCursorTo(piece.x, piece.y);
        // Every press is checked on its own: the user may take the mouse, the window may move
        // or be covered in the middle of a move, and the rest of the move is then abandoned.
        bool pressed = SafePress(piece);
        if (pressed) {
            m_nPauseAfterCycle = 500;
            m_desktop.Sleep(8);
            MoveCursorTo(followUp.x, followUp.y);
            pressed = SafePress(followUp);
            if (pressed) m_desktop.Sleep(8);
        }
        MoveCursorTo(saved.x, saved.y);
        if (!pressed) return false;
        m_dwLastMoveTick = m_desktop.TickCount();
    }
    m_dwLastMoveTick = m_desktop.TickCount();
    return true;
}
