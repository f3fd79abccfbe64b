/*
 * Tests TextRecog on glyphs drawn from the built-in templates. Picture turns '#' and '.' rows into
 * an image, FromRuns builds such rows from alternating run lengths, and Write draws a row of
 * templates on a common baseline with chosen gaps. Read wraps an image in a WindowCapture and
 * calls ReadText for white text on black at tolerance 25. The tests trace whole readings,
 * single-glyph recognition, colour tolerance and run-deviation limits, the column scans, the run
 * signature and ToNumber.
 */
#include "textrecog/TextRecog.h"

#include "textrecog/GlyphDraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// COLORREF packs colours as 0x00BBGGRR, so 0x0000FFFF below is yellow and 0x00400000 a dark blue.
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kBlack = 0x00000000;
using Rows = std::vector<std::string>;

// A picture of '#' (text) and '.' rows, one blank column already on either side.
PixelImage Picture(const Rows& rows, COLORREF text = kWhite, COLORREF back = kBlack)
{
    // The width comes from the first row, so every row must be as long as it and the list must not
    // be empty.
    PixelImage image(int(rows[0].size()), int(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            image.SetPixel(int(x), int(y), rows[y][x] == '#' ? text : back);
    return image;
}

// Rows from run lengths, the first run being background.
Rows FromRuns(const std::vector<std::vector<int>>& runs)
{
    Rows rows;
    for (const auto& row : runs) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i)
            line.append(std::size_t(row[i]), i % 2 ? '#' : '.');
        rows.push_back(line);
    }
    return rows;
}

// Writes glyphs into `image` (text pixels only) from column textLeft, `gap` blank columns between
// their text, bottoms on row `baseline`. A template number of 0 writes a 2 x 2 dot.
void Write(PixelImage& image, const std::vector<int>& templates, int textLeft, int baseline, int gap,
           COLORREF color = kWhite)
{
    int cursor = textLeft;
    for (const int n : templates) {
        const Rows rows = n ? GlyphRows(n) : Rows{"....", ".##.", ".##."};
        int first = int(rows[0].size()), last = 0;
        for (const auto& row : rows) {
            first = std::min(first, int(row.find('#')));
            last = std::max(last, int(row.rfind('#')));
        }
        // The template is shifted so that its leftmost text column falls on cursor and its last
        // row on baseline.
        const int left = cursor - first, top = baseline - int(rows.size()) + 1;
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] == '#') image.SetPixel(left + int(x), top + int(y), color);
        // The next glyph's text starts gap blank columns after this one's last text column: text
        // ending at column 10 with gap 1 puts the next at 12.
        cursor = left + last + 1 + gap;
    }
}

std::vector<int> TemplatesFor(const std::string& text, int size)
{
    std::vector<int> templates;
    for (const char c : text)
        templates.push_back(c == '.' ? 0 : GlyphTemplateFor(c, size));
    return templates;
}

std::string Read(const PixelImage& image, int left, int top, int right, int bottom, int step = 1,
                 bool trimRows = true)
{
    WindowCapture capture;
    capture.Set(image);
    TextRecog recog;
    recog.SetSource(capture, kBuiltInGlyphSet);
    return recog.ReadText(left, top, right, bottom, kWhite, kBlack, 25, step, trimRows);
}

TEST(TextRecog, EveryTemplateReadsAsItsOwnCharacter)
{
    const TextRecog recog;
    // Each template must read both as white on black at tolerance 25 and in other colours at
    // tolerance 0, so matching goes by the colours passed in and not by fixed ones.
    for (int n = 1; n <= kGlyphTemplateCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(recog.RecogniseGlyph(Picture(GlyphRows(n)), kWhite, kBlack, 25), GlyphCharacter(n));
        EXPECT_EQ(
            recog.RecogniseGlyph(Picture(GlyphRows(n), 0x0000FFFF, 0x00400000), 0x0000FFFF, 0x00400000, 0),
            GlyphCharacter(n));
    }
}

TEST(TextRecog, NumbersInEverySizeReadBack)
{
    const struct
    {
        int size;
        std::string text;
    } cases[] = {
        {0, "7"},   {0, "42"},   {0, "305"},   {0, "1968"},   {0, "25017"},  {0, "999999"}, {1, "7"},
        {1, "40"},  {1, "193"},  {1, "2018"},  {1, "34780"},  {1, "111111"}, {2, "0"},      {2, "58"},
        {2, "246"}, {2, "1357"}, {2, "96420"}, {2, "864213"}, {0, "0"},      {1, "0"},      {2, "7"},
    };
    for (const auto& c : cases)
        for (const int gap : {1, 2, 5}) {
            SCOPED_TRACE(testing::Message() << "size " << c.size << " '" << c.text << "' gap " << gap);
            // Drawn into a larger capture, read from a rectangle in its coordinates.
            PixelImage image(160, 40);
            // Text starting at column 12 inside a rectangle from column 10 leaves blank columns
            // before the first glyph, and baseline 24 stays above the rectangle's bottom row 26,
            // which is never searched.
            Write(image, TemplatesFor(c.text, c.size), 12, 24, gap);
            const std::string text = Read(image, 10, 6, 110, 26);
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(TextRecog::ToNumber(text), std::stoi(c.text));
        }
}

TEST(TextRecog, ReadsTheResultRectangleInUse)
{
    // 70 x 21 pixels, text white on black, a 13-row number near the left.
    PixelImage image(300, 200);
    // The rectangle 100..169 by 68..88 is the 70 x 21 area; the text starts four columns in and
    // the baseline is four rows above the bottom.
    Write(image, TemplatesFor("10375", 0), 104, 84, 1);
    EXPECT_EQ(Read(image, 100, 68, 169, 88), "10375");
}

TEST(TextRecog, ReadTextEdgeCases)
{
    const struct
    {
        const char* what;
        std::string text;
        int textLeft; // rectangle column where the first glyph's text starts
        int baseline; // rectangle row of the glyphs' bottom
        int gap;
        int step;
        bool trimRows;
        std::string expected;
    } cases[] = {
        {"one blank column before", "123", 1, 15, 1, 1, true, "123"},
        {"text in column 0 is skipped", "123", 0, 15, 1, 1, true, "23"},
        {"a glyph reaching the right edge ends the reading", "1234", 16, 15, 1, 1, true, "123"},
        {"the glyph's blank column is the last column", "1234", 15, 15, 1, 1, true, "1234"},
        {"the last row is never searched", "7", 3, 20, 1, 1, true, "."},
        {"one row above the last", "7", 3, 19, 1, 1, true, "7"},
        {"untrimmed rows are the whole rectangle", "7", 3, 15, 1, 1, false, "."},
        {"a separator between digits", "1.25", 2, 15, 1, 1, true, "1.25"},
        {"step 2 passes over a shared blank column", "123", 2, 15, 1, 2, true, "13"},
        {"step 2 with wider gaps", "123", 2, 15, 3, 2, true, "123"},
        {"step 0 still moves on", "123", 2, 15, 1, 0, true, "123"},
        {"a negative step still moves on", "123", 2, 15, 1, -50, true, "123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PixelImage image(80, 40);
        // Case positions are relative to the rectangle, so they are shifted by its origin (5, 10);
        // its columns run 0..44 and rows 0..20.
        Write(image, TemplatesFor(c.text, 0), 5 + c.textLeft, 10 + c.baseline, c.gap);
        // A 45 x 21 rectangle from (5, 10).
        EXPECT_EQ(Read(image, 5, 10, 49, 30, c.step, c.trimRows), c.expected);
    }
}

TEST(TextRecog, UntrimmedRowsReadWhenTheRectangleFitsTheGlyph)
{
    PixelImage image(40, 30);
    Write(image, TemplatesFor("38", 2), 5, 20, 1);
    // With untrimmed rows the rectangle's rows are taken as the glyph's, so this rectangle is
    // sized to the size-2 glyphs with its bottom on their baseline.
    EXPECT_EQ(Read(image, 3, 12, 30, 20, 1, false), "38");
}

TEST(TextRecog, NothingToRead)
{
    PixelImage image(40, 30);
    EXPECT_EQ(Read(image, 0, 0, 39, 29), "");
    // 0x00E6E6E5 is just outside tolerance 25 of white, so no pixel counts as text and the reading
    // is empty rather than '.'.
    Write(image, TemplatesFor("5", 0), 5, 20, 1, 0x00E6E6E5);
    EXPECT_EQ(Read(image, 0, 0, 39, 29), "");
    EXPECT_EQ(Read(image, 10, 10, 5, 5), "");           // an empty rectangle
    EXPECT_EQ(Read(image, -300, -300, -200, -200), ""); // wholly outside the capture
    TextRecog unset;
    // A TextRecog with no source reads nothing.
    EXPECT_EQ(unset.ReadText(0, 0, 39, 29, kWhite, kBlack, 25, 1, true), "");
}

TEST(TextRecog, ColourToleranceBoundaries)
{
    // Template 1 is the seven, as the expected characters show.
    const Rows seven = GlyphRows(1);
    const struct
    {
        COLORREF text;
        COLORREF back;
        char expected;
    } cases[] = {
        {0x00E6E6E6, kBlack, '7'},     {0x00E6E6E5, kBlack, '.'}, {0x00E6E5E6, kBlack, '.'},
        {0x00E5E6E6, kBlack, '.'},     {kWhite, 0x00E5E5E5, '7'}, {kWhite, 0x00E6E6E6, '.'},
        {0x00FAFAFA, 0x00404040, '7'},
    };
    const TextRecog recog;
    for (const auto& c : cases)
        EXPECT_EQ(recog.RecogniseGlyph(Picture(seven, c.text, c.back), kWhite, kBlack, 25), c.expected)
            << std::hex << c.text << ' ' << c.back;
}

TEST(TextRecog, TemplateAcceptanceRules)
{
    // The seven as runs: nine columns by thirteen rows, each row background, text, background.
    const std::vector<std::vector<int>> seven = {{1, 7, 1}, {1, 7, 1}, {7, 1, 1}, {6, 1, 2}, {5, 2, 2},
                                                 {5, 1, 3}, {5, 1, 3}, {4, 1, 4}, {4, 1, 4}, {4, 1, 4},
                                                 {3, 1, 5}, {3, 1, 5}, {3, 1, 5}};
    const auto with = [&](std::vector<std::pair<int, std::vector<int>>> changes) {
        auto runs = seven;
        for (auto& [row, newRuns] : changes)
            runs[std::size_t(row)] = newRuns;
        return runs;
    };
    const struct
    {
        const char* what;
        std::vector<std::vector<int>> runs;
        char expected;
    } cases[] = {
        {"exact", seven, '7'},
        {"six runs off by 2", with({{10, {5, 1, 3}}, {11, {5, 1, 3}}, {12, {5, 1, 3}}}), '7'},
        {"two runs off by 3", with({{0, {4, 4, 1}}}), '7'},
        {"three runs off by 3", with({{0, {4, 4, 1}}, {1, {2, 4, 3}}}), '.'},
        {"one row with two extra runs", with({{7, {4, 1, 1, 1, 2}}}), '.'},
        {"a row fewer", std::vector(seven.begin(), seven.end() - 2), '.'},
    };
    auto longer = seven;
    longer.push_back({3, 1, 5});
    const TextRecog recog;
    for (const auto& c : cases)
        EXPECT_EQ(recog.RecogniseGlyph(Picture(FromRuns(c.runs)), kWhite, kBlack, 25), c.expected) << c.what;
    EXPECT_EQ(recog.RecogniseGlyph(Picture(FromRuns(longer)), kWhite, kBlack, 25), '.') << "a row more";
    // An empty picture has no rows to match and gives '.'.
    EXPECT_EQ(recog.RecogniseGlyph(PixelImage(), kWhite, kBlack, 25), '.');

    WindowCapture capture;
    TextRecog otherSet;
    // Glyph set 77 recognises nothing, not even the exact seven.
    otherSet.SetSource(capture, 77);
    EXPECT_EQ(otherSet.RecogniseGlyph(Picture(FromRuns(seven)), kWhite, kBlack, 25), '.');
}

TEST(TextRecog, GlyphColumnScans)
{
    // Column occupancy of a one-row mask: '#' holds the colour.
    const std::string columns = "##..#.##.";
    PixelImage mask(int(columns.size()), 2);
    for (std::size_t x = 0; x < columns.size(); ++x)
        if (columns[x] == '#') mask.SetPixel(int(x), 0, kWhite);
    // Column 8 is blank in row 0 but text in row 1, so cases with height 2 see it as text.
    mask.SetPixel(8, 1, kWhite); // only seen when both rows are searched
    const struct
    {
        int height, start, glyphStart, glyphEnd;
    } cases[] = {
        {1, 0, 3, 2},   {1, 3, 3, 3}, {1, 4, 5, 5},  {1, 6, -1, 8}, {1, 9, -1, -1},
        {2, 6, -1, -1}, {2, 2, 3, 2}, {1, -4, 3, 2}, {9, 0, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " start " << c.start);
        EXPECT_EQ(TextRecog::FindGlyphStart(mask, 99, c.height, c.start, kWhite), c.glyphStart);
        EXPECT_EQ(TextRecog::FindGlyphEnd(mask, 99, c.height, c.start, kWhite), c.glyphEnd);
    }
}

TEST(TextRecog, RunSignatureOfARow)
{
    const PixelImage image = Picture({".##.#.", "......"});
    // Row 0 ".##.#." gives runs 1, 2, 1, 1, 1 and a 0 ending the row; row 1 gives 6 and 0; -1 ends
    // the signature.
    EXPECT_EQ(TextRecog::RunSignature(image, kBlack),
              (std::vector<std::int32_t>{1, 2, 1, 1, 1, 0, 6, 0, -1}));
}

TEST(TextRecog, ToNumber)
{
    const struct
    {
        const char* text;
        std::int32_t number;
    } cases[] = {
        {"1.25", 125},
        {"", 0},
        {"-12", -12},
        {".", 0},
        {"12-3", 123},
        {"-", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"-2147483648", -2147483647 - 1},
    };
    // A leading '-' negates, other '-' and '.' characters are passed over, and 2147483648 comes
    // out as the lowest int.
    for (const auto& c : cases)
        EXPECT_EQ(TextRecog::ToNumber(c.text), c.number) << c.text;
}

} // namespace
