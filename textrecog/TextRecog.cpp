/*
 * Reads fixed-font text from the capture given to SetSource. ReadText reduces the rectangle to a
 * two-colour mask and walks it glyph by glyph with FindGlyphStart and FindGlyphEnd. It cuts each
 * glyph from the capture again, with a blank column on either side, for RecogniseGlyph.
 * RecogniseGlyph turns the glyph into a run signature and tries the glyph set's templates in
 * order; the first one Accepts takes gives the character. Until SetSource is called, ReadText
 * returns an empty string.
 */
#include "textrecog/TextRecog.h"

#include "textrecog/ImageOps.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool ColumnHasColor(const PixelImage& mask, int height, int x, COLORREF color)
{
    for (int y = 0; y < height; ++y)
        if (mask.GetPixel(x, y) == color) return true;
    return false;
}

// Compares a signature with one template; true when the template accepts it.
bool Accepts(const std::int32_t* s, const std::int32_t* p, const GlyphSetView& set)
{
    // `different` counts runs whose lengths differ by more than runTolerance, and `structure`
    // counts rows whose run counts differ; both are checked only when the two signatures end
    // together.
    int different = 0, structure = 0;
    for (;;) {
        if (*s < 0 && *p < 0) return different <= set.runTolerance && structure <= set.structureTolerance;
        // Signatures with different numbers of rows never match.
        if (*s < 0 || *p < 0) return false;
        // A row with a different number of runs is skipped to its end on the longer side.
        if (*s == 0 && *p != 0) {
            // The side with fewer runs reaches its closing 0 first; the other side skips to its
            // own closing 0, so both resume on the next row together and the row counts once.
            ++structure;
            while (*p > 0)
                ++p;
        } else if (*p == 0 && *s != 0) {
            ++structure;
            while (*s > 0)
                ++s;
        }
        if (*s < 0 || *p < 0) continue; // only a malformed template ends without a closing 0
        if (std::abs(*s - *p) > set.runTolerance) ++different;
        ++s;
        ++p;
    }
}

} // namespace

void TextRecog::SetSource(const WindowCapture& source, std::int32_t glyphSetId)
{
    m_pSource = &source;
    m_nGlyphSetId = glyphSetId;
}

std::string TextRecog::ReadText(int left, int top, int right, int bottom, COLORREF textColor,
                                COLORREF backColor, int tolerance, int step, bool trimRows) const
{
    std::string result;
    if (!m_pSource) return result;
    textColor &= 0x00FFFFFF;
    backColor &= 0x00FFFFFF;
    PixelImage mask;
    Binarise(CaptureRect(*m_pSource, left, top, right, bottom), textColor, backColor, tolerance, mask);
    const int width = mask.Width(), height = mask.Height();

    // x is where the next glyph search starts; with step 1 and a glyph from g=3 to e=9, the next
    // search starts at column 9, the blank column ending it, which FindGlyphStart must see first.
    for (int x = 0;;) {
        const int g = FindGlyphStart(mask, width, height, x, textColor);
        if (g < 0) break;
        const int e = FindGlyphEnd(mask, width, height, g + 1, textColor);
        if (e < 0) break;
        // Without trimRows the glyph keeps the full height of the rectangle.
        int glyphTop = top, glyphBottom = bottom;
        if (trimRows) {
            ImagePoint first, last;
            FindColor(mask, textColor, g, 0, e, height - 1, false, first);
            FindColor(mask, textColor, g, 0, e, height - 1, true, last);
            glyphTop = top + first.y;
            glyphBottom = top + last.y;
        }
        // The glyph is cut from the capture, not the mask, from blank column g to blank column e,
        // so RecogniseGlyph binarises it itself and sees blank columns on both sides.
        result += RecogniseGlyph(CaptureRect(*m_pSource, left + g, glyphTop, left + e, glyphBottom),
                                 textColor, backColor, tolerance);
        // A step below 1 must still move past this glyph, or the reading would never end.
        x = std::max(e + step - 1, g + 1);
    }
    return result;
}

char TextRecog::RecogniseGlyph(const PixelImage& glyph, COLORREF textColor, COLORREF backColor,
                               int tolerance) const
{
    PixelImage twoColor;
    if (!Binarise(glyph, textColor, backColor, tolerance, twoColor)) return '.';
    const std::vector<std::int32_t> signature = RunSignature(twoColor, backColor);
    GlyphSetView set;
    if (!FindGlyphSet(m_nGlyphSetId, set)) return '.';
    // Templates lie back to back from set.begin to set.end, each its signature closed by a
    // negative value that GlyphCodeCharacter turns into the character.
    for (const std::int32_t* p = set.begin; p != set.end;) {
        if (Accepts(signature.data(), p, set)) {
            while (*p >= 0)
                ++p;
            return GlyphCodeCharacter(*p);
        }
        // A rejected template is skipped past its closing negative value; the end check stops the
        // walk at set.end.
        while (p != set.end && *p >= 0)
            ++p;
        if (p != set.end) ++p;
    }
    return '.';
}

int TextRecog::FindGlyphStart(const PixelImage& mask, int width, int height, int startColumn, COLORREF color)
{
    width = std::min(width, mask.Width());
    height = std::min(height, mask.Height());
    // Columns before the first blank one are skipped, so a glyph touching startColumn is passed
    // over; x - 1 returned below is the blank column before the glyph.
    bool blankSeen = false;
    for (int x = std::max(startColumn, 0); x < width; ++x) {
        const bool blank = !ColumnHasColor(mask, height, x, color & 0x00FFFFFF);
        if (!blankSeen)
            blankSeen = blank;
        else if (!blank)
            return x - 1;
    }
    return -1;
}

int TextRecog::FindGlyphEnd(const PixelImage& mask, int width, int height, int startColumn, COLORREF color)
{
    width = std::min(width, mask.Width());
    height = std::min(height, mask.Height());
    for (int x = std::max(startColumn, 0); x < width; ++x)
        if (!ColumnHasColor(mask, height, x, color & 0x00FFFFFF)) return x;
    return -1;
}

std::int32_t TextRecog::ToNumber(std::string_view text)
{
    // Unsigned arithmetic makes overflow wrap; "-12" folds to 12, then 0 - 12 casts to -12.
    std::uint32_t value = 0;
    for (const char c : text)
        if (c >= '0' && c <= '9') value = value * 10 + std::uint32_t(c - '0');
    if (!text.empty() && text.front() == '-') value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::vector<std::int32_t> TextRecog::RunSignature(const PixelImage& image, COLORREF backColor)
{
    std::vector<std::int32_t> signature;
    backColor &= 0x00FFFFFF;
    for (int y = 0; y < image.Height(); ++y) {
        // The first run takes the colour of the row's first pixel; a row back, back, text, text,
        // text, back gives 2, 3, 1, 0.
        bool background = image.GetPixel(0, y) == backColor;
        std::int32_t run = 0;
        for (int x = 0; x < image.Width(); ++x) {
            const bool isBack = image.GetPixel(x, y) == backColor;
            if (isBack != background) {
                signature.push_back(run);
                run = 0;
                background = isBack;
            }
            ++run;
        }
        signature.push_back(run);
        signature.push_back(0);
    }
    signature.push_back(-1);
    return signature;
}
