// The program icon: one of the game's round creatures, amber with two stalks, looking out of
// a dark-blue rounded tile. Drawn from unit coordinates, so every size is sharp; the smallest
// sizes leave out the thin stalks and get larger eyes.
#include "art/Palette.h"
#include "art/QuorrelArt.h"

#include <algorithm>
#include <cmath>

namespace art {

ArtImage DrawAppIcon(int size)
{
    ArtImage image(size, size, {0, 0, 0, 0});
    const float s = float(size);
    const bool small = size <= 24;
    const auto fill = [&](const Inside& inside, const Paint& paint) {
        image.Fill(0, 0, size, size, inside, paint);
    };
    const auto solid = [](Color c) { return [c](int, int) { return c; }; };
    const float px = 1 / s; // one pixel in unit coordinates

    // The tile: a rim, then a vertical gradient with a soft light at the top.
    const float inset = std::max(0.03f, px);
    fill([&](float x,
             float y) { return InRoundRect(x / s, y / s, inset, inset, 1 - inset, 1 - inset, 0.22f); },
         solid(Rgb(14, 20, 40)));
    const float rim = std::max(0.02f, px);
    fill(
        [&](float x, float y) {
            return InRoundRect(x / s, y / s, inset + rim, inset + rim, 1 - inset - rim, 1 - inset - rim,
                               0.2f);
        },
        [&](int, int y) {
            const float t = (float(y) + 0.5f) / s;
            return Mix(Rgb(62, 96, 160), Rgb(22, 32, 66), std::clamp((t - 0.05f) / 0.9f, 0.0f, 1.0f));
        });

    // The creature's body, lit from the upper left, with a darker outline.
    const float cx = 0.5f, cy = small ? 0.56f : 0.6f, r = small ? 0.33f : 0.27f;
    const float line = std::max(0.028f, 0.9f * px);
    if (!small) {
        // Stalks first, so the body covers their roots.
        for (const float side : {-1.0f, 1.0f}) {
            const float bx = cx + side * 0.08f, by = cy - r + 0.06f, tx = cx + side * 0.15f, ty = 0.17f;
            fill([&](float x,
                     float y) { return SegmentDistance(x / s, y / s, bx, by, tx, ty) <= 0.025f + line / 2; },
                 solid(Rgb(120, 64, 16)));
            fill([&](float x, float y) { return SegmentDistance(x / s, y / s, bx, by, tx, ty) <= 0.025f; },
                 solid(Rgb(232, 150, 40)));
            fill(
                [&](float x, float y) { return InEllipse(x / s, y / s, tx, ty, 0.06f + line, 0.06f + line); },
                solid(Rgb(120, 64, 16)));
            fill([&](float x, float y) { return InEllipse(x / s, y / s, tx, ty, 0.06f, 0.06f); },
                 [&](int x, int y) {
                     const float d = std::hypot((float(x) + 0.5f) / s - (tx - 0.02f),
                                                (float(y) + 0.5f) / s - (ty - 0.02f));
                     return Mix(Rgb(255, 236, 150), Rgb(240, 170, 50), std::clamp(d / 0.06f, 0.0f, 1.0f));
                 });
        }
    }
    fill([&](float x, float y) { return InEllipse(x / s, y / s, cx, cy, r + line, r + line); },
         solid(Rgb(120, 64, 16)));
    fill([&](float x, float y) { return InEllipse(x / s, y / s, cx, cy, r, r); },
         [&](int x, int y) {
             const float d = std::hypot((float(x) + 0.5f) / s - (cx - 0.35f * r),
                                        (float(y) + 0.5f) / s - (cy - 0.4f * r));
             const float t = std::clamp(d / (1.5f * r), 0.0f, 1.0f);
             return t < 0.5f ? Mix(Rgb(255, 228, 120), Rgb(248, 190, 56), t * 2)
                             : Mix(Rgb(248, 190, 56), Rgb(214, 120, 28), (t - 0.5f) * 2);
         });

    // Eyes: white with dark pupils looking up a little to the right.
    const float ey = cy - (small ? 0.04f : 0.03f), ex = small ? 0.14f : 0.095f;
    const float erx = small ? 0.11f : 0.065f, ery = small ? 0.13f : 0.08f;
    for (const float side : {-1.0f, 1.0f}) {
        const float x0 = cx + side * ex;
        fill([&](float x, float y) { return InEllipse(x / s, y / s, x0, ey, erx, ery); },
             solid(Rgb(252, 252, 248)));
        fill(
            [&](float x, float y) {
                return InEllipse(x / s, y / s, x0 + 0.25f * erx, ey - 0.1f * ery, 0.6f * erx, 0.6f * erx);
            },
            solid(Rgb(30, 22, 40)));
        if (!small)
            fill(
                [&](float x, float y) {
                    return InEllipse(x / s, y / s, x0 + 0.05f * erx, ey - 0.35f * ery, 0.18f * erx,
                                     0.18f * erx);
                },
                solid(Rgb(255, 255, 255)));
    }
    // A small smile.
    if (!small)
        fill(
            [&](float x, float y) {
                const float ux = x / s, uy = y / s;
                const float d = std::hypot(ux - cx, uy - (cy + 0.02f));
                return uy > cy + 0.1f && std::fabs(d - 0.13f) <= std::max(0.016f, 0.6f * px);
            },
            solid(Rgb(110, 52, 14)));
    return image;
}

} // namespace art
