#pragma once
// The artwork generator's picture: RGBA pixels, shapes filled with 4 x 4 samples a pixel and
// blended in floats. The same calls give the same pixels on every build, so the committed
// pictures can be checked against what the code makes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct Color
{
    float r = 0, g = 0, b = 0, a = 1; // 0 to 255 each, alpha 0 to 1
};

constexpr Color Rgb(int r, int g, int b, float a = 1.0f)
{
    return {float(r), float(g), float(b), a};
}
// a + (b - a) * t per channel, alpha included.
Color Mix(const Color& a, const Color& b, float t);

// Tells whether a point lies inside a shape; pixel (x, y) covers [x, x + 1) x [y, y + 1).
using Inside = std::function<bool(float x, float y)>;
// The colour of a shape at a pixel.
using Paint = std::function<Color(int x, int y)>;

class ArtImage
{
  public:
    ArtImage(int width, int height, Color fill);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    Color At(int x, int y) const;
    void Set(int x, int y, const Color& color); // ignored outside

    // Blends `paint` over the shape, each pixel by the share of its samples inside, within the
    // box [left, right) x [top, bottom).
    void Fill(int left, int top, int right, int bottom, const Inside& inside, const Paint& paint);
    void Fill(int left, int top, int right, int bottom, const Inside& inside, const Color& color);
    void FillRect(int left, int top, int width, int height, const Color& color);
    // Copies `source` with its top-left at (x, y), blending by its alpha.
    void Draw(const ArtImage& source, int x, int y);

    // 8-bit channels, top row first: 3 a pixel (alpha dropped) or 4.
    std::vector<std::uint8_t> Bytes(int channels) const;

  private:
    int m_nWidth;
    int m_nHeight;
    std::vector<Color> m_pixels;
};

// Shape tests.
bool InRoundRect(float x, float y, float left, float top, float right, float bottom, float radius);
bool InEllipse(float x, float y, float cx, float cy, float rx, float ry);
float SegmentDistance(float x, float y, float x0, float y0, float x1, float y1);
// Inside the triangle (counter- or clockwise).
bool InTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy);

} // namespace art
