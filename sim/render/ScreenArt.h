#pragma once
// The game's screens other than the playing board, drawn over the 514 x 420 game area.
// Every place named here is in capture coordinates (game coordinates - (20, 50)).
#include "engine/CExtBitmap.h"
#include "sim/render/ScreenPaint.h"

namespace sim {

enum class ScreenKind {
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
    // GameEnd: 0 writes the number light on the ribbon, 1 dark in a white box (the title sits
    // two rows higher). Final: 1 shows the Play Again button under the mouse.
    int variant = 0;
};

// The badge of the game's frame; its 15 x 15 centre is the picture the game is located by.
inline constexpr int kAnchorX = 97; // centre, capture coordinates (game point (117, 429))
inline constexpr int kAnchorY = 379;
inline constexpr int kAnchorSize = 15;
inline constexpr int kDialogPlaces = 5;

// Where each screen's identifying parts lie.
namespace layout {
inline constexpr int kNumberX = 350; // where the game-end number's digit scan starts
inline constexpr int kNumberY = 189;
inline constexpr paint::Rect kGameEndText{115, 196, 20, 3};
inline constexpr paint::Rect kGameEndText2{115, 194, 16, 2};
inline constexpr paint::Rect kTransitionBar{217, 124, 12, 3};
inline constexpr paint::Rect kOkButton{101, 118, 41, 27};    // the message's OK button
inline constexpr paint::Rect kOkLettering{109, 124, 17, 13}; // a piece of its "OK"
// The dialog button's text piece at each place, and the button around it.
inline constexpr int kDialogTextX[kDialogPlaces] = {268, 268, 268, 201, 201};
inline constexpr int kDialogTextY[kDialogPlaces] = {313, 242, 237, 242, 247};
inline constexpr paint::Rect DialogButton(int place)
{
    return {kDialogTextX[place] - 36, kDialogTextY[place] - 6, 94, 24};
}
inline constexpr paint::Rect DialogText(int place)
{
    return {kDialogTextX[place], kDialogTextY[place], 10, 3};
}
// Play Again: the button's face; its left strip is centred on the anchor.
inline constexpr paint::Rect kPlayAgainFace{kAnchorX - 5, kAnchorY - 12, 130, 24};
inline constexpr paint::Rect kPlayAgainStrip{kAnchorX - 3, kAnchorY - 11, 7, 23};
inline constexpr paint::Rect kPlayAgainStripHover{kAnchorX - 4, kAnchorY - 11, 8, 23};
inline constexpr paint::Rect kPlayAgainPicture{kAnchorX + 17, kAnchorY - 12, 94, 24};
// Where a click starts the next game: the face right of the strip and the orange edge below.
inline constexpr paint::Rect kPlayAgainHit{kAnchorX + 11, kAnchorY - 6, 113, 28};
inline constexpr paint::Rect kGameEndContinue{96, 295, 110, 26}; // holds game point (170, 357)
} // namespace layout

// Draws a non-playing screen into `area` (capture coordinates); does nothing for Playing.
void DrawScreen(CExtBitmap& area, const ScreenScene& screen);

// The frame badge with its anchor picture centred on (centreX, centreY). Every screen but the
// final one shows it at (kAnchorX, kAnchorY); the playing board draws it there too.
void DrawFrameBadge(CExtBitmap& image, int centreX = kAnchorX, int centreY = kAnchorY);

// Repaints only the game-end number and its ground (both variants), for callers that write
// many numbers on one screen.
void DrawGameEndNumber(CExtBitmap& area, int number, int variant);

} // namespace sim
