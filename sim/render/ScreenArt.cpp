/*
 * Paints the game area's non-playing screens at 514 x 420. DrawScreen sizes the area and
 * dispatches on the screen kind. Each screen starts from the same sky backdrop and then layers
 * panels, coins, pixel-font text and buttons placed by layout constants, so the drawing order
 * decides what covers what. Game end, transition, message and dialog screens end with the frame
 * badge drawn with its default arguments. The scene's variant switches the game-end number box and
 * the Play Again hover look, and its dialog button picks where the dialog sits.
 */
#include "sim/render/ScreenArt.h"

#include "sim/render/PixelFont.h"
#include "sim/render/ScreenDigits.h"

#include <algorithm>
#include <string>

namespace sim {
namespace {

using paint::Rect;
using paint::Rgb;

constexpr int kWidth = 514;
constexpr int kHeight = 420;

constexpr COLORREF kCream = Rgb(255, 238, 196);
constexpr COLORREF kRibbon = Rgb(150, 30, 45);
constexpr COLORREF kRibbonDeep = Rgb(104, 18, 30);
constexpr COLORREF kInk = Rgb(52, 44, 86);
constexpr COLORREF kCharcoal = 0x00212121; // the Play Again face: the engine counts this grey
constexpr COLORREF kOrange = Rgb(255, 150, 0);

// Scales both axes alike, with no shadow.
font::Style Text(COLORREF color, int scale = 1, bool bold = false)
{
    return {.color = color, .scaleX = scale, .scaleY = scale, .bold = bold};
}

font::Style Shadowed(COLORREF color, COLORREF shadow, int scale)
{
    font::Style s = Text(color, scale);
    s.shadow = true;
    s.shadowColor = shadow;
    return s;
}

// Sky gradient with a few soft light spots.
void DrawBackdrop(CExtBitmap& area)
{
    paint::FillGradient(area, {0, 0, kWidth, kHeight}, Rgb(104, 176, 232), Rgb(182, 224, 246));
    // Each row holds a centre x, centre y and radius.
    const int spots[][3] = {{40, 60, 26}, {470, 48, 18}, {430, 330, 34}, {24, 300, 14}, {300, 400, 22}};
    for (const auto& s : spots)
        paint::BlendDisc(area, s[0], s[1], s[2], Rgb(240, 250, 255), 40);
}

void DrawCoin(CExtBitmap& area, int cx, int cy, int r)
{
    // Four discs are drawn back to front: a shadow offset down-right, the rim, a face 2 pixels
    // smaller, and a highlight of a third of the radius toward the upper left. With r = 14 the
    // highlight is at (cx - 4, cy - 4) with radius 4.
    paint::FillDisc(area, cx + 1, cy + 2, r, Rgb(150, 96, 30));
    paint::FillDisc(area, cx, cy, r, Rgb(196, 132, 24));
    paint::FillDisc(area, cx, cy, r - 2, Rgb(250, 196, 52));
    paint::FillDisc(area, cx - r / 3, cy - r / 3, r / 3, Rgb(255, 236, 150));
}

void DrawGameEnd(CExtBitmap& area, const ScreenScene& screen)
{
    DrawBackdrop(area);
    paint::DrawPanel(area, {64, 92, 386, 244}, 14, Rgb(232, 214, 190), Rgb(254, 249, 238),
                     Rgb(243, 232, 214));
    DrawCoin(area, 215, 142, 14);
    DrawCoin(area, 257, 132, 18);
    DrawCoin(area, 299, 142, 14);

    // Variant 1 raises the ribbon by 2 pixels to sit with that variant's number box.
    const int top = screen.variant == 1 ? 180 : 182;
    // The ribbon with its folded ends.
    paint::FillRect(area, {46, top + 5, 18, 28}, kRibbonDeep);
    paint::FillRect(area, {450, top + 5, 18, 28}, kRibbonDeep);
    paint::FillRect(area, {56, top, 402, 28}, kRibbon);
    paint::FillRect(area, {56, top, 402, 1}, Rgb(186, 58, 70));
    font::DrawText(area, 113, top + 7, "GAME OVER", Shadowed(kCream, kRibbonDeep, 2));
    font::DrawText(area, 298, top + 11, "TOKENS", Text(kCream, 1, true));
    // Drawn after the ribbon text, so the number box covers the ribbon beneath it.
    DrawGameEndNumber(area, screen.number, screen.variant);

    font::DrawTextCentred(area, 257, 232, "WELL PLAYED!", Shadowed(kInk, Rgb(214, 200, 230), 2));
    font::DrawTextCentred(area, 257, 258, "EVERY TRIPLE BRINGS MORE TOKENS", Text(Rgb(110, 96, 120)));

    const Rect& go = layout::kGameEndContinue;
    paint::FillRoundRect(area, go, 7, Rgb(34, 120, 50), Rgb(34, 120, 50));
    // The inset face is 3 pixels shorter but starts 1 pixel down, which leaves a 2 pixel dark edge
    // at the bottom and 1 pixel elsewhere.
    paint::FillRoundRect(area, {go.left + 1, go.top + 1, go.width - 2, go.height - 3}, 6, Rgb(110, 214, 110),
                         Rgb(52, 164, 70));
    font::DrawTextCentred(area, go.left + go.width / 2, go.top + 9, "CONTINUE",
                          Shadowed(Rgb(250, 255, 240), Rgb(30, 100, 40), 1));
    DrawFrameBadge(area);
}

void DrawPlayAgain(CExtBitmap& area, bool hover)
{
    const Rect& face = layout::kPlayAgainFace;
    // A blended shadow, then an orange base 6 pixels lower that shows as a lip below the charcoal
    // face.
    paint::BlendRoundRect(area, {face.left + 2, face.top + 4, face.width, face.height + 10}, 5,
                          Rgb(10, 20, 40), 70);
    paint::FillRoundRect(area, {face.left, face.top + 6, face.width, face.height + 6}, 5, kOrange, kOrange);
    paint::FillRoundRect(area, face, 5, kCharcoal, kCharcoal);

    const Rect& strip = hover ? layout::kPlayAgainStripHover : layout::kPlayAgainStrip;
    const COLORREF top = hover ? Rgb(255, 244, 160) : Rgb(255, 206, 40);
    const COLORREF bottom = hover ? Rgb(255, 204, 96) : Rgb(255, 136, 0);
    for (int r = 0; r < strip.height; ++r) {
        // The divisor height - 1 makes the first row exactly the top colour and the last row
        // exactly the bottom colour.
        const COLORREF c = paint::Mix(top, bottom, r, strip.height - 1);
        for (int col = 0; col < strip.width; ++col) {
            COLORREF px = c;
            // The left column is lightened a third of the way to pale and the right column
            // darkened a third toward brown, which gives the strip bevelled sides.
            if (col == 0) px = paint::Mix(c, Rgb(255, 255, 230), 1, 3);
            if (col == strip.width - 1) px = paint::Mix(c, Rgb(150, 60, 0), 1, 3);
            area.SetPixel(strip.left + col, strip.top + r, px);
        }
    }
    font::Style label = Text(hover ? Rgb(255, 236, 140) : Rgb(255, 214, 90), 1, true);
    // The label is twice as tall as it is wide.
    label.scaleY = 2;
    font::DrawTextCentred(area, face.left + 69, face.top + 5, "PLAY AGAIN", label);
}

void DrawFinal(CExtBitmap& area, const ScreenScene& screen)
{
    DrawBackdrop(area);
    paint::DrawPanel(area, {140, 36, 330, 290}, 14, Rgb(204, 196, 236), Rgb(250, 248, 255),
                     Rgb(232, 228, 248));
    font::DrawTextCentred(area, 305, 58, "THANKS FOR PLAYING!", Shadowed(kInk, Rgb(210, 204, 236), 2));
    DrawCoin(area, 255, 132, 20);
    DrawCoin(area, 305, 122, 26);
    DrawCoin(area, 355, 132, 20);
    font::DrawTextCentred(area, 305, 186, "YOUR TOKENS ARE WRITTEN", Text(Rgb(96, 90, 130)));
    font::DrawTextCentred(area, 305, 198, "BESIDE THE GAME", Text(Rgb(96, 90, 130)));
    font::DrawTextCentred(area, 305, 236, "READY FOR ANOTHER ROUND?", Text(kInk, 1, true));

    // An arrow toward the page's result box, left of the game.
    const int ay = 243;
    // The bar spans x 16 to 56. In the head, column 6 + i covers 2i + 1 rows centred on ay, so the
    // tip at x = 6 is a single pixel.
    paint::FillRect(area, {16, ay - 3, 40, 7}, Rgb(250, 196, 52));
    for (int i = 0; i < 10; ++i)
        paint::FillRect(area, {6 + i, ay - i, 1, 2 * i + 1}, Rgb(250, 196, 52));
    font::DrawText(area, 8, ay + 10, "TOKENS", Text(Rgb(40, 70, 120), 1, true));
    // Variant 1 shows the hovered strip.
    DrawPlayAgain(area, screen.variant == 1);
}

void DrawTransition(CExtBitmap& area)
{
    DrawBackdrop(area);
    font::DrawTextCentred(area, 257, 64, "GET READY!", Shadowed(Rgb(255, 252, 240), Rgb(50, 96, 150), 3));
    paint::FillRoundRect(area, {140, 116, 234, 16}, 8, Rgb(40, 70, 110), Rgb(40, 70, 110));
    paint::FillRoundRect(area, {142, 118, 230, 12}, 6, Rgb(214, 228, 238), Rgb(214, 228, 238));
    // Filled to 160 of the 230 pixel track.
    const Rect fill{142, 118, 160, 12};
    paint::FillRoundRect(area, fill, 6, Rgb(64, 184, 72), Rgb(64, 184, 72));
    paint::FillRect(area, {fill.left + 4, fill.top + 1, fill.width - 8, 2}, Rgb(150, 236, 130));
    paint::FillRect(area, {fill.left + 3, fill.top + 10, fill.width - 6, 1}, Rgb(44, 150, 56));
    font::DrawTextCentred(area, 257, 144, "DEALING THE NEXT ROUND", Text(Rgb(30, 60, 100), 1, true));

    // A tip card while the pieces are dealt.
    paint::DrawPanel(area, {137, 196, 240, 84}, 10, Rgb(188, 212, 236), Rgb(250, 252, 255),
                     Rgb(232, 240, 250));
    font::DrawTextCentred(area, 257, 210, "TIP", Shadowed(Rgb(64, 132, 210), Rgb(200, 220, 240), 2));
    font::DrawTextCentred(area, 257, 236, "IN A TRIPLE, EACH FEATURE IS", Text(Rgb(60, 70, 100)));
    font::DrawTextCentred(area, 257, 250, "ALL THE SAME OR ALL DIFFERENT.", Text(Rgb(60, 70, 100)));
    DrawFrameBadge(area);
}

void DrawMessage(CExtBitmap& area)
{
    DrawBackdrop(area);
    paint::DrawPanel(area, {86, 50, 342, 106}, 10, Rgb(60, 90, 150), Rgb(248, 250, 255), Rgb(226, 234, 248));
    paint::FillRoundRect(area, {88, 52, 338, 20}, 8, Rgb(96, 146, 222), Rgb(70, 120, 200));
    font::DrawText(area, 100, 58, "MESSAGE", Text(Rgb(250, 252, 255), 1, true));
    font::DrawText(area, 160, 86, "YOUR TREASURE CHEST IS READY.", Text(Rgb(40, 50, 80)));
    font::DrawText(area, 160, 100, "OPEN IT AFTER THIS ROUND.", Text(Rgb(40, 50, 80)));

    const Rect& ok = layout::kOkButton;
    paint::FillRoundRect(area, ok, 5, Rgb(30, 70, 150), Rgb(30, 70, 150));
    paint::FillRoundRect(area, {ok.left + 1, ok.top + 1, ok.width - 2, ok.height - 2}, 4, Rgb(96, 156, 238),
                         Rgb(48, 104, 206));
    font::DrawText(area, ok.left + 9, ok.top + 6, "OK", Shadowed(Rgb(250, 250, 240), Rgb(20, 50, 120), 2));
    DrawFrameBadge(area);
}

void DrawDialog(CExtBitmap& area, int place)
{
    DrawBackdrop(area);
    // Clamping keeps the place a valid index for DialogButton and the text position tables.
    place = std::clamp(place, 0, kDialogPlaces - 1);
    const Rect button = layout::DialogButton(place);
    // The 300 pixel panel is centred on x = button.left + 47 and clamped to stay 8 pixels from
    // both edges, so its left runs from 8 to 206. For example, button.left = 20 gives -83, which
    // becomes 8.
    const int left = std::clamp(button.left + 47 - 150, 8, kWidth - 8 - 300);
    const int top = button.top - 118;
    // The panel starts 118 pixels above the button and ends 12 below it.
    const Rect panel{left, top, 300, button.Bottom() + 12 - top};
    paint::DrawPanel(area, panel, 12, Rgb(176, 110, 96), Rgb(255, 249, 236), Rgb(246, 232, 210));
    font::DrawTextCentred(area, left + 150, top + 16, "DAILY BONUS",
                          Shadowed(kRibbon, Rgb(236, 200, 180), 2));
    font::DrawTextCentred(area, left + 150, top + 48, "YOU EARNED 50 BONUS TOKENS.", Text(Rgb(90, 50, 40)));
    font::DrawTextCentred(area, left + 150, top + 62, "COME BACK TOMORROW FOR MORE!", Text(Rgb(90, 50, 40)));
    DrawCoin(area, left + 150, top + 92, 9);

    paint::FillRoundRect(area, button, 6, Rgb(90, 14, 24), Rgb(90, 14, 24));
    paint::FillRoundRect(area, {button.left + 1, button.top + 1, button.width - 2, button.height - 2}, 5,
                         Rgb(184, 48, 60), Rgb(126, 22, 34));
    // Each place has its own text position, drawn one pixel above the table's y.
    font::DrawText(area, layout::kDialogTextX[place], layout::kDialogTextY[place] - 1, "OK",
                   Shadowed(kCream, Rgb(80, 10, 20), 2));
    DrawFrameBadge(area);
}

} // namespace

void DrawFrameBadge(CExtBitmap& image, int cx, int cy)
{
    // Two rounded squares, 27 and then 25 pixels, form the dark rim and the face. Shrinking discs
    // on top form the gem, and the last disc and single pixel add its glints.
    paint::FillRoundRect(image, {cx - 13, cy - 13, 27, 27}, 6, Rgb(84, 52, 30), Rgb(84, 52, 30));
    paint::FillRoundRect(image, {cx - 12, cy - 12, 25, 25}, 5, Rgb(222, 170, 100), Rgb(160, 104, 56));
    paint::FillDisc(image, cx, cy, 7, Rgb(60, 34, 96));
    paint::FillDisc(image, cx, cy, 6, Rgb(142, 74, 204));
    paint::FillDisc(image, cx - 1, cy - 1, 4, Rgb(186, 118, 240));
    paint::FillDisc(image, cx - 2, cy - 3, 1, Rgb(246, 228, 255));
    image.SetPixel(cx + 3, cy + 2, Rgb(220, 180, 250));
}

void DrawGameEndNumber(CExtBitmap& area, int number, int variant)
{
    // Variant 1 shows a white box with dark digits; any other variant shows a deep red box with
    // light digits. Both draw the number 2 pixels right of the layout position.
    if (variant == 1) {
        paint::FillRect(area, {346, 184, 58, 18}, kRibbon);
        paint::FillRoundRect(area, {346, 185, 58, 16}, 3, Rgb(252, 252, 252), Rgb(252, 252, 252));
        paint::FillRect(area, {348, 187, 54, 12}, 0x00FFFFFF);
        DrawNumber(area, layout::kNumberX + 2, layout::kNumberY, number, DigitStyle::Dark);
    } else {
        paint::FillRect(area, {346, 185, 58, 20}, kRibbon);
        paint::FillRoundRect(area, {346, 186, 58, 18}, 3, kRibbonDeep, kRibbonDeep);
        DrawNumber(area, layout::kNumberX + 2, layout::kNumberY, number, DigitStyle::Light);
    }
}

void DrawScreen(CExtBitmap& area, const ScreenScene& screen)
{
    // Only screens other than playing resize the area, and only when its size differs from 514 x
    // 420. The playing case returns without drawing anything.
    if (screen.kind != ScreenKind::Playing && area.GetSize() != std::pair{kWidth, kHeight})
        area.Create(kWidth, kHeight, 0);
    switch (screen.kind) {
    case ScreenKind::Playing:
        return;
    case ScreenKind::GameEnd:
        DrawGameEnd(area, screen);
        return;
    case ScreenKind::Final:
        DrawFinal(area, screen);
        return;
    case ScreenKind::Transition:
        DrawTransition(area);
        return;
    case ScreenKind::Message:
        DrawMessage(area);
        return;
    case ScreenKind::Dialog:
        DrawDialog(area, screen.dialogButton);
        return;
    }
}

} // namespace sim
