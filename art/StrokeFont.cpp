/*
 * Draws capital-letter labels as round-ended strokes: each glyph is a set of polylines in a box 6
 * units tall, built once into a static map. The glyphs are scaled so the stroke's outer edge spans
 * the cap height, then cut into line segments that a fill predicate tests by distance. LabelWidth
 * and DrawLabel share Advance, so the measured width matches the pen's movement. Characters
 * without a glyph advance three spacings and draw nothing.
 */
#include "art/StrokeFont.h"

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

namespace art {
namespace {

struct Pt
{
    float x, y;
};
using Line = std::vector<Pt>;

struct Glyph
{
    float width = 0; // units; the box is 6 units tall
    std::vector<Line> lines;
};

// Appends the points of an elliptic arc from angle a0 to a1 (degrees, y down: 90 is the bottom).
void Arc(Line& line, float cx, float cy, float rx, float ry, float a0, float a1)
{
    // One step per 10 degrees, at least 2; for example, -90 to 90 gives 18 steps and 19 points.
    const int steps = std::max(2, int(std::fabs(a1 - a0) / 10));
    for (int i = 0; i <= steps; ++i) {
        // Interpolates in degrees, then converts to radians; when a1 is below a0 the arc runs the
        // other way round.
        const float a = (a0 + (a1 - a0) * float(i) / float(steps)) * std::numbers::pi_v<float> / 180;
        line.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
}

// Builds one polyline from the leading points, the arc and the trailing points, so the joints are
// drawn without gaps.
Line Join(std::initializer_list<Pt> before, float cx, float cy, float rx, float ry, float a0, float a1,
          std::initializer_list<Pt> after)
{
    Line line(before);
    Arc(line, cx, cy, rx, ry, a0, a1);
    line.insert(line.end(), after);
    return line;
}

std::map<char, Glyph> MakeGlyphs()
{
    std::map<char, Glyph> g;
    g['A'] = {4.4f, {{{0, 6}, {2.2f, 0}, {4.4f, 6}}, {{0.8f, 4}, {3.6f, 4}}}};
    g['B'] = {3.8f,
              {Join({{0, 3}, {0, 0}, {2.4f, 0}}, 2.4f, 1.5f, 1.2f, 1.5f, -90, 90, {{0, 3}}),
               Join({{0, 3}, {2.4f, 3}}, 2.4f, 4.5f, 1.4f, 1.5f, -90, 90, {{0, 6}, {0, 3}})}};
    g['C'] = {4.0f, {Join({}, 2.1f, 3, 2.1f, 3, -40, -320, {})}};
    g['D'] = {4.2f, {Join({{0, 0}, {0, 6}, {1.6f, 6}}, 1.6f, 3, 2.6f, 3, 90, -90, {{0, 0}})}};
    g['E'] = {3.6f, {{{3.6f, 0}, {0, 0}, {0, 6}, {3.6f, 6}}, {{0, 3}, {3, 3}}}};
    g['F'] = {3.6f, {{{3.6f, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}}};
    g['G'] = {4.2f, {Join({}, 2.1f, 3, 2.1f, 3, -40, -360, {{2.4f, 3}})}};
    g['H'] = {4.0f, {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}}};
    // A zero width leaves Advance with only the stroke width.
    g['I'] = {0.0f, {{{0, 0}, {0, 6}}}};
    g['J'] = {3.2f, {Join({{3.2f, 0}}, 1.6f, 4.4f, 1.6f, 1.6f, 0, 180, {})}};
    g['K'] = {4.0f, {{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.6f}}, {{1.3f, 2.6f}, {4, 6}}}};
    g['L'] = {3.4f, {{{0, 0}, {0, 6}, {3.4f, 6}}}};
    g['M'] = {5.0f, {{{0, 6}, {0, 0}, {2.5f, 4}, {5, 0}, {5, 6}}}};
    g['N'] = {4.0f, {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}};
    g['O'] = {4.6f, {Join({}, 2.3f, 3, 2.3f, 3, 0, 360, {})}};
    g['P'] = {3.8f, {Join({{0, 6}, {0, 0}, {2.2f, 0}}, 2.2f, 1.6f, 1.6f, 1.6f, -90, 90, {{0, 3.2f}})}};
    g['Q'] = {4.6f, {Join({}, 2.3f, 3, 2.3f, 3, 0, 360, {}), {{2.9f, 4.4f}, {4.5f, 6}}}};
    g['R'] = {3.8f,
              {Join({{0, 6}, {0, 0}, {2.2f, 0}}, 2.2f, 1.6f, 1.6f, 1.6f, -90, 90, {{0, 3.2f}}),
               {{1.8f, 3.2f}, {3.8f, 6}}}};
    // The upper bowl ends at -270 degrees, which is (2, 3). The lower arc starts at -90 degrees,
    // also (2, 3), so appending it continues one unbroken stroke.
    Line s = Join({}, 2, 1.5f, 1.9f, 1.5f, -25, -270, {});
    Arc(s, 2, 4.5f, 1.9f, 1.5f, -90, 155);
    g['S'] = {4.0f, {s}};
    g['T'] = {4.4f, {{{0, 0}, {4.4f, 0}}, {{2.2f, 0}, {2.2f, 6}}}};
    g['U'] = {4.0f, {Join({{0, 0}, {0, 4}}, 2, 4, 2, 2, 180, 0, {{4, 0}})}};
    g['V'] = {4.4f, {{{0, 0}, {2.2f, 6}, {4.4f, 0}}}};
    g['W'] = {5.6f, {{{0, 0}, {1.4f, 6}, {2.8f, 1.6f}, {4.2f, 6}, {5.6f, 0}}}};
    g['X'] = {4.2f, {{{0, 0}, {4.2f, 6}}, {{4.2f, 0}, {0, 6}}}};
    g['Y'] = {4.4f, {{{0, 0}, {2.2f, 3.2f}, {4.4f, 0}}, {{2.2f, 3.2f}, {2.2f, 6}}}};
    g['Z'] = {4.0f, {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}}};
    return g;
}

const std::map<char, Glyph>& Glyphs()
{
    // Built on first use and shared by every later call.
    static const std::map<char, Glyph> glyphs = MakeGlyphs();
    return glyphs;
}

float Scale(const LabelStyle& style)
{
    // Leaves room for half a stroke above and below: with the defaults, (8 - 1.6) / 6 ≈ 1.067 px
    // per unit, and 6.4 px plus 1.6 px of stroke gives 8.
    return (style.capHeight - style.stroke) / 6;
}

float Advance(char c, const LabelStyle& style)
{
    const auto it = Glyphs().find(c);
    // With the default spacing, an unknown character takes 4.5 px.
    if (it == Glyphs().end()) return 3 * style.spacing;
    // Adds a full stroke because each round end reaches half a stroke past the polyline: 'A' at
    // the defaults is 4.4 × 1.067 + 1.6 ≈ 6.29 px.
    return it->second.width * Scale(style) + style.stroke;
}

} // namespace

float LabelWidth(std::string_view text, const LabelStyle& style)
{
    float width = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        width += Advance(text[i], style) + (i > 0 ? style.spacing : 0);
    return width;
}

void DrawLabel(ArtImage& image, float left, float top, std::string_view text, const LabelStyle& style,
               const Color& color)
{
    struct Segment
    {
        Pt a, b;
    };
    std::vector<Segment> segments;
    // Points are offset by half a stroke, so the ink's left and top edges fall on left and top.
    const float scale = Scale(style), half = style.stroke / 2;
    float x = left;
    for (const char c : text) {
        if (const auto it = Glyphs().find(c); it != Glyphs().end())
            for (const Line& line : it->second.lines)
                for (std::size_t i = 0; i + 1 < line.size(); ++i)
                    segments.push_back(
                        {{x + half + line[i].x * scale, top + half + line[i].y * scale},
                         {x + half + line[i + 1].x * scale, top + half + line[i + 1].y * scale}});
        x += Advance(c, style) + style.spacing;
    }
    // A point is ink when it lies within half a stroke of any segment, which also rounds the ends
    // and corners; each test scans every segment.
    const auto inside = [&](float px, float py) {
        for (const Segment& s : segments)
            if (SegmentDistance(px, py, s.a.x, s.a.y, s.b.x, s.b.y) <= half) return true;
        return false;
    };
    // The box is rounded outward with a one-pixel margin. The right edge uses the final x, which
    // already includes one spacing after the last letter.
    image.Fill(int(std::floor(left)) - 1, int(std::floor(top)) - 1, int(std::ceil(x)) + 1,
               int(std::ceil(top + style.capHeight)) + 1, inside, color);
}

void DrawLabelCentred(ArtImage& image, float cx, float top, std::string_view text, const LabelStyle& style,
                      const Color& color)
{
    // Subtracts half of LabelWidth, which does not count that trailing spacing.
    DrawLabel(image, cx - LabelWidth(text, style) / 2, top, text, style, color);
}

} // namespace art
