// FindTemplate: the first match in raster order, found quickly. Every candidate is first tested
// on one needle pixel chosen to be rare (the one farthest from the needle's commonest colour);
// only candidates that pass it get the full comparison. A candidate matches only when all its
// pixels do, so the order of the tests never changes which candidate wins.
#include "textrecog/ImageOps.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// |a - b| <= t for t >= 0, without branches.
inline bool Within(int a, int b, unsigned t)
{
    return unsigned(a - b) + t <= 2 * t;
}

inline bool NearPixel(const std::uint8_t* p, const std::uint8_t* q, unsigned t)
{
    return Within(p[0], q[0], t) && Within(p[1], q[1], t) && Within(p[2], q[2], t);
}

struct Needle
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr; // rows top-down, no padding
    int probeX = 0;
    int probeY = 0;
    const std::uint8_t* At(int x, int y) const { return bgr.data() + (std::size_t(y) * width + x) * 3; }
};

Needle PackNeedle(const PixelImage& image)
{
    Needle n;
    n.width = image.Width();
    n.height = image.Height();
    const std::size_t rowBytes = std::size_t(n.width) * 3;
    n.bgr.resize(rowBytes * std::size_t(n.height));
    for (int y = 0; y < n.height; ++y)
        std::copy_n(image.Row(y), rowBytes, n.bgr.data() + rowBytes * y);

    std::vector<COLORREF> colors;
    colors.reserve(std::size_t(n.width) * n.height);
    for (std::size_t i = 0; i < n.bgr.size(); i += 3)
        colors.push_back(COLORREF(n.bgr[i]) << 16 | COLORREF(n.bgr[i + 1]) << 8 | n.bgr[i + 2]);
    std::vector<COLORREF> sorted = colors;
    std::sort(sorted.begin(), sorted.end());
    COLORREF common = sorted[0];
    std::size_t best = 0;
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        while (j < sorted.size() && sorted[j] == sorted[i])
            ++j;
        if (j - i > best) best = j - i, common = sorted[i];
        i = j;
    }
    int farthest = -1;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8)
            d = std::max(d, std::abs(int(colors[i] >> shift & 0xFF) - int(common >> shift & 0xFF)));
        if (d > farthest) {
            farthest = d;
            n.probeX = int(i % std::size_t(n.width));
            n.probeY = int(i / std::size_t(n.width));
        }
    }
    return n;
}

bool MatchesAt(const PixelImage& haystack, const Needle& n, int x, int y, unsigned t)
{
    for (int r = 0; r < n.height; ++r) {
        const std::uint8_t* h = haystack.Row(y + r) + std::size_t(x) * 3;
        const std::uint8_t* p = n.At(0, r);
        for (int c = 0; c < n.width; ++c, h += 3, p += 3)
            if (!NearPixel(h, p, t)) return false;
    }
    return true;
}

// Finds the pixels of a row near one colour: visit(i) for each i in [0, count) whose pixel at
// row + 3 i is near, in ascending order, until visit returns true.
class RowScanner
{
public:
    RowScanner(const std::uint8_t* color, unsigned t) : m_color(color), m_t(t)
    {
#if defined(__SSE2__)
        alignas(16) std::uint8_t pattern[48];
        for (int k = 0; k < 48; ++k)
            pattern[k] = color[k % 3];
        for (int k = 0; k < 3; ++k)
            m_c[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 16 * k));
        m_tol = _mm_set1_epi8(char(std::min(t, 255u)));
#endif
    }

    template <class Visit> bool Scan(const std::uint8_t* row, int count, Visit&& visit) const
    {
        int i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= count; i += 16)
            if (VisitBlock(row, i, 0, visit)) return true;
        // The last partial block: the final 16 pixels again, minus those already seen.
        if (i < count && count >= 16) return VisitBlock(row, count - 16, (i - (count - 16)) * 3, visit);
#endif
        for (; i < count; ++i)
            if (NearPixel(row + std::size_t(i) * 3, m_color, m_t) && visit(i)) return true;
        return false;
    }

private:
#if defined(__SSE2__)
    std::uint64_t NearBytes(const std::uint8_t* p, __m128i c) const
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i diff = _mm_or_si128(_mm_subs_epu8(v, c), _mm_subs_epu8(c, v));
        const __m128i ok = _mm_cmpeq_epi8(_mm_subs_epu8(diff, m_tol), _mm_setzero_si128());
        return std::uint64_t(unsigned(_mm_movemask_epi8(ok)));
    }

    // Pixels start..start+15; bits below skipBits stand for pixels already visited.
    template <class Visit>
    bool VisitBlock(const std::uint8_t* row, int start, int skipBits, Visit& visit) const
    {
        constexpr std::uint64_t kPixelStarts = 0x249249249249ULL; // bits 0, 3, ..., 45
        const std::uint8_t* p = row + std::size_t(start) * 3;
        const std::uint64_t bytes =
            NearBytes(p, m_c[0]) | NearBytes(p + 16, m_c[1]) << 16 | NearBytes(p + 32, m_c[2]) << 32;
        std::uint64_t hits = bytes & bytes >> 1 & bytes >> 2 & kPixelStarts & ~((1ULL << skipBits) - 1);
        for (; hits; hits &= hits - 1)
            if (visit(start + __builtin_ctzll(hits) / 3)) return true;
        return false;
    }

    __m128i m_c[3];
    __m128i m_tol;
#endif
    const std::uint8_t* m_color;
    unsigned m_t;
};

// The part of the haystack searched: columns x0 .. x0 + width - 1, rows y0 .. y0 + height - 1.
struct Area
{
    int x0, y0, width, height;
};

bool FindExact(const PixelImage& haystack, const Area& a, const PixelImage& needle, ImagePoint& topLeft)
{
    for (int y = 0; y + needle.Height() <= a.height; ++y)
        for (int x = 0; x + needle.Width() <= a.width; ++x) {
            bool match = true;
            for (int r = 0; r < needle.Height() && match; ++r)
                for (int c = 0; c < needle.Width() && match; ++c)
                    match = haystack.GetPixel(a.x0 + x + c, a.y0 + y + r) == needle.GetPixel(c, r);
            if (match) {
                topLeft = {x, y};
                return true;
            }
        }
    return false;
}

// The first match in the area, its top-left corner relative to the area.
bool Search(const PixelImage& haystack, const Area& a, const PixelImage& needle, ImagePoint& topLeft)
{
    if (haystack.IsEmpty() || needle.IsEmpty()) return false;
    if (needle.Width() > a.width || needle.Height() > a.height) return false;
    if (haystack.IsPaletted() || needle.IsPaletted()) return FindExact(haystack, a, needle, topLeft);
    if (MatchTolerance < 0) return false; // no pixel lies within a negative tolerance
    const unsigned t = unsigned(MatchTolerance);
    const Needle n = PackNeedle(needle);
    const RowScanner scanner(n.At(n.probeX, n.probeY), t);
    const int candidates = a.width - n.width + 1;
    for (int y = 0; y + n.height <= a.height; ++y) {
        const std::uint8_t* row = haystack.Row(a.y0 + y + n.probeY) + std::size_t(a.x0 + n.probeX) * 3;
        const bool found = scanner.Scan(row, candidates, [&](int x) {
            if (!MatchesAt(haystack, n, a.x0 + x, a.y0 + y, t)) return false;
            topLeft = {x, y};
            return true;
        });
        if (found) return true;
    }
    return false;
}

} // namespace

bool FindTemplate(const PixelImage& haystack, const PixelImage& needle, ImagePoint& centre)
{
    ImagePoint topLeft;
    if (!Search(haystack, {0, 0, haystack.Width(), haystack.Height()}, needle, topLeft)) return false;
    centre = {topLeft.x + needle.Width() / 2, topLeft.y + needle.Height() / 2};
    return true;
}

bool FindTemplateInRect(const PixelImage& haystack, const PixelImage& needle, int left, int top, int right,
                        int bottom, ImagePoint& centre)
{
    if (left < 0 || top < 0 || right < left || bottom < top || right >= haystack.Width() ||
        bottom >= haystack.Height())
        return false;
    ImagePoint topLeft;
    if (!Search(haystack, {left, top, right - left + 1, bottom - top + 1}, needle, topLeft)) return false;
    centre = {left + topLeft.x + needle.Width() / 2, top + topLeft.y + needle.Height() / 2};
    return true;
}
