/*
 * Reads digit templates from the built-in glyph set and turns them into rows of '#' and '.', into
 * their character, or into pixels of a PixelImage. Each function finds its template through
 * TemplateStart, so template numbers count from 1 in table order.
 */
#include "textrecog/GlyphDraw.h"

#include "textrecog/GlyphTable.h"

namespace {

// The template's entries, its code included; null when there is no such template.
const std::int32_t* TemplateStart(int templateNumber)
{
    // Template n starts after n - 1 earlier templates, each skipped by running to its negative
    // code and then one entry past it; reaching the set's end first means there is no such
    // template.
    GlyphSetView set;
    if (templateNumber < 1 || !FindGlyphSet(kBuiltInGlyphSet, set)) return nullptr;
    const std::int32_t* p = set.begin;
    for (int n = 1; n < templateNumber; ++n) {
        while (p != set.end && *p >= 0)
            ++p;
        if (p == set.end || ++p == set.end) return nullptr;
    }
    return p;
}

} // namespace

std::vector<std::string> GlyphRows(int templateNumber)
{
    std::vector<std::string> rows;
    const std::int32_t* p = TemplateStart(templateNumber);
    if (!p) return rows;
    std::string row;
    // Runs alternate and each row starts with background: runs 2, 3, 2 and then 0 give the row
    // "..###..".
    bool text = false;
    for (; *p >= 0; ++p) {
        if (*p == 0) {
            rows.push_back(row);
            row.clear();
            text = false;
            continue;
        }
        row.append(std::size_t(*p), text ? '#' : '.');
        text = !text;
    }
    return rows;
}

char GlyphCharacter(int templateNumber)
{
    const std::int32_t* p = TemplateStart(templateNumber);
    if (!p) return '\0';
    while (*p >= 0)
        ++p;
    return GlyphCodeCharacter(*p);
}

int GlyphTemplateFor(char character, int size)
{
    if (size < 0 || size >= kGlyphSizeCount) return -1;
    for (int n = 1; n <= kGlyphTemplateCount; ++n)
        if (GlyphCharacter(n) == character && int(GlyphRows(n).size()) == kGlyphHeights[size]) return n;
    return -1;
}

void DrawGlyph(PixelImage& image, int templateNumber, int x, int y, COLORREF text, COLORREF back)
{
    const std::vector<std::string> rows = GlyphRows(templateNumber);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            image.SetPixel(x + int(c), y + int(r), rows[r][c] == '#' ? text : back);
}
