// The picture buttons: a rounded green button over the skin's button place, a small symbol
// and the label, in four faces (normal, hover lighter, pressed darker and sunk, disabled grey).
#include "app/SkinLayout.h"
#include "art/Palette.h"
#include "art/QuorrelArt.h"
#include "art/StrokeFont.h"

#include <algorithm>
#include <cmath>

namespace art {
namespace {

// top and bottom are the ends of the body's vertical gradient, rim its one-pixel outline, and ink
// the symbol and label colour. shadow is an offset copy drawn under them, and gloss is how far the
// upper half is mixed toward white.
struct Look
{
    Color top, bottom, rim, ink, shadow;
    float gloss;
    float sink; // pixels the symbol and label move down and right
};

// Normal, like any value the switch does not return for, falls through to the last return.
Look LookOf(Face face)
{
    switch (face) {
    case Face::Hover:
        return {Rgb(138, 218, 130),
                Rgb(68, 160, 72),
                Rgb(28, 82, 34),
                Rgb(255, 255, 255),
                Rgb(16, 60, 20, 0.55f),
                0.22f,
                0};
    // Pressed puts the darker colour at the top, has no gloss, and sinks the symbol and label by 1
    // pixel.
    case Face::Pressed:
        return {Rgb(30, 92, 36),
                Rgb(56, 132, 60),
                Rgb(16, 48, 20),
                Rgb(226, 240, 226),
                Rgb(8, 30, 10, 0.6f),
                0,
                1};
    // A zero-alpha shadow makes DrawButtonFace skip the shadow pass entirely.
    case Face::Disabled:
        return {Rgb(172, 172, 168),
                Rgb(122, 122, 120),
                Rgb(86, 86, 84),
                Rgb(222, 222, 220),
                Rgb(0, 0, 0, 0),
                0.12f,
                0};
    case Face::Normal:
        break;
    }
    return {Rgb(98, 186, 100),
            Rgb(42, 120, 50),
            Rgb(22, 68, 28),
            Rgb(255, 255, 255),
            Rgb(14, 52, 18, 0.6f),
            0.2f,
            0};
}

constexpr float kSymbolGap = 5;

// The symbol's horizontal extent, used both to centre the symbol and label group and to place the
// label. Play and Stop are 7 wide, matching the triangle's tip at x + 7 and the square's right
// edge.
float SymbolWidth(Symbol symbol)
{
    switch (symbol) {
    case Symbol::Eye:
        return 11;
    case Symbol::Step:
        return 9;
    case Symbol::Up:
    case Symbol::Down:
        return 9;
    case Symbol::Play:
    case Symbol::Stop:
        break;
    }
    return 7;
}

// The symbol in an 8-pixel-tall cell whose top-left is (x, y).
void DrawSymbol(ArtImage& image, Symbol symbol, float x, float y, const Color& ink)
{
    // The fill box has a 2-pixel margin around the cell. For x = 20.7, y = 10.5 with Play it is
    // [18, 29) x [8, 20).
    const int l = int(x) - 2, t = int(y) - 2, r = int(x + SymbolWidth(symbol)) + 2, b = int(y) + 10;
    switch (symbol) {
    case Symbol::Play:
        image.Fill(
            l, t, r, b, [=](float px, float py) { return InTriangle(px, py, x, y, x, y + 8, x + 7, y + 4); },
            ink);
        break;
    case Symbol::Stop:
        image.Fill(
            l, t, r, b,
            [=](float px, float py) { return InRoundRect(px, py, x, y + 0.5f, x + 7, y + 7.5f, 1); }, ink);
        break;
    case Symbol::Step:
        image.Fill(
            l, t, r, b,
            [=](float px, float py) {
                // A narrower triangle, tip at x + 6, followed by a 2-pixel bar from x + 7 to x +
                // 9.
                return InTriangle(px, py, x, y, x, y + 8, x + 6, y + 4) ||
                       (px >= x + 7 && px < x + 9 && py >= y && py < y + 8);
            },
            ink);
        break;
    case Symbol::Eye:
        image.Fill(
            l, t, r, b,
            [=](float px, float py) {
                // The lid is the ring between two concentric ellipses; a round pupil of radius 1.9
                // sits in its middle.
                const float cx = x + 5.5f, cy = y + 4;
                const bool lid =
                    InEllipse(px, py, cx, cy, 5.5f, 3.6f) && !InEllipse(px, py, cx, cy, 4.1f, 2.3f);
                return lid || InEllipse(px, py, cx, cy, 1.9f, 1.9f);
            },
            ink);
        break;
    case Symbol::Up:
    case Symbol::Down: {
        // A chevron of two segments, each thickened to about 2 pixels by the distance limit of 1.
        // Up puts the tip near the cell's top, Down near its bottom.
        const float tip = symbol == Symbol::Up ? y + 1.5f : y + 6.5f,
                    ends = symbol == Symbol::Up ? y + 6.5f : y + 1.5f;
        image.Fill(
            l, t, r, b,
            [=](float px, float py) {
                return SegmentDistance(px, py, x + 1, ends, x + 4.5f, tip) <= 1.0f ||
                       SegmentDistance(px, py, x + 4.5f, tip, x + 8, ends) <= 1.0f;
            },
            ink);
        break;
    }
    }
}

} // namespace

ArtImage DrawButtonFace(std::string_view label, Symbol symbol, Face face)
{
    const Look look = LookOf(face);
    ArtImage image = DrawButtonBackdrop();
    constexpr float w = skin::kButtonWidth, h = skin::kButtonHeight;
    // The whole body is filled in the rim colour first; the inner shape, inset by 1 pixel, then
    // covers it and leaves a one-pixel outline.
    const auto body = [](float x, float y) { return InRoundRect(x, y, 0, 0, w, h, 5); };
    image.Fill(0, 0, int(w), int(h), body, look.rim);
    const auto inner = [](float x, float y) { return InRoundRect(x, y, 1, 1, w - 1, h - 1, 4); };
    image.Fill(0, 0, int(w), int(h), inner, [&](int, int y) {
        // Sampled at the row centre, so row 0 gets t = 0.5 / h.
        Color c = Mix(look.top, look.bottom, (float(y) + 0.5f) / h);
        if (float(y) < h / 2) c = Mix(c, Rgb(255, 255, 255), look.gloss); // the sheen of the upper half
        return c;
    });
    // Points inside the inner shape whose point 2 pixels higher lies outside it form a band about
    // 2 pixels deep along the top edge and corners. The box keeps it within rows 0 to 3.
    if (face == Face::Pressed) // a shadow along the sunken top edge
        image.Fill(
            0, 0, int(w), 4, [&](float x, float y) { return inner(x, y) && !inner(x, y - 2); },
            Rgb(0, 0, 0, 0.35f));
    else // a light line just inside the top edge
        image.Fill(
            0, 0, int(w), 4, [&](float x, float y) { return inner(x, y) && !inner(x, y - 1); },
            Rgb(255, 255, 255, 0.35f));

    const LabelStyle style{.capHeight = 8, .stroke = 1.6f, .spacing = 1.4f};
    // The symbol, gap and label are centred as one group. For w = 98 and a group 60 wide, x =
    // floor(19) = 19, or 20 when pressed.
    const float group = SymbolWidth(symbol) + kSymbolGap + LabelWidth(label, style);
    // The whole-pixel x keeps vertical strokes aligned. With y = 10.5, the 8-pixel cell's middle
    // is 14.5, the centre of a 29-row face.
    const float x = std::floor((w - group) / 2) + look.sink, y = 10.5f + look.sink;
    const float textLeft = x + SymbolWidth(symbol) + kSymbolGap;
    // The shadow is drawn first and offset by (0.7, 0.9), so the ink drawn after it covers all but
    // its lower-right edge.
    if (look.shadow.a > 0) {
        DrawSymbol(image, symbol, x + 0.7f, y + 0.9f, look.shadow);
        DrawLabel(image, textLeft + 0.7f, y + 0.9f, label, style, look.shadow);
    }
    DrawSymbol(image, symbol, x, y, look.ink);
    DrawLabel(image, textLeft, y, label, style, look.ink);
    return image;
}

} // namespace art
