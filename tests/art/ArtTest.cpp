// Quorrel's own artwork follows the skin layout: each region of the skin has its colour at the
// places the window uses, the faces tell their states apart, the icon is see-through around
// its tile at every size.
#include "app/SkinLayout.h"
#include "art/QuorrelArt.h"

#include <gtest/gtest.h>

namespace {

using art::ArtImage;
using art::Color;

// Coarse colour classes, enough to tell the skin's regions and the button states apart.
enum class Tone { Dark, LightBlue, Brown, Green, Grey, Other };

// Readable tone names for failure messages. Other falls out of the switch to the same "other".
const char* Name(Tone tone)
{
    switch (tone) {
    case Tone::Dark:
        return "dark";
    case Tone::LightBlue:
        return "light blue";
    case Tone::Brown:
        return "brown";
    case Tone::Green:
        return "green";
    case Tone::Grey:
        return "grey";
    case Tone::Other:
        break;
    }
    return "other";
}

// The order of the tests matters: green is checked before dark, so a deep green still counts as
// green. For example, (200, 200, 200) is not green, not dark and has no blue or red lead, so it
// reaches the grey test, passes with channel differences under 8, and counts as Grey.
Tone ToneOf(const Color& c)
{
    const float light = (c.r + c.g + c.b) / 3;
    if (c.g > c.r + 20 && c.g > c.b + 20) return Tone::Green;
    if (light < 64) return Tone::Dark;
    if (c.b > c.r + 30 && c.g > c.r + 20 && light > 150) return Tone::LightBlue;
    if (c.r > c.g + 20 && c.g > c.b + 10 && light < 140) return Tone::Brown;
    if (std::abs(c.r - c.g) < 8 && std::abs(c.g - c.b) < 8) return Tone::Grey;
    return Tone::Other;
}

// A named box of the skin that must be one tone at every pixel inside it.
struct Region
{
    const char* what;
    skin::Box box;
    Tone tone;
};

TEST(SkinArt, EveryRegionHasItsToneWhereTheLayoutPutsIt)
{
    const ArtImage skinPicture = art::DrawSkin();
    ASSERT_EQ(skinPicture.Width(), skin::kWidth);
    ASSERT_EQ(skinPicture.Height(), skin::kHeight);
    // Inner parts of each region (rims and rounded corners left out).
    const Region regions[] = {
        {"display left of its plate", {4, 4, 70, 170}, Tone::Dark},
        {"display below its plate", {4, 16, 218, 158}, Tone::Dark},
        {"statistics bar 1, left", {7, 191, 100, 11}, Tone::LightBlue},
        {"statistics bar 1, right", {116, 191, 104, 11}, Tone::LightBlue},
        {"statistics bar 2", {7, 211, 100, 12}, Tone::LightBlue},
        {"line between the bars", {8, 204, 210, 2}, Tone::Brown},
        {"frame line above the field", {4, skin::kFieldTop - 1, 218, 1}, Tone::LightBlue},
        {"frame line below the field", {4, skin::kFieldBottom, 218, 1}, Tone::LightBlue},
        {"field between the button columns", {109, 236, 9, 62}, Tone::Brown},
        {"field between the button rows", {12, 265, 200, 4}, Tone::Brown},
        {"show hint place", skin::Box{14, 239, 90, 21}, Tone::Green},
        {"play hint place", skin::Box{14, 274, 90, 21}, Tone::Green},
        {"start place", skin::Box{123, 239, 90, 21}, Tone::Green},
        {"collapse place", skin::Box{123, 274, 90, 21}, Tone::Green},
        {"status strip", {7, skin::kStatusTop + 2, 212, 11}, Tone::LightBlue},
        {"frame below the strip", {3, skin::kStatusBottom, 221, 2}, Tone::Dark},
    };
    // Every pixel of every box is compared. The goto leaves all three loops at once, so the report
    // names the first pixel found off its tone.
    for (const Region& region : regions)
        for (int y = region.box.top; y < region.box.Bottom(); ++y)
            for (int x = region.box.left; x < region.box.Right(); ++x)
                if (ToneOf(skinPicture.At(x, y)) != region.tone) {
                    ADD_FAILURE() << region.what << ": (" << x << ", " << y << ") is "
                                  << Name(ToneOf(skinPicture.At(x, y))) << ", not " << Name(region.tone);
                    goto next;
                }
next:;
    // The caption plates: brown with light lettering, where the layout says.
    for (const skin::Box& plate : {skin::kDisplayPlate, skin::kStatsPlate}) {
        // Counts the pixels of each tone on the caption plate.
        int light = 0, brown = 0;
        for (int y = plate.top; y < plate.Bottom(); ++y)
            for (int x = plate.left; x < plate.Right(); ++x) {
                const Tone tone = ToneOf(skinPicture.At(x, y));
                light += tone == Tone::LightBlue;
                brown += tone == Tone::Brown;
            }
        // More than a fifth of the plate must be brown. For a 100 by 10 plate that is over 200
        // pixels.
        EXPECT_GT(brown, plate.width * plate.height / 5) << plate.top;
        // The light-blue lettering must exceed the plate's width in pixels, i.e. more than one
        // full row's worth. A failure is labelled by the plate's top.
        EXPECT_GT(light, plate.width) << plate.top;
    }
}

TEST(SkinArt, FacesAreButtonSizedAndTellTheirStatesApart)
{
    const art::Face faces[] = {art::Face::Normal, art::Face::Hover, art::Face::Pressed, art::Face::Disabled};
    std::vector<float> greens;
    for (const art::Face face : faces) {
        const ArtImage picture = art::DrawButtonFace("AUTOPLAY", art::Symbol::Play, face);
        ASSERT_EQ(picture.Width(), skin::kButtonWidth);
        ASSERT_EQ(picture.Height(), skin::kButtonHeight);
        // Body colour away from the label, and how many label pixels there are.
        const Color body = picture.At(6, 22);
        int ink = 0;
        for (int y = 8; y < 21; ++y)
            for (int x = 10; x < 90; ++x)
                ink += picture.At(x, y).r > 200 && picture.At(x, y).g > 200;
        EXPECT_GT(ink, 60) << "the label is written";
        // A disabled face must look grey, and every other state green. The green faces' channel
        // sums are stored in the array's order: Normal, Hover, Pressed.
        if (face == art::Face::Disabled) {
            EXPECT_EQ(ToneOf(body), Tone::Grey);
        } else {
            EXPECT_EQ(ToneOf(body), Tone::Green);
            greens.push_back(body.r + body.g + body.b);
        }
    }
    // Hover lighter, pressed darker than normal.
    EXPECT_GT(greens[1], greens[0]);
    EXPECT_LT(greens[2], greens[0]);
}

TEST(SkinArt, IconIsSeeThroughAroundItsTileAtEverySize)
{
    // At every size, both corners are fully transparent while the centre and a point an eighth of
    // the way down are fully opaque. At size 16 that point is (8, 2).
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const ArtImage icon = art::DrawAppIcon(size);
        ASSERT_EQ(icon.Width(), size);
        ASSERT_EQ(icon.Height(), size);
        EXPECT_EQ(icon.At(0, 0).a, 0) << size;
        EXPECT_EQ(icon.At(size - 1, size - 1).a, 0) << size;
        EXPECT_EQ(icon.At(size / 2, size / 2).a, 1) << size;
        EXPECT_EQ(icon.At(size / 2, size / 8).a, 1) << size;
    }
}

TEST(SkinArt, DialogIconsAreARedPlayTriangleAndAYellowFolder)
{
    // Counts the pixels with alpha above one half in column x.
    const auto opaqueIn = [](const ArtImage& icon, int x) {
        int count = 0;
        for (int y = 0; y < icon.Height(); ++y)
            count += icon.At(x, y).a > 0.5f ? 1 : 0;
        return count;
    };
    const ArtImage play = art::DrawPlaySoundIcon();
    ASSERT_EQ(play.Width(), 16);
    ASSERT_EQ(play.Height(), 16);
    EXPECT_EQ(play.At(0, 0).a, 0);
    EXPECT_EQ(play.At(15, 15).a, 0);
    const Color middle = play.At(7, 8);
    EXPECT_EQ(middle.a, 1);
    EXPECT_GT(middle.r, middle.g + 100);
    EXPECT_GT(middle.r, middle.b + 100);
    // Column 5 must have more than three times the opaque pixels of column 12, so the triangle
    // narrows from left to right.
    EXPECT_GT(opaqueIn(play, 5), 3 * opaqueIn(play, 12)) << "wide on the left, the tip on the right";

    const ArtImage folder = art::DrawOpenFolderIcon();
    ASSERT_EQ(folder.Width(), 16);
    ASSERT_EQ(folder.Height(), 16);
    EXPECT_EQ(folder.At(15, 0).a, 0) << "nothing right of the tab";
    EXPECT_EQ(folder.At(0, 15).a, 0);
    // Two points inside the folder's body must be opaque and yellowish: strong red and green, weak
    // blue.
    for (const auto& [x, y] : {std::pair{3, 5}, std::pair{8, 11}}) {
        const Color c = folder.At(x, y);
        EXPECT_EQ(c.a, 1) << x << ", " << y;
        EXPECT_TRUE(c.r > 200 && c.g > 140 && c.b < 150) << "yellow at " << x << ", " << y;
    }
}

} // namespace
