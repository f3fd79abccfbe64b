#pragma once
// Fast exact template tests for the piece recogniser. A template's opaque pixels are prepared
// once, most telling first; a whole row of positions is tested on one key pixel at a time (four
// positions a step with SSE2), and only positions whose key pixel passes get the full
// comparison. Every answer is the one CExtBitmap::MatchAt gives.
#include "engine/CExtBitmap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// A tolerance as the recogniser's tests use it: the squared RGB distance limit that decides
// exactly as CExtBitmap::MatchAt, and the per-channel bound it implies (a pixel within the
// limit differs from the template pixel by at most `channel` in each of blue, green and red).
struct ScanTolerance
{
    explicit ScanTolerance(double tolerance);
    double value;
    std::int64_t squared; // below 0: no pixel is ever within it
    int channel;          // 0..255
};

// How often each colour occurs among a set of templates; the rarer a template pixel's colour
// is there, the fewer places of a board it passes at, so it is tested first.
class ColorCensus
{
  public:
    void Add(const CExtBitmap& picture);
    // Pixels of the census within `radius` (Euclidean) of `color`.
    int Near(COLORREF color, int radius) const;

  private:
    std::map<COLORREF, int> m_counts;
};

// The engine image seen as rows of 32-bit pixels with GetPixel's addressing: the pixel of
// (x, y) lies at linear index (height - 1 - y) * width + x of the bottom-up copy.
struct ScanImage
{
    explicit ScanImage(const CExtBitmap& image)
        : bits(image.m_pBits), width(image.m_nWidth), height(image.m_nHeight)
    {
    }
    std::int64_t Index(std::int64_t x, std::int64_t y) const { return (height - 1 - y) * width + x; }
    const std::uint8_t* At(std::int64_t x, std::int64_t y) const { return bits + Index(x, y) * 4; }
    // True when every pixel a w x h template reads at every position (x, y) with x0 <= x <= x1,
    // y0 <= y <= y1 lies inside the copy; then MatchAt reads them directly.
    bool Covers(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, int w, int h) const;

    const std::uint8_t* bits;
    std::int64_t width, height;
};

class ScanTemplate
{
  public:
    ScanTemplate() = default;
    // The key is the opaque pixel whose colour is rarest in `census` (within `radius`).
    ScanTemplate(CExtBitmap picture, const ColorCensus& census, int radius);

    const CExtBitmap& Picture() const { return m_bmp; }
    int Width() const { return m_bmp.m_nWidth; }
    int Height() const { return m_bmp.m_nHeight; }
    // False for a template that never matches (empty, or all transparent).
    bool CanMatch() const { return !m_pixels.empty(); }
    int KeyX() const { return m_keyX; }
    int KeyY() const { return m_keyY; }
    COLORREF KeyColor() const { return m_key; }

    // CExtBitmap::MatchAt(image, x, y, white, tolerance).
    bool MatchAt(const CExtBitmap& image, int x, int y, const ScanTolerance& tolerance) const;
    // The same for a position whose whole rectangle `image` covers; `pixel` is its top-left.
    bool MatchInside(const std::uint8_t* pixel, std::ptrdiff_t rowBytes, std::int64_t squared) const;

  private:
    struct Pixel
    {
        int dx, dy;
        int b, g, r;
    };
    // A row's stretch of opaque pixels; its colours lie at m_runColors[offset], four bytes a
    // pixel in the image's order (blue, green, red, 0).
    struct Run
    {
        int dx, dy, length;
        std::size_t offset;
    };
    CExtBitmap m_bmp;
    std::vector<Pixel> m_pixels; // every opaque pixel, the key first, then by rarity
    std::vector<Run> m_runs;     // the same pixels in runs, compared four at a time
    std::vector<std::uint8_t> m_runColors;
    COLORREF m_key = 0;
    int m_keyX = 0, m_keyY = 0;
};

// Bit i set when pixel `first` + i (i < count <= 64, consecutive in memory) lies within the
// per-channel bound of `key`: a superset of the pixels within the Euclidean limit.
std::uint64_t KeyMask(const std::uint8_t* first, int count, COLORREF key, int channel);
// KeyMask without SIMD; the fast one must agree with it everywhere.
std::uint64_t KeyMaskPortable(const std::uint8_t* first, int count, COLORREF key, int channel);

// Key masks shared by the templates whose keys have one colour (the stalk tips of one colour,
// the eyes): each image row of a band is tested once per colour, whichever template and
// position asks for it. Rows are worked out when first asked for.
class KeyRows
{
  public:
    // The band: columns left .. left + width - 1 (width <= 64), rows top .. bottom.
    KeyRows(const CExtBitmap& image, int channel, int left, int width, int top, int bottom);
    // The masks of one key colour; -1 when the band holds no more colours.
    int Plane(COLORREF key);
    // True when the band holds columns x0 .. x0 + count - 1 of rows y0 .. y1.
    bool Holds(int x0, int count, int y0, int y1) const
    {
        return x0 >= m_left && count <= 64 && x0 + count <= m_left + m_width && y0 >= m_top &&
               y1 < m_top + m_rows;
    }
    int Left() const { return m_left; }
    // The mask of image row y (held by the band) for the plane of colour `key`: bit i for
    // column Left() + i, set when that pixel lies within the channel bound of `key`.
    std::uint64_t Row(int plane, COLORREF key, int y)
    {
        const auto row = std::size_t(y - m_top);
        std::uint64_t& done = m_done[std::size_t(plane)][row / 64];
        const std::uint64_t bit = std::uint64_t(1) << (row % 64);
        std::uint64_t& bits = m_masks[std::size_t(plane)][row];
        if (!(done & bit)) {
            bits = KeyMask(m_image.At(m_left, y), m_width, key, m_channel);
            done |= bit;
        }
        return bits;
    }

  private:
    static constexpr int kMaxRows = 128;
    static constexpr int kMaxKeys = 8;
    ScanImage m_image;
    int m_channel, m_left, m_width, m_top, m_rows;
    int m_planeCount = 0;
    std::array<COLORREF, kMaxKeys> m_keys{};
    std::array<std::array<std::uint64_t, kMaxRows / 64>, kMaxKeys> m_done{};
    std::array<std::array<std::uint64_t, kMaxRows>, kMaxKeys> m_masks;
};

// Whether any of `templates` matches at any position (x, y), x0 <= x <= x1, y0 <= y <= y1;
// key masks come from `rows` where it holds them. `rows` must use tolerance.channel.
bool AnyMatch(const std::vector<ScanTemplate>& templates, const CExtBitmap& image, int x0, int x1, int y0,
              int y1, const ScanTolerance& tolerance, KeyRows* rows = nullptr);
