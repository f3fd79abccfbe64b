#pragma once
// Capital letters drawn as round-ended strokes, for the labels of the skin and the buttons.
// Glyphs are polylines in a box 6 units tall; they are scaled to any cap height and filled
// with the sampled shapes of ArtImage, so the lettering is smooth at small sizes.
#include "art/ArtImage.h"

#include <string_view>

namespace art {

struct LabelStyle
{
    float capHeight = 8;  // pixels
    float stroke = 1.6f;  // pixels
    float spacing = 1.5f; // pixels between letters (a space is three times as wide)
};

// Width of `text` in pixels (letters the font lacks count as spaces).
float LabelWidth(std::string_view text, const LabelStyle& style);
// Draws `text` with the top of its capitals at `top`, starting at `left`.
void DrawLabel(ArtImage& image, float left, float top, std::string_view text, const LabelStyle& style,
               const Color& color);
// Draws `text` centred on column `cx`.
void DrawLabelCentred(ArtImage& image, float cx, float top, std::string_view text, const LabelStyle& style,
                      const Color& color);

} // namespace art
