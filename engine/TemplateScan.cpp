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
    for (int y = 0; y < m_bmp.m_nHeight; ++y)
        for (int x = 0; x < m_bmp.m_nWidth; ++x) {
            const COLORREF c = m_bmp.GetPixel(x, y);
            if (c == kTransparent) continue;
            if (m_runs.empty() || m_runs.back().dy != y || m_runs.back().dx + m_runs.back().length != x)
                m_runs.push_back({x, y, 0, m_runColors.size()});
            ++m_runs.back().length;
            m_runColors.insert(m_runColors.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8),
                                                   std::uint8_t(c), std::uint8_t(0)});
        }
    if (m_pixels.empty()) return;
    const Pixel& key = m_pixels.front();
    m_key = COLORREF(key.b) << 16 | COLORREF(key.g) << 8 | COLORREF(key.r);
    m_keyX = key.dx;
    m_keyY = key.dy;
}

#if QUORREL_SCAN_SSE2

namespace {

// Whether all four pixels at `image` lie within the squared distance `limit` of the four
// template pixels at `color` (unused bytes 0 there; masked off here).
inline bool FourMatch(const std::uint8_t* image, const std::uint8_t* color, __m128i limit)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i v =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(image)), _mm_set1_epi32(0x00FFFFFF));
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color));
    const __m128i dlo = _mm_sub_epi16(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(t, zero));
    const __m128i dhi = _mm_sub_epi16(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(t, zero));
    // Per pixel two sums: blue^2 + green^2 and red^2 + 0.
    const __m128 lo = _mm_castsi128_ps(_mm_madd_epi16(dlo, dlo)),
                 hi = _mm_castsi128_ps(_mm_madd_epi16(dhi, dhi));
    const __m128i sums = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))),
                                       _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))));
    return _mm_movemask_epi8(_mm_cmpgt_epi32(sums, limit)) == 0;
}

} // namespace

bool ScanTemplate::MatchInside(const std::uint8_t* pixel, std::ptrdiff_t rowBytes, std::int64_t squared) const
{
    // The rarest pixels first, one by one: most candidates fail there.
    constexpr std::size_t kFirst = 4;
    for (std::size_t i = 0; i < m_pixels.size() && i < kFirst; ++i) {
        const Pixel& p = m_pixels[i];
        const std::uint8_t* s = pixel + std::ptrdiff_t(p.dx) * 4 - std::ptrdiff_t(p.dy) * rowBytes;
        const int db = p.b - s[0], dg = p.g - s[1], dr = p.r - s[2];
        if (db * db + dg * dg + dr * dr > squared) return false;
    }
    if (m_pixels.size() <= kFirst) return !m_pixels.empty();
    const __m128i limit = _mm_set1_epi32(int(std::clamp<std::int64_t>(squared, -1, kMaxSquared)));
    for (const Run& run : m_runs) {
        const std::uint8_t* s = pixel + std::ptrdiff_t(run.dx) * 4 - std::ptrdiff_t(run.dy) * rowBytes;
        const std::uint8_t* c = m_runColors.data() + run.offset;
        if (run.length < 4) {
            for (int i = 0; i < run.length; ++i, s += 4, c += 4) {
                const int db = c[0] - s[0], dg = c[1] - s[1], dr = c[2] - s[2];
                if (db * db + dg * dg + dr * dr > squared) return false;
            }
            continue;
        }
        int i = 0;
        for (; i + 4 <= run.length; i += 4)
            if (!FourMatch(s + std::size_t(i) * 4, c + std::size_t(i) * 4, limit)) return false;
        // The run's last four again for its tail.
        if (i < run.length &&
            !FourMatch(s + std::size_t(run.length - 4) * 4, c + std::size_t(run.length - 4) * 4, limit))
            return false;
    }
    return true;
}

#else

bool ScanTemplate::MatchInside(const std::uint8_t* pixel, std::ptrdiff_t rowBytes, std::int64_t squared) const
{
    for (const Pixel& p : m_pixels) {
        const std::uint8_t* s = pixel + std::ptrdiff_t(p.dx) * 4 - std::ptrdiff_t(p.dy) * rowBytes;
        const int db = p.b - s[0], dg = p.g - s[1], dr = p.r - s[2];
        if (db * db + dg * dg + dr * dr > squared) return false;
    }
    return !m_pixels.empty();
}

#endif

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
// a pixel that passes (the unused fourth byte is given the bound 255); -1 in a passing lane.
inline __m128i FourWithin(const std::uint8_t* p, __m128i key, __m128i bound)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i diff = _mm_or_si128(_mm_subs_epu8(v, key), _mm_subs_epu8(key, v));
    return _mm_cmpeq_epi32(_mm_subs_epu8(diff, bound), _mm_setzero_si128());
}

inline unsigned FourBits(const std::uint8_t* p, __m128i key, __m128i bound)
{
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(FourWithin(p, key, bound))));
}

// Sixteen pixels, their lanes packed to one byte each.
inline unsigned SixteenBits(const std::uint8_t* p, __m128i key, __m128i bound)
{
    const __m128i a = _mm_packs_epi32(FourWithin(p, key, bound), FourWithin(p + 16, key, bound));
    const __m128i b = _mm_packs_epi32(FourWithin(p + 32, key, bound), FourWithin(p + 48, key, bound));
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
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
    for (; i + 16 <= count; i += 16)
        mask |= std::uint64_t(SixteenBits(first + std::size_t(i) * 4, k, bound)) << i;
    for (; i + 4 <= count; i += 4)
        mask |= std::uint64_t(FourBits(first + std::size_t(i) * 4, k, bound)) << i;
    // The tail: the last four pixels again; bits already set stay set.
    if (i < count)
        mask |= std::uint64_t(FourBits(first + std::size_t(count - 4) * 4, k, bound)) << (count - 4);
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
