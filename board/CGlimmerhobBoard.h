#pragma once
// What Quorrel knows of Glimmerhob: its screens (the playing board, the end
// screens, messages, dialogs, the transition), how to read the pieces, and how
// to find and play the best move.
#include "board/PanelIcons.h"
#include "engine/BoardSnapshot.h"
#include "engine/PieceRecognizer.h"
#include "framework/Board.h"

#include <array>
#include <mutex>
#include <utility>
#include <vector>

class CGlimmerhobBoard : public Board
{
  public:
    // Clicked after every piece, in game coordinates.
    static constexpr Point kFollowUpPoint{497, 452};
    static constexpr Point kGameEndClick{170, 357};

    explicit CGlimmerhobBoard(Desktop& desktop);
    ~CGlimmerhobBoard() override;

    using Board::FindMove;
    using Board::ReadScreen;

    void ResetBoard() override;
    bool ReadBoard(const Rect* gameRect, const char* imageFile) override;
    bool CheckScreen(const CExtBitmap& image) override;
    bool FindMove(bool readFirst, bool allowClicks) override;
    void ClearMoves() override;
    void DrawPieces(Canvas& dc) override;
    // One piece redrawn from its attributes, its top-left at (x, y).
    void DrawPiece(Canvas& dc, const Card& card, int x, int y) const;
    void ResetPlayCounters() override;
    void SaveMoves() override;
    bool SameMovesAsBefore() override;
    void GetGameRect(Rect& rect) override;

    // The screen the last read recognised.
    enum class ScreenState { Nothing, Playing, GameEnd, PlayAgain, Transition, Message, Dialog };
    ScreenState GetScreenState() const { return m_eScreenState; }
    static const char* ScreenStateName(ScreenState state);

    // The decimal number written left to right from about (x, y), read with both
    // digit sets; 0 when there is none. Saturates at the largest int.
    int ReadNumber(const CExtBitmap& image, int x, int y) const;

    // The recognised pieces and the planned moves; read and written under
    // m_csBoard.
    BoardSnapshot m_snapshot;

    // After a press, the longest the next decision waits for a frame that shows the press's
    // effect, and the pause between the reads meanwhile.
    static constexpr std::uint32_t kPressEffectWait = 3000;
    static constexpr std::uint32_t kStaleReadPause = 100;

  protected:
    void OnPressed() override;

  private:
    // What the last press should change on the screen: the screen it was made on and, for a
    // move, the grid places picked with the pieces they showed.
    struct LastPress
    {
        bool pending = false;
        std::uint32_t tick = 0;
        ScreenState screen = ScreenState::Nothing;
        std::vector<std::pair<int, Card>> picked;
    };
    // True, and the frame marked stale, when this read still shows the screen the last press
    // was made on and the wait for its effect is not over; any other recognised screen, or the
    // end of the wait, ends the wait.
    bool FrameIsStale(ScreenState shown);
    // The same for the playing board just read: stale while every picked place still shows its
    // piece.
    bool BoardIsStale();
    // Reads until the frame shows the last press's effect (or the wait ends); false when the
    // game could not be read.
    // `read` holds m_csRead, and is let go during the pauses.
    bool ReadFreshScreen(std::unique_lock<std::recursive_mutex>& read, bool allowClicks);

    // What an end screen does once its result is counted: picture, pause and the
    // way on.
    template <typename Click> void HandleGameEnd(Click click);
    void CountResult(int tokens, bool countZero);
    void ShowScreenPicture(int bitmapId);

    PieceRecognizer m_recognizer;
    CExtBitmap m_bmpGameEndText, m_bmpGameEndText2, m_bmpTransitionBar, m_bmpDialogButtonText;
    CExtBitmap m_bmpBoardGem, m_bmpBoardGemEdge;
    std::array<CExtBitmap, 10> m_bmpScreenDigits;
    PanelIcons m_panelIcons;
    std::atomic<ScreenState> m_eScreenState{ScreenState::Nothing};
    LastPress m_lastPress;      // guarded by m_csRead
    bool m_bStaleFrame = false; // the last read showed the screen from before the last press
};
