#include "engine/TemplateScan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>

// SSE2 is part of every x86-64; elsewhere the portable key test runs.
#if defined(__SSE2__) && !defined(QUORREL_SCAN_PORTABLE)
#define QUORREL_SCAN_SSE2 1
#include <emmintrin.h>
#else
#define QUORREL_SCAN_SSE2 0
#endif

namespace {

constexpr COLORREF kTransparent = 0x00FFFFFF;
constexpr std::int64_t kMaxSquared = 3 * 255 * 255;

int SquaredDistance(COLORREF a, COLORREF b)
{
    const int dr = int(a & 0xFF) - int(b & 0xFF), dg = int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF),
              db = int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF);
    return dr * dr + dg * dg + db * db;
}

} // namespace

ScanTolerance::ScanTolerance(double tolerance)
    : value(tolerance), squared(CExtBitmap::SquaredLimit(tolerance)), channel(0)
{
    if (squared < 0) return;
    // The largest c with c * c <= squared: no channel of a pixel within the limit differs more.
    const std::int64_t limit = std::min(squared, kMaxSquared);
    auto c = static_cast<std::int64_t>(std::sqrt(double(limit)));
    while (c * c > limit)
        --c;
    while ((c + 1) * (c + 1) <= limit)
        ++c;
    channel = int(std::min<std::int64_t>(c, 255));
}

void ColorCensus::Add(const CExtBitmap& picture)
{
    for (int y = 0; y < picture.m_nHeight; ++y)
        for (int x = 0; x < picture.m_nWidth; ++x)
            if (const COLORREF c = picture.GetPixel(x, y); c != kTransparent) ++m_counts[c];
}

int ColorCensus::Near(COLORREF color, int radius) const
{
    int near = 0;
    for (const auto& [c, count] : m_counts)
        if (SquaredDistance(c, color) <= radius * radius) near += count;
    return near;
}

bool ScanImage::Covers(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, int w, int h) const
{
    // The lowest index read is the bottom-left pixel at the last row of positions, the highest
    // the top-right pixel at the first row (GetPixel's bottom-up addressing).
    return bits && w > 0 && h > 0 && x0 <= x1 && y0 <= y1 && Index(x0, y1 + h - 1) >= 0 &&
           Index(x1 + w - 1, y0) < width * height;
}

ScanTemplate::ScanTemplate(CExtBitmap picture, const ColorCensus& census, int radius)
    : m_bmp(std::move(picture))
{
    struct Ranked
    {
        Pixel pixel;
        int rarity;
    };
    std::vector<Ranked> ranked;
    std::map<COLORREF, int> rarity;
    for (int y = 0; y < m_bmp.m_nHeight; ++y)
        for (int x = 0; x < m_bmp.m_nWidth; ++x) {
            const COLORREF c = m_bmp.GetPixel(x, y);
            if (c == kTransparent) continue;
            auto it = rarity.find(c);
            if (it == rarity.end()) it = rarity.emplace(c, census.Near(c, radius)).first;
            ranked.push_back({{x, y, int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)}, it->second});
        }
    // Rarest first; among equals, raster order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.rarity < b.rarity; });
    for (const Ranked& r : ranked)
        m_pixels.push_back(r.pixel);
    if (m_pixels.empty()) return;
    const Pixel& key = m_pixels.front();
    m_key = COLORREF(key.b) << 16 | COLORREF(key.g) << 8 | COLORREF(key.r);
    m_keyX = key.dx;
    m_keyY = key.dy;
}

bool ScanTemplate::MatchInside(const std::uint8_t* pixel, std::ptrdiff_t rowBytes, std::int64_t squared) const
{
    for (const Pixel& p : m_pixels) {
        const std::uint8_t* s = pixel + std::ptrdiff_t(p.dx) * 4 - std::ptrdiff_t(p.dy) * rowBytes;
        const int db = p.b - s[0], dg = p.g - s[1], dr = p.r - s[2];
        if (db * db + dg * dg + dr * dr > squared) return false;
    }
    return !m_pixels.empty();
}

bool ScanTemplate::MatchAt(const CExtBitmap& image, int x, int y, const ScanTolerance& tolerance) const
{
    if (!CanMatch()) return false;
    const ScanImage view(image);
    if (!view.Covers(x, x, y, y, Width(), Height()))
        return m_bmp.MatchAt(image, x, y, kTransparent, tolerance.value);
    return MatchInside(view.At(x, y), std::ptrdiff_t(view.width) * 4, tolerance.squared);
}

std::uint64_t KeyMaskPortable(const std::uint8_t* first, int count, COLORREF key, int channel)
{
    const int kb = int(key >> 16 & 0xFF), kg = int(key >> 8 & 0xFF), kr = int(key & 0xFF);
    std::uint64_t mask = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = first + std::size_t(i) * 4;
        if (std::abs(p[0] - kb) <= channel && std::abs(p[1] - kg) <= channel &&
            std::abs(p[2] - kr) <= channel)
            mask |= std::uint64_t(1) << i;
    }
    return mask;
}

#if QUORREL_SCAN_SSE2

namespace {

// Four pixels at once: per byte |pixel - key| minus the bound saturates to 0 on every byte of
// a pixel that passes (the unused fourth byte is given the bound 255).
inline int FourWithin(const std::uint8_t* p, __m128i key, __m128i bound)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i diff = _mm_or_si128(_mm_subs_epu8(v, key), _mm_subs_epu8(key, v));
    const __m128i pass = _mm_cmpeq_epi32(_mm_subs_epu8(diff, bound), _mm_setzero_si128());
    return _mm_movemask_ps(_mm_castsi128_ps(pass));
}

} // namespace

std::uint64_t KeyMask(const std::uint8_t* first, int count, COLORREF key, int channel)
{
    if (count < 4) return KeyMaskPortable(first, count, key, channel);
    // The pixel's bytes in memory order: blue, green, red, unused.
    const auto packed = int((key >> 16 & 0xFF) | (key & 0xFF00) | (key & 0xFF) << 16);
    const __m128i k = _mm_set1_epi32(packed);
    const __m128i bound = _mm_set1_epi32(int(std::uint32_t(channel) * 0x010101u | 0xFF000000u));
    std::uint64_t mask = 0;
    int i = 0;
    for (; i + 4 <= count; i += 4)
        mask |= std::uint64_t(unsigned(FourWithin(first + std::size_t(i) * 4, k, bound))) << i;
    // The tail: the last four pixels again; bits already set stay set.
    if (i < count)
        mask |= std::uint64_t(unsigned(FourWithin(first + std::size_t(count - 4) * 4, k, bound)))
                << (count - 4);
    return mask;
}

#else

std::uint64_t KeyMask(const std::uint8_t* first, int count, COLORREF key, int channel)
{
    return KeyMaskPortable(first, count, key, channel);
}

#endif

KeyRows::KeyRows(const CExtBitmap& image, int channel, int left, int width, int top, int bottom)
    : m_image(image), m_channel(channel), m_left(left), m_width(width), m_top(top), m_rows(bottom - top + 1)
{
    // A band reaching outside the image, or too large, holds nothing: every mask is tested
    // directly.
    if (width < 1 || width > 64 || m_rows < 1 || m_rows > kMaxRows ||
        !m_image.Covers(left, left, top, top, width, m_rows))
        m_rows = 0;
}

int KeyRows::Plane(COLORREF key)
{
    for (int i = 0; i < m_planeCount; ++i)
        if (m_keys[std::size_t(i)] == key) return i;
    if (m_planeCount == kMaxKeys) return -1;
    m_keys[std::size_t(m_planeCount)] = key;
    return m_planeCount++;
}

bool AnyMatch(const std::vector<ScanTemplate>& templates, const CExtBitmap& image, int x0, int x1, int y0,
              int y1, const ScanTolerance& tolerance, KeyRows* rows)
{
    if (x0 > x1 || y0 > y1 || tolerance.squared < 0) return false;
    const ScanImage view(image);
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(view.width) * 4;
    // What each template needs in the row loop; the rare template that reaches outside the
    // image is tested position by position.
    struct Prepared
    {
        const ScanTemplate* t;
        int plane; // -1: key masks tested directly
        int shift; // the band's bit of the first position's key pixel
        int keyX, keyY;
        COLORREF key;
    };
    constexpr std::size_t kMaxTemplates = 16;
    std::array<Prepared, kMaxTemplates> fast;
    std::size_t count = 0;
    const int width = x1 - x0 + 1;
    for (const ScanTemplate& t : templates) {
        if (!t.CanMatch()) continue;
        if (count == kMaxTemplates || !view.Covers(x0, x1, y0, y1, t.Width(), t.Height())) {
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (t.MatchAt(image, x, y, tolerance)) return true;
            continue;
        }
        Prepared& p = fast[count++];
        p = {&t, -1, 0, t.KeyX(), t.KeyY(), t.KeyColor()};
        if (rows && rows->Holds(x0 + p.keyX, width, y0 + p.keyY, y1 + p.keyY)) {
            p.plane = rows->Plane(p.key);
            p.shift = x0 + p.keyX - rows->Left();
        }
    }
    const std::uint64_t low = width >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << width) - 1;
    // Templates are tried row by row, so a match in an early row ends the search early; which
    // position is tested first never changes whether one matches.
    for (int y = y0; y <= y1; ++y)
        for (std::size_t j = 0; j < count; ++j) {
            const Prepared& p = fast[j];
            if (p.plane >= 0) {
                for (std::uint64_t mask = rows->Row(p.plane, p.key, y + p.keyY) >> p.shift & low; mask;
                     mask &= mask - 1)
                    if (p.t->MatchInside(view.At(x0 + std::countr_zero(mask), y), rowBytes,
                                         tolerance.squared))
                        return true;
                continue;
            }
            for (int x = x0; x <= x1; x += 64) {
                const int n = std::min(64, x1 - x + 1);
                for (std::uint64_t mask =
                         KeyMask(view.At(x + p.keyX, y + p.keyY), n, p.key, tolerance.channel);
                     mask; mask &= mask - 1)
                    if (p.t->MatchInside(view.At(x + std::countr_zero(mask), y), rowBytes, tolerance.squared))
                        return true;
            }
        }
    return false;
}
