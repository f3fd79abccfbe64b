/*
 * Checks the built-in glyph table and the helpers over it. The tests cover the set header and end
 * marker, and that each template decodes to equal-width rows with blank first and last columns and
 * ink in its top and bottom rows. They also cover the template lookup by character and size, and
 * drawing a template into an image in two colours.
 */
#include "textrecog/GlyphDraw.h"
#include "textrecog/GlyphTable.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The characters and heights of the 45 templates in table order.
constexpr char kCharacters[] = "710538624951126357198047591638046427011298943";
// Templates 1 to 23 have 13 rows except template 2 with 12, templates 24 to 35 have 9, and
// templates 36 to 45 have 10.
constexpr int kHeights[kGlyphTemplateCount] = {13, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
                                               13, 13, 13, 13, 13, 13, 13, 13, 9,  9,  9,  9,  9,  9,  9,
                                               9,  9,  9,  9,  9,  10, 10, 10, 10, 10, 10, 10, 10, 10, 10};

TEST(GlyphTable, HoldsTheDigitSetInItsLayout)
{
    EXPECT_EQ(GlyphTable.size(), 2379u);
    EXPECT_EQ(GlyphTable[0], kBuiltInGlyphSet);
    EXPECT_EQ(GlyphTable[1], 2);
    EXPECT_EQ(GlyphTable[2], 0);
    EXPECT_EQ(GlyphTable.back(), kGlyphSetEnd);

    GlyphSetView set;
    ASSERT_TRUE(FindGlyphSet(kBuiltInGlyphSet, set));
    // The set's data starts after a three-value header and stops before the final end marker.
    EXPECT_EQ(set.begin, GlyphTable.data() + 3);
    EXPECT_EQ(set.end, GlyphTable.data() + GlyphTable.size() - 1);
    // The number of negative entries in the set must equal the template count.
    EXPECT_EQ(std::count_if(set.begin, set.end, [](std::int32_t v) { return v < 0; }), kGlyphTemplateCount);
    // Ids are looked up set by set, never inside a template's runs.
    EXPECT_FALSE(FindGlyphSet(4, set));
    EXPECT_FALSE(FindGlyphSet(kGlyphSetEnd, set));
}

TEST(GlyphTable, EveryTemplateIsARectangleWithBlankSides)
{
    std::string characters;
    // Templates are numbered from 1; numbers 0 and 46 lie outside and give '\0' and no rows.
    for (int n = 1; n <= kGlyphTemplateCount; ++n) {
        SCOPED_TRACE(n);
        characters += GlyphCharacter(n);
        const std::vector<std::string> rows = GlyphRows(n);
        ASSERT_EQ(int(rows.size()), kHeights[n - 1]);
        for (const std::string& row : rows) {
            EXPECT_EQ(row.size(), rows[0].size());
            // '.' is a blank pixel and '#' an ink one in the decoded rows.
            EXPECT_EQ(row.front(), '.');
            EXPECT_EQ(row.back(), '.');
        }
        // Text in the top and bottom rows, or trimming would cut the glyph shorter.
        EXPECT_NE(rows.front().find('#'), std::string::npos);
        EXPECT_NE(rows.back().find('#'), std::string::npos);
    }
    EXPECT_EQ(characters, kCharacters);
    EXPECT_EQ(GlyphCharacter(0), '\0');
    EXPECT_EQ(GlyphCharacter(46), '\0');
    EXPECT_TRUE(GlyphRows(46).empty());
}

TEST(GlyphDraw, TemplateForACharacterAndSize)
{
    const struct
    {
        char character;
        int size;
        int number;
    } cases[] = {
        {'7', 0, 1},  {'1', 0, 12}, {'0', 0, 3},  {'2', 2, 35}, {'4', 2, 32},  {'0', 1, 37},
        {'5', 1, -1}, {'6', 1, -1}, {'x', 0, -1}, {'1', 3, -1}, {'1', -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlyphTemplateFor(c.character, c.size), c.number) << c.character << ' ' << c.size;
    for (int size = 0; size < kGlyphSizeCount; ++size)
        for (char digit = '0'; digit <= '9'; ++digit) {
            const int n = GlyphTemplateFor(digit, size);
            if (size == 1 && (digit == '5' || digit == '6')) continue;
            ASSERT_GT(n, 0) << digit << ' ' << size;
            EXPECT_EQ(GlyphCharacter(n), digit);
            EXPECT_EQ(int(GlyphRows(n).size()), kGlyphHeights[size]);
        }
}

TEST(GlyphDraw, DrawsRowsInTwoColours)
{
    PixelImage image(12, 15);
    DrawGlyph(image, 27, 2, 3, 0x000000FF, 0x00FF0000); // '1', 9 rows: "4 1 1 / 2 3 1 / ..."
    // Row 0 runs 4 blank, 1 ink, 1 blank from x = 2: columns 2 to 5 take the second colour, column
    // 6 the first and column 7 the second; row 1 has ink from x = 4.
    EXPECT_EQ(image.GetPixel(2, 3), 0x00FF0000u);
    EXPECT_EQ(image.GetPixel(6, 3), 0x000000FFu);
    EXPECT_EQ(image.GetPixel(7, 3), 0x00FF0000u);
    EXPECT_EQ(image.GetPixel(8, 3), 0u); // beyond the glyph's 6 columns
    EXPECT_EQ(image.GetPixel(4, 4), 0x000000FFu);
    EXPECT_EQ(image.GetPixel(2, 12), 0u); // below its 9 rows
    // The call uses the default colours; an out-of-range number leaves the image untouched.
    DrawGlyph(image, 99, 0, 0);           // no such template: nothing drawn
    EXPECT_EQ(image.GetPixel(0, 0), 0u);
}

} // namespace
