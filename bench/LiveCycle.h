#pragma once
// One play cycle on a board located on a live desktop, split into its steps, so each backend's
// benchmark measures the same work: 0 locate (window capture and tracking search), 1 game-area
// capture, 2 screen check, 3 piece read, 4 plan, 5 the whole cycle without clicks.
#include "board/CGlimmerhobBoard.h"
#include "engine/MoveSearch.h"
#include "screen/ScreenCapture.h"

#include <benchmark/benchmark.h>

class LiveCycle
{
  public:
    LiveCycle(CGlimmerhobBoard& board, Desktop& desktop) : m_board(board), m_desktop(desktop), m_snapshot(board.m_csBoard)
    {
        m_board.GetGameRect(m_game);
        CaptureScreenRect(m_desktop, m_area, m_game, m_depth);
        m_recognizer.ReadPieces(m_area, m_snapshot);
    }

    void Step(std::int64_t step)
    {
        switch (step) {
        case 0:
            benchmark::DoNotOptimize(m_board.m_screen.LocateGameArea());
            break;
        case 1:
            benchmark::DoNotOptimize(CaptureScreenRect(m_desktop, m_area, m_game, m_depth));
            break;
        case 2: {
            std::lock_guard lock(m_board.m_csBoard);
            benchmark::DoNotOptimize(m_board.CheckScreen(m_area));
            break;
        }
        case 3:
            m_recognizer.ReadPieces(m_area, m_snapshot);
            break;
        case 4:
            PlanMoves(m_snapshot);
            break;
        default:
            benchmark::DoNotOptimize(m_board.FindMove(true, false));
            break;
        }
    }

  private:
    CGlimmerhobBoard& m_board;
    Desktop& m_desktop;
    Rect m_game;
    CExtBitmap m_area;
    int m_depth = 0;
    PieceRecognizer m_recognizer;
    BoardSnapshot m_snapshot;
};
