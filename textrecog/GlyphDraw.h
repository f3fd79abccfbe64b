#pragma once
// The shapes of the built-in digit glyphs, for anything that has to write text the recogniser
// reads back (the reference game writes its result with them).
#include "textrecog/PixelImage.h"

#include <string>
#include <vector>

inline constexpr int kGlyphTemplateCount = 45;
// Sizes by height: 0 is 13 rows, 1 is 10 rows, 2 is 9 rows.
inline constexpr int kGlyphSizeCount = 3;
inline constexpr int kGlyphHeights[kGlyphSizeCount] = {13, 10, 9};

// Template `templateNumber` (1 to 45, table order) as rows of '#' (text) and '.' (background),
// top row first, including the blank column on either side; empty for any other number.
std::vector<std::string> GlyphRows(int templateNumber);

// The character template `templateNumber` stands for; '\0' for an unknown number.
char GlyphCharacter(int templateNumber);

// The first template in table order that draws `character` at the height of `size`; -1 when the
// set has none (the 10-row size has no "5" and no "6").
int GlyphTemplateFor(char character, int size);

// Draws template `templateNumber` with its top-left corner (the blank column's top) at (x, y).
void DrawGlyph(PixelImage& image, int templateNumber, int x, int y, COLORREF text = 0x00FFFFFF,
               COLORREF back = 0x00000000);
