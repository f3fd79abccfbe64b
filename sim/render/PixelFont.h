#pragma once
// The reference game's lettering: a 5 x 7 pixel font, scaled by whole pixels.
#include "engine/CExtBitmap.h"

#include <string_view>

namespace sim::font {

inline constexpr int kRows = 7;

struct Style
{
    COLORREF color = 0;
    int scaleX = 1;
    int scaleY = 1;
    bool bold = false;   // every stroke one pixel wider
    int spacing = 1;     // blank font pixels between letters
    bool shadow = false; // a copy one pixel down-right in `shadowColor` under the text
    COLORREF shadowColor = 0;
};

// The rows of `c` ('#' ink, '.' blank), 5 columns each; null for a character the font lacks.
const char* const* GlyphOf(char c);

// Width in pixels of `text` drawn in `style`.
int TextWidth(std::string_view text, const Style& style);
// Draws `text` with its top-left corner at (x, y); returns the x just past the text.
int DrawText(CExtBitmap& image, int x, int y, std::string_view text, const Style& style);
// Draws `text` centred on column `cx`.
void DrawTextCentred(CExtBitmap& image, int cx, int y, std::string_view text, const Style& style);

} // namespace sim::font
