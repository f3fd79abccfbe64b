// The skin: a tiled display under a DISPLAY plate, the statistics bars under a STATS plate,
// the brown button field with its four places, and the status strip.
#include "app/SkinLayout.h"
#include "art/Palette.h"
#include "art/QuorrelArt.h"
#include "art/StrokeFont.h"

#include <algorithm>
#include <cmath>

namespace art {
namespace {

using namespace palette;

constexpr int kTileSize = 11;

void FillRound(ArtImage& image, float left, float top, float right, float bottom, float radius,
               const Paint& paint)
{
    image.Fill(
        int(std::floor(left)), int(std::floor(top)), int(std::ceil(right)), int(std::ceil(bottom)),
        [=](float x, float y) { return InRoundRect(x, y, left, top, right, bottom, radius); }, paint);
}

Paint Gradient(float top, float bottom, Color from, Color to)
{
    return [=](int, int y) {
        return Mix(from, to, std::clamp((float(y) + 0.5f - top) / (bottom - top), 0.0f, 1.0f));
    };
}

// Bevelled square tiles, a little lighter towards the middle of the display.
void DrawDisplay(ArtImage& image)
{
    constexpr int left = 3, top = 3, right = skin::kWidth - 3, bottom = skin::kDisplayBottom - 3;
    const float cx = (left + right) / 2.0f, cy = (top + bottom) / 2.0f;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const int tx = (x - left) % kTileSize, ty = (y - top) % kTileSize;
            Color c = kTile;
            if (tx == 0 || ty == 0) c = kTileLight;
            if (tx == kTileSize - 1 || ty == kTileSize - 1) c = kTileDark;
            const float dx = (float(x) - cx) / (right - left), dy = (float(y) - cy) / (bottom - top);
            const float glow = std::max(0.0f, 1 - 2.2f * std::sqrt(dx * dx + dy * dy));
            image.Set(x, y, Mix(c, Rgb(60, 84, 120), 0.35f * glow));
        }
    // A light-blue line around it, a dark one outside that.
    for (int x = left - 1; x <= right; ++x) {
        image.Set(x, top - 1, kBlueDeep);
        image.Set(x, bottom, kBlueDeep);
    }
    for (int y = top - 1; y <= bottom; ++y) {
        image.Set(left - 1, y, kBlueDeep);
        image.Set(right, y, kBlueDeep);
    }
}

// A brown plate with a light rim carrying a caption; `openTop` runs it off the top edge.
void DrawPlate(ArtImage& image, const skin::Box& box, const char* caption, bool openTop)
{
    const float top = openTop ? float(box.top) - 6 : float(box.top);
    const float l = float(box.left), r = float(box.Right()), b = float(box.Bottom());
    FillRound(image, l, top, r, b, 4, [](int, int) { return kBlueDeep; });
    FillRound(image, l + 1, top + 1, r - 1, b - 1, 3, Gradient(float(box.top), b, kBlueLight, kBlue));
    FillRound(image, l + 2, top + 2, r - 2, b - 2, 2,
              Gradient(float(box.top), b, Rgb(132, 92, 60), kBrownDark));
    const LabelStyle style{.capHeight = 7, .stroke = 1.3f, .spacing = 1.3f};
    const float textTop =
        float(box.top) + (float(box.height) - style.capHeight) / 2 + (openTop ? 0.5f : 0.0f);
    DrawLabelCentred(image, (l + r) / 2, textTop + 0.6f, caption, style, Rgb(20, 12, 8, 0.8f));
    DrawLabelCentred(image, (l + r) / 2, textTop, caption, style, kBlueLight);
}

// A light-blue bar with a darker rim and a soft sheen on its upper half.
void DrawBar(ArtImage& image, const skin::Box& box)
{
    const float l = float(box.left), t = float(box.top), r = float(box.Right()), b = float(box.Bottom());
    FillRound(image, l, t, r, b, 3, [](int, int) { return kBlueDeep; });
    FillRound(image, l + 1, t + 1, r - 1, b - 1, 2, Gradient(t, b, kBlueLight, kBlue));
}

void DrawStats(ArtImage& image)
{
    image.FillRect(3, skin::kStatsTop, skin::kWidth - 6, skin::kStatsBottom - skin::kStatsTop, kBrown);
    DrawBar(image, skin::kStatsBar1);
    DrawBar(image, skin::kStatsBar2);
    // The thin brown line between the bars, darker in its middle.
    image.FillRect(4, skin::kStatsBar1.Bottom() + 2, skin::kWidth - 8, 1, kBrownDark);
    // The upper bar holds two columns of numbers; the lower one a single long line.
    image.FillRect(skin::kStatsDividerX, skin::kStatsBar1.top + 3, 1, skin::kStatsBar1.height - 6,
                   Mix(kBlue, kBlueDeep, 0.6f));
}

// The field; each button place gets a dark rim, and with `green` the button's own shape.
void DrawButtonField(ArtImage& image, bool green)
{
    constexpr int left = 3, right = skin::kWidth - 3;
    image.FillRect(left, skin::kFieldTop - 1, right - left, skin::kFieldBottom - skin::kFieldTop + 2, kBlue);
    image.FillRect(left + 1, skin::kFieldTop, right - left - 2, skin::kFieldBottom - skin::kFieldTop, kBrown);
    image.FillRect(left + 1, skin::kFieldTop, right - left - 2, 1, kBrownDark);
    for (const skin::Box& place :
         {skin::kShowHintButton, skin::kStartButton, skin::kPlayHintButton, skin::kCollapseButton}) {
        const float l = float(place.left), t = float(place.top), r = float(place.Right()),
                    b = float(place.Bottom());
        FillRound(image, l - 1, t - 1, r + 1, b + 1, 6, [](int, int) { return kSocket; });
        if (green)
            FillRound(image, l, t, r, b, 5,
                      Gradient(t, b, Mix(kGreen, kSocket, 0.35f), Mix(kGreen, kSocket, 0.6f)));
    }
}

void DrawStatusStrip(ArtImage& image)
{
    DrawBar(image, {4, skin::kStatusTop, skin::kWidth - 8, skin::kStatusBottom - skin::kStatusTop});
    image.FillRect(4, skin::kHeight - 3, skin::kWidth - 8, 1, kFrameLight);
}

ArtImage DrawSkinPicture(bool greenPlaces)
{
    ArtImage image(skin::kWidth, skin::kHeight, kFrame);
    // A bevel line just inside the picture's edge.
    image.FillRect(1, 0, 1, skin::kHeight, kFrameLight);
    image.FillRect(skin::kWidth - 2, 0, 1, skin::kHeight, kFrameLight);
    DrawDisplay(image);
    DrawStats(image);
    DrawButtonField(image, greenPlaces);
    DrawStatusStrip(image);
    DrawPlate(image, skin::kDisplayPlate, "DISPLAY", true);
    DrawPlate(image, skin::kStatsPlate, "STATS", false);
    return image;
}

} // namespace

ArtImage DrawSkin()
{
    return DrawSkinPicture(true);
}

ArtImage DrawButtonBackdrop()
{
    const ArtImage skinPicture = DrawSkinPicture(false);
    const skin::Box& place = skin::kShowHintButton; // every place has the same surroundings
    ArtImage backdrop(place.width, place.height, {});
    for (int y = 0; y < place.height; ++y)
        for (int x = 0; x < place.width; ++x)
            backdrop.Set(x, y, skinPicture.At(place.left + x, place.top + y));
    return backdrop;
}

} // namespace art
