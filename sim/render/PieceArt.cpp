#include "sim/render/PieceArt.h"

#include "sim/render/Raster.h"

#include <array>
#include <cmath>

namespace sim {

namespace {

constexpr COLORREF kEyeColor = Rgb(30, 24, 44);
constexpr COLORREF kGlint = Rgb(255, 255, 255);
constexpr COLORREF kWhite = Rgb(255, 255, 255);
constexpr COLORREF kBlush = Rgb(255, 140, 170);
constexpr COLORREF kShadow = Rgb(70, 80, 120);
constexpr double kCentre = 21.5; // the body's axis, relative to the place's origin

struct Point
{
    double x, y;
};

// Where a shape puts its face and stalks, relative to the place's origin. The eye rows keep
// the game's eye scan exact: a pair of eyes 14 columns apart, the third eye 9 rows above the
// pair, and on notched bodies only the third eye as high as row 18.
using Stalks = std::array<std::array<Point, 3>, 3>; // [stalks - 1][i]

struct Layout
{
    double top;          // highest row of the body
    int pairRow;         // top row of the two side-by-side eyes
    int thirdRow;        // top row of the centred eye above the pair
    int singleRow;       // top row of a lone eye
    int mouthRow;        // centre row of the smile
    Point highlight;     // centre of the light spot
    Point highlightSize; // its radii
    Stalks tips;         // centres of the stalks' round tips
    Stalks bases;        // where the stems leave the body
};

// One stalk leans left of the middle; two spread wide apart; three stand in a crown.
constexpr Stalks kRoundTips = {
    {{{{17.5, 8.5}}}, {{{8.5, 9.5}, {34.5, 9.5}}}, {{{7.5, 8.5}, {21.5, 7.5}, {35.5, 8.5}}}}};
constexpr Stalks kRoundBases = {{{{{20.5, 22}}}, {{{16, 22}, {27, 22}}}, {{{15, 22}, {21.5, 22}, {28, 22}}}}};
constexpr Stalks kDropTips = {
    {{{{17.5, 11.5}}}, {{{10.5, 12.5}, {32.5, 12.5}}}, {{{12.5, 11.5}, {21.5, 10.5}, {30.5, 11.5}}}}};
constexpr Stalks kDropBases = {
    {{{{21.5, 26}}}, {{{20.5, 26}, {22.5, 26}}}, {{{20.5, 26}, {21.5, 26}, {22.5, 26}}}}};

constexpr Layout kRoundLayout{.top = 15.5,
                              .pairRow = 31,
                              .thirdRow = 22,
                              .singleRow = 28,
                              .mouthRow = 40,
                              .highlight = {11.5, 24.5},
                              .highlightSize = {4.5, 3.0},
                              .tips = kRoundTips,
                              .bases = kRoundBases};
constexpr Layout kNotchedLayout{.top = 13.0,
                                .pairRow = 27,
                                .thirdRow = 18,
                                .singleRow = 25,
                                .mouthRow = 35,
                                .highlight = {9.5, 20.5},
                                .highlightSize = {3.5, 3.5},
                                .tips = kRoundTips,
                                .bases = kRoundBases};
constexpr Layout kDropLayout{.top = 19.0,
                             .pairRow = 35,
                             .thirdRow = 26,
                             .singleRow = 32,
                             .mouthRow = 43,
                             .highlight = {16.5, 29.5},
                             .highlightSize = {2.5, 3.5},
                             .tips = kDropTips,
                             .bases = kDropBases};

const Layout& LayoutOf(int shape)
{
    return shape == 1 ? kDropLayout : shape == 2 ? kRoundLayout : kNotchedLayout;
}

// Body outlines in place coordinates (u, v).
bool InRound(double u, double v)
{
    return InEllipse(u, v, kCentre, 36.5, 21, 21);
}

bool InRoundTail(double u, double v)
{
    // A quadratic curve curling up from the body's lower right, thinning towards its end.
    constexpr Point p0{37.5, 47.0}, p1{46.5, 49.5}, p2{46.0, 40.0};
    constexpr int kSteps = 24;
    if (u < 35 || u > 49 || v < 37 || v > 51) return false;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = double(i) / kSteps, s = 1 - t;
        const double x = s * s * p0.x + 2 * s * t * p1.x + t * t * p2.x;
        const double y = s * s * p0.y + 2 * s * t * p1.y + t * t * p2.y;
        const double r = 2.4 - 0.7 * t;
        if ((u - x) * (u - x) + (v - y) * (v - y) <= r * r) return true;
    }
    return false;
}

bool InNotched(double u, double v)
{
    const double radius = v < 35 ? 15.0 : 3.5;
    if (!InRoundRect(u, v, 2, 13, 41, 58.5, radius)) return false;
    return !InEllipse(u, v, kCentre, 58.5, 6.0, 6.5);
}

bool InDrop(double u, double v)
{
    if (v >= 42) return InEllipse(u, v, kCentre, 42, 18, 18);
    if (v < 19) return false;
    const double w = (42 - v) / 23;
    return std::abs(u - kCentre) <= 18 * (1 - w * w);
}

bool InBody(int shape, double u, double v)
{
    switch (shape) {
    case 1:
        return InDrop(u, v);
    case 2:
        return InRound(u, v) || InRoundTail(u, v);
    default:
        return InNotched(u, v);
    }
}

void DrawEye(CExtBitmap& area, int x, int y)
{
    static constexpr const char* kRows[] = {".###.", "#o###", "#####", "#####", "#####", ".###."};
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 5; ++col) {
            const char c = kRows[row][col];
            if (c == '#') area.SetPixel(x + col, y + row, kEyeColor);
            if (c == 'o') area.SetPixel(x + col, y + row, kGlint);
        }
}

void DrawStalks(CExtBitmap& area, int x, int y, const Piece& piece, const Layout& layout, bool tips)
{
    const COLORREF body = BodyColor(piece.color);
    for (int i = 0; i < piece.stalks; ++i) {
        const Point tip = layout.tips[piece.stalks - 1][i];
        const Point base = layout.bases[piece.stalks - 1][i];
        if (!tips) {
            DrawLine(area, x + base.x, y + base.y, x + tip.x, y + tip.y, 2.4, Scale(body, 78));
            continue;
        }
        FillEllipse(area, x + tip.x, y + tip.y, 2.7, 2.7, Mix(body, kWhite, 1, 5));
        FillEllipse(area, x + tip.x - 0.9, y + tip.y - 0.9, 1.0, 1.0, Mix(body, kWhite, 3, 5));
    }
}

} // namespace

COLORREF BodyColor(int color)
{
    switch (color) {
    case 1:
        return Rgb(224, 62, 68);
    case 2:
        return Rgb(62, 124, 228);
    default:
        return Rgb(250, 204, 46);
    }
}

void DrawPiece(CExtBitmap& area, int x, int y, const Piece& piece)
{
    const Layout& layout = LayoutOf(piece.shape);
    const COLORREF body = BodyColor(piece.color);
    const int shape = piece.shape;
    auto inside = [x, y, shape](double px, double py) { return InBody(shape, px - x, py - y); };
    const Box box{x, y + int(layout.top) - 1, x + 51, y + 62};

    // A soft shadow on the ground under the body.
    const double ground = shape == 1 ? 60.0 : shape == 2 ? 57.5 : 58.5;
    FillShape(
        area, {x + 3, y + int(ground) - 3, x + 41, y + int(ground) + 4},
        [&](double px, double py) { return InEllipse(px - x, py - y, kCentre, ground + 0.5, 17, 2.6); },
        [&area](int px, int py) { return Mix(area.GetPixel(px, py), kShadow, 1, 7); });
    DrawStalks(area, x, y, piece, layout, false);
    // A gentle top-to-bottom shade gives the body its roundness.
    const COLORREF light = Scale(body, 106), dark = Scale(body, 94);
    const int top = box.top, height = box.bottom - box.top;
    FillShape(area, box, inside, [=](int, int py) { return Mix(light, dark, py - top, height); });
    DrawStalks(area, x, y, piece, layout, true);

    FillEllipse(area, x + layout.highlight.x, y + layout.highlight.y, layout.highlightSize.x,
                layout.highlightSize.y, Mix(body, kWhite, 11, 20));

    // Cheeks and a smile below the eyes: light enough never to pass for an eye.
    const double cheekRow = layout.pairRow + 6.5;
    for (const double cheek : {7.5, 35.5})
        FillShape(
            area, {x + int(cheek) - 4, y + int(cheekRow) - 3, x + int(cheek) + 5, y + int(cheekRow) + 4},
            [&](double px, double py) {
                return inside(px, py) && InEllipse(px - x, py - y, cheek, cheekRow, 3.0, 2.0);
            },
            Mix(body, kBlush, 2, 5));
    FillShape(
        area, {x + 16, y + layout.mouthRow - 3, x + 28, y + layout.mouthRow + 3},
        [&](double px, double py) {
            const double du = px - x - kCentre, dv = py - y - (layout.mouthRow - 3.0);
            const double d = std::sqrt(du * du + dv * dv);
            return d >= 3.0 && d <= 4.3 && dv > 1.5;
        },
        Scale(body, 72));

    const int left = x + 12, right = x + 26, centre = x + 19;
    switch (piece.eyes) {
    case 1:
        DrawEye(area, centre, y + layout.singleRow);
        break;
    case 2:
        DrawEye(area, left, y + layout.pairRow);
        DrawEye(area, right, y + layout.pairRow);
        break;
    default:
        DrawEye(area, centre, y + layout.thirdRow);
        DrawEye(area, left, y + layout.pairRow);
        DrawEye(area, right, y + layout.pairRow);
        break;
    }
}

} // namespace sim
