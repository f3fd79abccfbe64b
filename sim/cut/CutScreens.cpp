/*
 * Renders each kind of reference screen once with DrawScreen, crops the anchor, Play Again strips,
 * OK lettering, texts and button pictures at their layout rectangles, and hands each crop to the
 * sink under its resource id. Both digit styles are cut from numbers drawn on a game-end screen,
 * at the cells DrawNumber reports. The panel icons come from their own drawing functions, not from
 * a screen.
 */
#include "resources/ResourceIds.h"
#include "sim/cut/Cutter.h"
#include "sim/render/PanelArt.h"
#include "sim/render/ScreenArt.h"
#include "sim/render/ScreenDigits.h"

#include <array>

namespace sim {
namespace {

using paint::Crop;
using paint::Rect;

CExtBitmap Render(const ScreenScene& scene)
{
    CExtBitmap area;
    DrawScreen(area, scene);
    return area;
}

// Both digit styles, each digit cut from a written number where the digit scan meets it.
void CutDigits(const CutSink& sink, DigitStyle style, int firstId)
{
    // The Light style is cut from variant 0 of the game-end screen and the Dark style from variant
    // 1.
    const int variant = style == DigitStyle::Light ? 0 : 1;
    // 12345 and 67890 together hold each digit 0 to 9 exactly once, so each id from firstId to
    // firstId + 9 reaches the sink once; a repeated digit would trip the cutter's duplicate check.
    for (int number : {12345, 67890}) {
        CExtBitmap area = Render({.kind = ScreenKind::GameEnd, .number = number, .variant = variant});
        CExtBitmap probe = area; // DrawNumber on a copy tells where each digit was written
        for (const DigitCell& cell : DrawNumber(probe, layout::kNumberX + 2, layout::kNumberY, number, style))
            sink(firstId + cell.digit, CutDigit(area, cell, style));
    }
}

void CutPanelIcons(const CutSink& sink)
{
    // Ids by shape (drop, round, notched) and colour (red, blue, yellow).
    constexpr std::array<std::array<int, 3>, 3> bodies = {{
        {res::IDB_ICON_DROP_RED, res::IDB_ICON_DROP_BLUE, res::IDB_ICON_DROP_YELLOW},
        {res::IDB_ICON_ROUND_RED, res::IDB_ICON_ROUND_BLUE, res::IDB_ICON_ROUND_YELLOW},
        {res::IDB_ICON_NOTCHED_RED, res::IDB_ICON_NOTCHED_BLUE, res::IDB_ICON_NOTCHED_YELLOW},
    }};
    constexpr std::array<int, 3> stalks = {res::IDB_ICON_STALK_RED, res::IDB_ICON_STALK_BLUE,
                                           res::IDB_ICON_STALK_YELLOW};
    // Shape and colour run from 1 to 3 but the arrays index from 0: shape 2, colour 3 gives
    // IDB_ICON_ROUND_YELLOW.
    for (int shape = 1; shape <= 3; ++shape)
        for (int color = 1; color <= 3; ++color)
            sink(bodies[shape - 1][color - 1], DrawBodyIcon(shape, color));
    for (int color = 1; color <= 3; ++color)
        sink(stalks[color - 1], DrawStalkIcon(color));
    sink(res::IDB_ICON_EYE, DrawEyeIcon());
    sink(res::IDB_HINT_ARROW, DrawHintArrow());
}

} // namespace

void CutScreenArt(const CutSink& sink)
{
    // Each screen is rendered once and shared by every crop below; the game-end and final screens
    // are drawn with the number 25.
    const CExtBitmap gameEnd = Render({.kind = ScreenKind::GameEnd, .number = 25});
    const CExtBitmap gameEnd2 = Render({.kind = ScreenKind::GameEnd, .number = 25, .variant = 1});
    const CExtBitmap final = Render({.kind = ScreenKind::Final, .number = 25});
    const CExtBitmap finalHover = Render({.kind = ScreenKind::Final, .number = 25, .variant = 1});
    const CExtBitmap transition = Render({.kind = ScreenKind::Transition});
    const CExtBitmap message = Render({.kind = ScreenKind::Message});
    const CExtBitmap dialog = Render({.kind = ScreenKind::Dialog});

    // The anchor square has side kAnchorSize and starts half a side up and left of (kAnchorX,
    // kAnchorY), so the crop is centred on that point.
    constexpr int half = kAnchorSize / 2;
    sink(res::IDB_ANCHOR, Crop(transition, {kAnchorX - half, kAnchorY - half, kAnchorSize, kAnchorSize}));
    sink(res::IDB_PLAY_AGAIN_STRIP, Crop(final, layout::kPlayAgainStrip));
    sink(res::IDB_PLAY_AGAIN_STRIP_HOVER, Crop(finalHover, layout::kPlayAgainStripHover));
    sink(res::IDB_OK_LETTERING, Crop(message, layout::kOkLettering));
    sink(res::IDB_TRANSITION_BAR, Crop(transition, layout::kTransitionBar));
    sink(res::IDB_DIALOG_BUTTON_TEXT, Crop(dialog, layout::DialogText(0)));
    sink(res::IDB_GAME_END_TEXT, Crop(gameEnd, layout::kGameEndText));
    sink(res::IDB_GAME_END_TEXT2, Crop(gameEnd2, layout::kGameEndText2));
    sink(res::IDB_PICTURE_OK, Crop(dialog, layout::DialogButton(0)));
    sink(res::IDB_PICTURE_PLAY_AGAIN, Crop(final, layout::kPlayAgainPicture));
    CutDigits(sink, DigitStyle::Light, res::IDB_DIGIT_0);
    CutDigits(sink, DigitStyle::Dark, res::IDB_SCREEN_DIGIT_0);
    CutPanelIcons(sink);
}

} // namespace sim
