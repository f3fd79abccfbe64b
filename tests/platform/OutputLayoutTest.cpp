// The plane of device pixels made from a compositor's output layout: outputs of any scale side
// by side without overlap, each with its own pixels, and device pixels back to logical places.
#include "platform/wayland/OutputLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each place is a logical position, a logical size and a size in device pixels. Areas holds the
// expected device-pixel rectangle of each output, in the same order.
struct LayoutCase
{
    std::string name;
    std::vector<OutputPlace> outputs;
    std::vector<Rect> areas;
};

TEST(OutputLayout, OutputsKeepTheirPixelsAndNeverOverlap)
{
    // An area's corner is (logical position − layout minimum) × the largest scale, and its size is
    // the output's own pixels. In the 150 % case, 1280 × 1.5 = 1920. In the fourth case, (0 + 200,
    // 0 + 800) = (200, 800). An output with no size gets an empty area and moves nothing else.
    const LayoutCase cases[] = {
        {"100 % then 200 % to its right",
         {{{0, 0}, {1280, 1024}, {1280, 1024}}, {{1280, 0}, {1280, 1024}, {2560, 2048}}},
         {{0, 0, 1280, 1024}, {2560, 0, 5120, 2048}}},
        {"200 % then 100 % to its right",
         {{{0, 0}, {1280, 1024}, {2560, 2048}}, {{1280, 0}, {1280, 1024}, {1280, 1024}}},
         {{0, 0, 2560, 2048}, {2560, 0, 3840, 1024}}},
        {"150 % to the right",
         {{{0, 0}, {1280, 1024}, {1280, 1024}}, {{1280, 0}, {1280, 1024}, {1920, 1536}}},
         {{0, 0, 1280, 1024}, {1920, 0, 3840, 1536}}},
        {"one above the other, the layout not starting at 0",
         {{{0, 0}, {1280, 1024}, {1280, 1024}}, {{-200, -800}, {1280, 800}, {1280, 800}}},
         {{200, 800, 1480, 1824}, {0, 0, 1280, 800}}},
        {"an output that has no size yet",
         {{{0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {1280, 1024}, {1280, 1024}}},
         {{}, {0, 0, 1280, 1024}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OutputLayout(c.outputs).Areas(), c.areas);
    }
}

TEST(OutputLayout, ADevicePixelsCentreInTheCompositorsLayout)
{
    const OutputLayout layout({{{0, 0}, {1280, 1024}, {1280, 1024}}, {{1280, 0}, {1280, 1024}, {1920, 1536}}});
    EXPECT_EQ(layout.Logical(), (Rect{0, 0, 2560, 1024}));
    EXPECT_DOUBLE_EQ(layout.MaxScale(), 1.5);
    // The pixel is taken relative to its output's area, plus half a pixel for its centre, divided
    // by that output's own scale and added to its logical position. For example, (1923 − 1920 +
    // 0.5) / 1.5 + 1280.
    const struct
    {
        std::size_t output;
        Point pixel;
        double x, y;
    } points[] = {{0, {0, 0}, 0.5, 0.5}, {0, {1279, 10}, 1279.5, 10.5}, {1, {1920, 0}, 1280 + 0.5 / 1.5, 0.5 / 1.5},
                  {1, {1923, 1535}, 1280 + 3.5 / 1.5, 1535.5 / 1.5}};
    for (const auto& p : points) {
        double x = 0, y = 0;
        layout.ToLogical(p.output, p.pixel, x, y);
        EXPECT_DOUBLE_EQ(x, p.x) << p.pixel.x << "," << p.pixel.y;
        EXPECT_DOUBLE_EQ(y, p.y) << p.pixel.x << "," << p.pixel.y;
    }
}

} // namespace
