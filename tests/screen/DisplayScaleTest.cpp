// Game areas enlarged as browsers enlarge them, brought back to the game's own pixels.
#include "screen/DisplayScale.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"
#include "textrecog/WindowCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// The largest difference of any colour byte between `a` and the same-sized `b`.
int LargestDifference(const PixelImage& a, const PixelImage& b)
{
    int most = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int shift = 0; shift < 24; shift += 8)
                most = std::max(most, std::abs(int(a.GetPixel(x, y) >> shift & 0xFF) -
                                               int(b.GetPixel(x, y) >> shift & 0xFF)));
    return most;
}

struct EnlargedCase
{
    double factor;
    double phase;
    ScaleFilter filter;
};

class EnlargedGameArea : public ::testing::TestWithParam<EnlargedCase>
{
};

TEST_P(EnlargedGameArea, ComesBackWithinAFewLevelsOfEveryPixel)
{
    const auto [factor, phase, filter] = GetParam();
    const PixelImage game = ToPixelImage(sim::RenderGameArea(sim::RandomScene(5)));
    const PixelImage device = Enlarge(game, factor, filter, phase, phase);
    const DisplayScale scale{factor, filter, phase, phase};
    PixelImage back(game.Width(), game.Height());
    Unscale(PixelRows::Of(device), 0, 0, scale, 0, 0, PixelRows::Of(back));
    // The edges have fewer device pixels to go on; the inside is what the game is read from.
    const PixelImage inside = CropBitmap(back, 2, 2, game.Width() - 3, game.Height() - 3);
    const PixelImage truth = CropBitmap(game, 2, 2, game.Width() - 3, game.Height() - 3);
    EXPECT_LE(LargestDifference(inside, truth), 2);
}

INSTANTIATE_TEST_SUITE_P(Factors, EnlargedGameArea,
                         ::testing::Values(EnlargedCase{1.25, 0.0, ScaleFilter::Smooth},
                                           EnlargedCase{1.25, 0.5, ScaleFilter::Smooth},
                                           EnlargedCase{1.5, 0.0, ScaleFilter::Smooth},
                                           EnlargedCase{1.75, 0.25, ScaleFilter::Smooth},
                                           EnlargedCase{2.0, 0.0, ScaleFilter::Smooth},
                                           EnlargedCase{1.5, 0.0, ScaleFilter::Sharp},
                                           EnlargedCase{1.25, 0.75, ScaleFilter::Sharp}));

} // namespace
