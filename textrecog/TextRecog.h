#pragma once
// A small fixed-font recogniser: a rectangle of the window capture is reduced to two colours,
// split into glyphs at blank columns, and each glyph's run signature (the run lengths of each
// row) is compared with the templates of a glyph set.
#include "textrecog/WindowCapture.h"
#include "textrecog/GlyphTable.h"
#include "textrecog/PixelImage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TextRecog
{
public:
    TextRecog() = default;
    virtual ~TextRecog() = default;

    // The capture the following readings cut from (it must outlive them) and the glyph set.
    void SetSource(const WindowCapture& source, std::int32_t glyphSetId);

    // The characters of the glyphs in the inclusive rectangle, left to right; "." for a glyph no
    // template accepts. A glyph touching the rectangle's left edge, or the search start, without a
    // blank column before it is skipped; one reaching the right edge ends the reading unread.
    // `step` sets where the next glyph is searched (1: from the blank column ending the last one);
    // trimRows cuts each glyph to the rows holding text, searching all rows but the last.
    std::string ReadText(int left, int top, int right, int bottom, COLORREF textColor, COLORREF backColor,
                         int tolerance, int step, bool trimRows) const;

    // The character of one glyph image (blank column on either side); "." when no template
    // accepts it, when it holds no text, or when the glyph set is unknown.
    char RecogniseGlyph(const PixelImage& glyph, COLORREF textColor, COLORREF backColor, int tolerance) const;

    // The blank column just before the first glyph that follows a blank column, searching from
    // startColumn; -1 when there is none.
    static int FindGlyphStart(const PixelImage& mask, int width, int height, int startColumn, COLORREF color);
    // The first blank column from startColumn on; -1 when there is none.
    static int FindGlyphEnd(const PixelImage& mask, int width, int height, int startColumn, COLORREF color);

    // The digits of `text` folded into a number (other characters skipped), negated when the text
    // starts with "-"; wraps like 32-bit arithmetic on overflow.
    static std::int32_t ToNumber(std::string_view text);

    // The run signature of a two-colour image: each row's run lengths closed by 0, then -1.
    static std::vector<std::int32_t> RunSignature(const PixelImage& image, COLORREF backColor);

private:
    const WindowCapture* m_pSource = nullptr;
    std::int32_t m_nGlyphSetId = kBuiltInGlyphSet;
};
