/*
 * Draws a number's digits into a picture in one of two styles and cuts each digit's template back
 * out of that same picture. DrawNumber walks the decimal digits. It plots each glyph one pixel
 * inside its template rectangle and moves right by a fixed step for each style. CutDigit crops a
 * recorded rectangle and, for the light style, paints pure red on every pixel that is not a stroke
 * or next to one. Both functions ask IsStroke, so the pixels drawn and the pixels kept in a
 * template always agree. Light glyphs come from the table below; bold glyphs come from the pixel
 * font, widened by one column.
 */
#include "sim/render/ScreenDigits.h"

#include "sim/render/PixelFont.h"

#include <string>

namespace sim {
namespace {

constexpr COLORREF kPureRed = 0x000000FF;
constexpr COLORREF kLightInk = paint::Rgb(255, 222, 120);
constexpr COLORREF kDarkInk = paint::Rgb(46, 34, 72);
constexpr int kGlyphRows = 7;

// Narrow 4 x 7 digits for the ribbon (the "1" is three columns).
constexpr const char* kLight[10][kGlyphRows] = {
    {".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."},
    {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"},
    {".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"},
    {"###.", "...#", "...#", ".##.", "...#", "...#", "###."},
    {"..#.", ".##.", "#.#.", "#.#.", "####", "..#.", "..#."},
    {"####", "#...", "###.", "...#", "...#", "#..#", ".##."},
    {".##.", "#...", "#...", "###.", "#..#", "#..#", ".##."},
    {"####", "...#", "..#.", "..#.", ".#..", ".#..", ".#.."},
    {".##.", "#..#", "#..#", ".##.", "#..#", "#..#", ".##."},
    {".##.", "#..#", "#..#", ".###", "...#", "...#", ".##."},
};

int GlyphWidth(int digit, DigitStyle style)
{
    // Light width is the length of the glyph's first row: 4, or 3 for "1". The bold width is
    // whatever the font reports for that digit in bold.
    if (style == DigitStyle::Light) return int(std::char_traits<char>::length(kLight[digit][0]));
    const font::Style bold{.bold = true};
    return font::TextWidth(std::string(1, char('0' + digit)), bold);
}

// Cell advance: the digit scan jumps five columns after a hit, so no digit may be narrower.
int Advance(DigitStyle style)
{
    // Light: a 4-wide glyph drawn at x+1..x+4 leaves column x+5 blank, and the next template
    // starts there. So neighbouring 6-wide templates share that one blank column.
    return style == DigitStyle::Light ? 5 : 7;
}

bool IsStroke(int digit, DigitStyle style, int col, int row)
{
    // Positions outside the glyph are never strokes, so CutDigit can probe one pixel beyond every
    // edge safely.
    if (col < 0 || row < 0 || row >= kGlyphRows || col >= GlyphWidth(digit, style)) return false;
    if (style == DigitStyle::Light) return kLight[digit][row][col] == '#';
    // For example, font ink in column 2 of a row gives strokes in columns 2 and 3.
    const char* const* rows = font::GlyphOf(char('0' + digit));
    // Bold: a stroke pixel where the font has ink here or one column to the left.
    const auto ink = [&](int c) { return c >= 0 && c < 5 && rows[row][c] == '#'; };
    return ink(col) || ink(col - 1);
}

} // namespace

std::vector<DigitCell> DrawNumber(CExtBitmap& image, int x, int y, int number, DigitStyle style)
{
    std::vector<DigitCell> cells;
    // A negative number is written as "0".
    const std::string text = std::to_string(number < 0 ? 0 : number);
    const COLORREF ink = style == DigitStyle::Light ? kLightInk : kDarkInk;
    for (char c : text) {
        const int digit = c - '0';
        const int width = GlyphWidth(digit, style);
        // The glyph sits one pixel inside its template on every side.
        for (int row = 0; row < kGlyphRows; ++row)
            for (int col = 0; col < width; ++col)
                if (IsStroke(digit, style, col, row)) image.SetPixel(x + 1 + col, y + 1 + row, ink);
        // The template is the glyph plus a one-pixel border: a light "8" gives a 6 x 9 rectangle
        // at (x, y).
        cells.push_back({digit, {x, y, width + 2, kGlyphRows + 2}});
        // The step is the same for every digit of a style, so a narrow "1" simply leaves more
        // blank space after it.
        x += Advance(style);
    }
    return cells;
}

CExtBitmap CutDigit(const CExtBitmap& image, const DigitCell& cell, DigitStyle style)
{
    CExtBitmap out = paint::Crop(image, cell.templateRect);
    // Dark templates keep every pixel, the white box included.
    if (style == DigitStyle::Dark) return out;
    // Template (tx, ty) is glyph (tx - 1, ty - 1), because of the border. A pixel stays when any
    // of its 3 x 3 neighbours is a stroke, which leaves a one-pixel halo of ribbon around the
    // digit.
    for (int ty = 0; ty < out.m_nHeight; ++ty)
        for (int tx = 0; tx < out.m_nWidth; ++tx) {
            bool nearStroke = false;
            for (int dy = -1; dy <= 1 && !nearStroke; ++dy)
                for (int dx = -1; dx <= 1 && !nearStroke; ++dx)
                    nearStroke = IsStroke(cell.digit, style, tx - 1 + dx, ty - 1 + dy);
            if (!nearStroke) out.SetPixel(tx, ty, kPureRed);
        }
    return out;
}

} // namespace sim
