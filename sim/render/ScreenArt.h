#pragma once
// The game's screens other than the playing board, drawn over the 514 x 420 game area.
#include "engine/CExtBitmap.h"

namespace sim {

enum class ScreenKind
{
    Playing,    // the playing board (drawn by BoardArt)
    GameEnd,    // game-end screen with the tokens won written in it
    Final,      // final screen with the Play Again button; its result is written on the page
    Transition, // screen in transition between games
    Message,    // a message with an OK button
    Dialog,     // a dialog with its button at one of five places
};

struct ScreenScene
{
    ScreenKind kind = ScreenKind::Playing;
    int number = 0;       // GameEnd and Final: the tokens won
    int dialogButton = 0; // Dialog: which of the five button places, 0..4
};

// Draws a non-playing screen into `area` (capture coordinates); does nothing for Playing.
void DrawScreen(CExtBitmap& area, const ScreenScene& screen);

} // namespace sim
