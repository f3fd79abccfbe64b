#include "sim/render/PageArt.h"

#include "sim/render/PixelFont.h"
#include "textrecog/GlyphDraw.h"

#include <string>

namespace sim {
namespace {

using paint::Rect;
using paint::Rgb;

constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kBlack = 0x00000000;
constexpr int kLargeDigits = 0; // the 13-row glyph size

} // namespace

Rect ResultBox(const PageLayout& layout)
{
    return {layout.originX - 59, layout.originY + 283, 70, 21};
}

void DrawResult(CExtBitmap& page, const PageLayout& layout, int number)
{
    const Rect box = ResultBox(layout);
    paint::FillRect(page, box, kBlack);
    // Column 0 stays blank: the reader needs a blank column before the first glyph. Each glyph
    // keeps both its blank edge columns, so two blank columns part the digits.
    int x = box.left + 1;
    for (char c : std::to_string(number < 0 ? 0 : number)) {
        const std::vector<std::string> rows = GlyphRows(GlyphTemplateFor(c, kLargeDigits));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t col = 0; col < rows[r].size(); ++col)
                page.SetPixel(x + int(col), box.top + 4 + int(r), rows[r][col] == '#' ? kWhite : kBlack);
        if (!rows.empty()) x += int(rows[0].size());
    }
}

void DrawPage(CExtBitmap& page, const PageLayout& layout, const ScreenScene& screen)
{
    page.Create(layout.width, layout.height, 0);
    paint::FillGradient(page, {0, 0, layout.width, layout.height}, Rgb(236, 240, 247), Rgb(218, 226, 240));

    // Page header, kept to the left: the browser's zoom bubble covers the top-right corner.
    font::DrawText(page, 24, 14, "GLIMMERHOB",
                   {.color = Rgb(112, 76, 170),
                    .scaleX = 3,
                    .scaleY = 3,
                    .shadow = true,
                    .shadowColor = Rgb(200, 190, 230)});
    font::DrawText(page, 26, 42, "MATCH THREE, WIN TOKENS", {.color = Rgb(120, 120, 150)});

    // The game's frame: a rounded border around the 514 x 420 game area.
    const Rect game{layout.originX + 20, layout.originY + 50, 514, 420};
    const Rect frame{game.left - 8, game.top - 8, game.width + 16, game.height + 16};
    paint::DrawPanel(page, frame, 10, Rgb(70, 46, 120), Rgb(132, 96, 196), Rgb(96, 64, 156));
    paint::FillRect(page, game, Rgb(30, 24, 50));
    DrawFrameBadge(page, layout.originX + 117, layout.originY + 429);

    if (screen.kind == ScreenKind::Final) {
        const Rect box = ResultBox(layout);
        paint::FillRoundRect(page, {box.left - 2, box.top - 14, box.width + 3, box.height + 16}, 4,
                             Rgb(64, 64, 74), Rgb(40, 40, 48));
        font::DrawText(page, box.left + 2, box.top - 11, "TOKENS",
                       {.color = Rgb(200, 200, 214), .bold = true});
        DrawResult(page, layout, screen.number);
    }
}

} // namespace sim
