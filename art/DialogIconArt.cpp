// The options dialog's two 16 x 16 button icons: a red play triangle (play the sound once) and
// an open folder (pick a sound file). Outlines are one pixel wide and the straight edges sit on
// pixel boundaries, so the small pictures stay crisp.
#include "art/QuorrelArt.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace art {
namespace {

constexpr int kIconSize = 16;

using Point = std::array<float, 2>;

// Inside the convex quadrilateral a, b, c, d (in order, either direction).
bool InQuad(float x, float y, const Point& a, const Point& b, const Point& c, const Point& d)
{
    return InTriangle(x, y, a[0], a[1], b[0], b[1], c[0], c[1]) ||
           InTriangle(x, y, a[0], a[1], c[0], c[1], d[0], d[1]);
}

// Distance from (x, y) to the closed outline through `points`.
template <std::size_t N> float OutlineDistance(float x, float y, const std::array<Point, N>& points)
{
    float nearest = 1e9f;
    for (std::size_t i = 0; i < N; ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % N];
        nearest = std::min(nearest, SegmentDistance(x, y, a[0], a[1], b[0], b[1]));
    }
    return nearest;
}

// A shape in two layers: its outline colour, then `paint` one pixel inside.
void FillOutlined(ArtImage& image, const Inside& inside, const std::function<float(float, float)>& edge,
                  const Color& outline, const Paint& paint)
{
    image.Fill(0, 0, kIconSize, kIconSize, inside, outline);
    image.Fill(
        0, 0, kIconSize, kIconSize, [&](float x, float y) { return inside(x, y) && edge(x, y) >= 1; }, paint);
}

} // namespace

ArtImage DrawPlaySoundIcon()
{
    ArtImage image(kIconSize, kIconSize, {0, 0, 0, 0});
    const std::array<Point, 3> triangle = {{{4, 1.5f}, {4, 14.5f}, {14, 8}}};
    const auto inside = [&](float x, float y) {
        return InTriangle(x, y, triangle[0][0], triangle[0][1], triangle[1][0], triangle[1][1],
                          triangle[2][0], triangle[2][1]);
    };
    // Lit from the top left: light red there, deep red toward the tip and the bottom.
    FillOutlined(
        image, inside, [&](float x, float y) { return OutlineDistance(x, y, triangle); }, Rgb(120, 10, 10),
        [](int x, int y) {
            const float t = std::clamp((float(x) - 4 + float(y) - 2) / 18, 0.0f, 1.0f);
            return Mix(Rgb(255, 120, 100), Rgb(200, 20, 16), t);
        });
    return image;
}

ArtImage DrawOpenFolderIcon()
{
    ArtImage image(kIconSize, kIconSize, {0, 0, 0, 0});
    const Color outline = Rgb(124, 84, 16);
    // The back of the folder with its tab, upright.
    const std::array<Point, 6> back = {{{1, 2}, {6, 2}, {7, 4}, {13, 4}, {13, 14}, {1, 14}}};
    const auto inBack = [&](float x, float y) {
        return (x >= 1 && x < 13 && y >= 4 && y < 14) || InQuad(x, y, back[0], back[1], back[2], {1, 4});
    };
    FillOutlined(
        image, inBack, [&](float x, float y) { return OutlineDistance(x, y, back); }, outline,
        [](int, int y) { return Mix(Rgb(236, 186, 72), Rgb(206, 148, 40), float(y - 2) / 12); });
    // The front flap, tipped forward and open.
    const std::array<Point, 4> flap = {{{4, 7}, {15.5f, 7}, {13, 14}, {1, 14}}};
    FillOutlined(
        image, [&](float x, float y) { return InQuad(x, y, flap[0], flap[1], flap[2], flap[3]); },
        [&](float x, float y) { return OutlineDistance(x, y, flap); }, outline,
        [](int, int y) { return Mix(Rgb(255, 232, 140), Rgb(246, 196, 80), float(y - 7) / 7); });
    return image;
}

} // namespace art
