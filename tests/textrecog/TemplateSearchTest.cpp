// The picture search against the plain one on the pages the game-window search looks at: every
// region of every phase, the anchor and strip pictures and pieces cut from the page, several
// copies close together (which one comes first in raster order), decoys and noise.
#include "resources/ResourceIds.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"
#include "textrecog/RegionOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The search as written down: every candidate of the region in raster order, every pixel
// compared, black outside the capture.
bool PlainFind(const PixelImage& image, const PixelImage& needle, int left, int top, int right, int bottom,
               int tolerance, ImagePoint& centre)
{
    if (needle.IsEmpty() || tolerance < 0) return false;
    for (int y = top; y + needle.Height() - 1 <= bottom; ++y)
        for (int x = left; x + needle.Width() - 1 <= right; ++x) {
            bool match = true;
            for (int r = 0; r < needle.Height() && match; ++r)
                for (int c = 0; c < needle.Width() && match; ++c)
                    match = IsNearColor(image.GetPixel(x + c, y + r), needle.GetPixel(c, r), tolerance);
            if (match) {
                centre = {x + needle.Width() / 2, y + needle.Height() / 2};
                return true;
            }
        }
    return false;
}

void Paste(PixelImage& image, const PixelImage& picture, int left, int top)
{
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            image.SetPixel(left + x, top + y, picture.GetPixel(x, y));
}

void AddNoise(PixelImage& image, int amount, std::mt19937& random)
{
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const COLORREF c = image.GetPixel(x, y);
            COLORREF noisy = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int v = int(c >> shift & 0xFF) + int(random() % std::uint32_t(2 * amount + 1)) - amount;
                noisy |= COLORREF(std::clamp(v, 0, 255)) << shift;
            }
            image.SetPixel(x, y, noisy);
        }
}

struct Region
{
    int left, top, right, bottom;
};

// The regions of the game-window search's phases for a w x h window, and the tracking area.
std::vector<Region> PhaseRegions(int w, int h, ImagePoint anchor)
{
    return {{0, 0, w / 2, h / 2},
            {w / 2, 0, w, h / 2},
            {0, h / 2, w / 2, h},
            {w / 2, h / 2, w, h},
            {w / 2 - 30, 0, w / 2 + 30, h},
            {0, h / 2 - 30, w, h / 2 + 30},
            {anchor.x - 25, anchor.y - 25, anchor.x + 25, anchor.y + 25}};
}

void ExpectSameFind(const WindowCapture& capture, const PixelImage& needle, const Region& r, int tolerance,
                    const std::string& what)
{
    MatchToleranceScope scope(tolerance);
    ImagePoint expected{-9, -9}, actual{-9, -9};
    const bool want =
        PlainFind(capture.Image(), needle, r.left, r.top, r.right, r.bottom, tolerance, expected);
    EXPECT_EQ(FindTemplateInRegion(capture, needle, r.left, r.top, r.right, r.bottom, actual), want) << what;
    EXPECT_EQ(actual, expected) << what;
}

TEST(TemplateSearch, PagesOfEveryPhaseFindWhatThePlainSearchFinds)
{
    std::mt19937 random(5);
    const PixelImage anchor = LoadPictureResource(res::IDB_ANCHOR);
    const PixelImage strip = LoadPictureResource(res::IDB_PLAY_AGAIN_STRIP);
    const PixelImage hover = LoadPictureResource(res::IDB_PLAY_AGAIN_STRIP_HOVER);
    for (int round = 0; round < 12; ++round) {
        const int w = 700 + int(random() % 600), h = 560 + int(random() % 460);
        const sim::PageLayout layout{.width = w,
                                     .height = h,
                                     .originX = int(random() % std::uint32_t(w - 560)),
                                     .originY = int(random() % std::uint32_t(h - 500))};
        sim::Scene scene = sim::RandomScene(std::uint64_t(round));
        if (round % 3 == 1) scene.screen.kind = sim::ScreenKind::Final; // the Play Again strip shows
        PixelImage page = ToPixelImage(sim::RenderWindow(scene, layout));
        // More anchors, some a few rows apart so the later one in raster order is met first
        // on a scanned row, and damaged copies that fail late.
        const ImagePoint first{int(random() % std::uint32_t(w - 40)) + 10,
                               int(random() % std::uint32_t(h - 40)) + 10};
        Paste(page, anchor, first.x, first.y);
        Paste(page, anchor, first.x - 7 - int(random() % 20), first.y + 1 + int(random() % 12));
        PixelImage damaged = anchor;
        damaged.SetPixel(int(random() % 15), 14, 0x00FFFFFF);
        Paste(page, damaged, int(random() % std::uint32_t(w - 15)), int(random() % std::uint32_t(h - 15)));
        if (round % 4 == 3) AddNoise(page, 12, random);
        WindowCapture capture;
        capture.Set(page);
        // A piece of the page cut at random: its colours decide the plan, not ours.
        const int cx = int(random() % std::uint32_t(w - 30)), cy = int(random() % std::uint32_t(h - 30));
        const PixelImage cut =
            CropBitmap(page, cx, cy, cx + 3 + int(random() % 25), cy + 3 + int(random() % 25));
        for (const Region& r : PhaseRegions(w, h, first)) {
            const std::string where = "round " + std::to_string(round) + " region " + std::to_string(r.left) +
                                      "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                                      std::to_string(r.bottom);
            ExpectSameFind(capture, anchor, r, 25, "anchor, " + where);
            ExpectSameFind(capture, strip, r, 35, "strip, " + where);
            ExpectSameFind(capture, hover, r, 35, "hover strip, " + where);
            ExpectSameFind(capture, cut, r, int(random() % 40), "cut piece, " + where);
        }
        if (::testing::Test::HasFailure()) break;
    }
}

// Pictures where one colour shows in every row of the needle and often in the haystack: the
// scan that skips rows meets many candidates, and many matches lie close together.
TEST(TemplateSearch, CrowdedPicturesFindTheFirstMatchInRasterOrder)
{
    std::mt19937 random(6);
    for (int round = 0; round < 300; ++round) {
        const int w = 80 + int(random() % 200), h = 70 + int(random() % 120);
        const COLORREF background = 0x00F0F0F0, frame = 0x00603020 + COLORREF(random() % 8);
        PixelImage needle(3 + int(random() % 10), 3 + int(random() % 14));
        for (int y = 0; y < needle.Height(); ++y)
            for (int x = 0; x < needle.Width(); ++x)
                needle.SetPixel(
                    x, y, x == 0 || x == needle.Width() - 1 ? frame : COLORREF(random() % 3) * 0x00202020);
        PixelImage image(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.SetPixel(x, y, random() % 9 == 0 ? frame : background);
        for (int n = int(random() % 12); n > 0; --n)
            Paste(image, needle, int(random() % std::uint32_t(w)) - 2, int(random() % std::uint32_t(h)) - 2);
        if (round % 2) AddNoise(image, 3, random);
        WindowCapture capture;
        capture.Set(image);
        const int left = int(random() % 20), top = int(random() % 20);
        const Region regions[] = {
            {0, 0, w - 1, h - 1}, {left, top, w, h}, {left, top, w - 1 - left, h - 1 - top}};
        for (const Region& r : regions)
            ExpectSameFind(capture, needle, r, int(random() % 6), "round " + std::to_string(round));
        if (::testing::Test::HasFailure()) break;
    }
}

// Gradient needles (as the Play Again strip is) whose copies differ from them by up to the
// tolerance: the scan that widens one colour to its neighbours must still meet every copy.
TEST(TemplateSearch, GradientsWithinTheToleranceAreFound)
{
    std::mt19937 random(8);
    for (int round = 0; round < 200; ++round) {
        const int tolerance = 5 + int(random() % 30);
        PixelImage needle(2 + int(random() % 7), 8 + int(random() % 20));
        for (int y = 0; y < needle.Height(); ++y)
            for (int x = 0; x < needle.Width(); ++x)
                needle.SetPixel(x, y, 0x00103060 + COLORREF(y * 3) * 0x000100 + COLORREF(x == 0) * 0x300000);
        PixelImage image(300, 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                image.SetPixel(x, y, 0x00E8E8F0);
        for (int n = 1 + int(random() % 4); n > 0; --n) {
            // A copy with every channel moved by up to the tolerance.
            PixelImage copy = needle;
            for (int y = 0; y < copy.Height(); ++y)
                for (int x = 0; x < copy.Width(); ++x) {
                    COLORREF c = copy.GetPixel(x, y);
                    for (int shift = 0; shift < 24; shift += 8) {
                        const int v = int(c >> shift & 0xFF) + (random() % 2 ? tolerance : -tolerance);
                        c = (c & ~(0xFFu << shift)) | COLORREF(std::clamp(v, 0, 255)) << shift;
                    }
                    copy.SetPixel(x, y, c);
                }
            Paste(image, copy, int(random() % 290), int(random() % 180));
        }
        WindowCapture capture;
        capture.Set(image);
        ExpectSameFind(capture, needle, {0, 0, 299, 199}, tolerance, "round " + std::to_string(round));
        if (::testing::Test::HasFailure()) break;
    }
}

// The colour count of a region reaching outside the capture counts the black outside, as the
// cut does, without cutting.
TEST(TemplateSearch, RegionColourCountsAgreeWithCountingTheCut)
{
    std::mt19937 random(7);
    const COLORREF colors[] = {0x00000000, 0x00050505, 0x00212121, 0x000096FF, 0x00FFFFFF};
    PixelImage image(60, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            image.SetPixel(x, y, colors[random() % 5] + COLORREF(random() % 3));
    WindowCapture capture;
    capture.Set(image);
    for (int round = 0; round < 3000; ++round) {
        const int l = int(random() % 80) - 10, t = int(random() % 60) - 10;
        const int r = l + int(random() % 70) - 5, b = t + int(random() % 50) - 5;
        const COLORREF color = colors[random() % 5];
        const int tolerance = int(random() % 40) - 2;
        EXPECT_EQ(CountColorInRegion(capture, color, l, t, r, b, tolerance),
                  CountColor(CaptureRect(capture, l, t, r, b), color, tolerance))
            << l << "," << t << "," << r << "," << b << " colour " << color << " tolerance " << tolerance;
        if (::testing::Test::HasFailure()) break;
    }
}

} // namespace
