// FindTemplate: the first match in raster order, found quickly. A candidate matches only when
// all its pixels do, so the order of the tests never changes which candidate wins; only how
// many candidates get the full comparison changes. Two plans, chosen per search from a sample
// of the searched area:
// - every candidate is first tested on one needle pixel whose colour is rare in the area;
// - when one colour rare in the area shows in enough of the needle's rows, only every k-th
//   row of the area is scanned for it: every match has such a pixel on one of those rows, and
//   each pixel found names the few candidates that could have put it there.
#include "textrecog/ImageOps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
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

int ChannelDistance(COLORREF a, COLORREF b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return d;
}

// A needle prepared once: its pixels packed, and the colours worth trying as probes with
// where each lies.
struct Needle
{
    // A probe: the needle pixels within `radius` (per channel) of one of its colours. A pixel
    // of the area that matches one of them lies within the tolerance plus the radius of it.
    struct Color
    {
        COLORREF color = 0;
        std::size_t colorIndex = 0; // in Needle::colors
        int radius = 0;
        std::vector<ImagePoint> pixels; // by row
        int step = 1;                   // rows of the area the row plan may skip between scans
        int left = 0, right = 0;        // the columns its pixels span
    };

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr; // rows top-down, no padding
    std::vector<Color> probes;     // the first is the pixel farthest from the commonest colour
    std::vector<COLORREF> colors;  // the probes' distinct colours, sampled once each
    const std::uint8_t* At(int x, int y) const { return bgr.data() + (std::size_t(y) * width + x) * 3; }
};

// The largest k for which the rows holding the colour meet every remainder modulo k: scanning
// every k-th row of the area then meets that colour in every candidate.
int RowStep(const std::vector<ImagePoint>& pixels, int height)
{
    std::vector<bool> rows(std::size_t(height), false);
    for (const ImagePoint& p : pixels)
        rows[std::size_t(p.y)] = true;
    for (int k = height; k > 1; --k) {
        std::vector<bool> met(std::size_t(k), false);
        int count = 0;
        for (int r = 0; r < height; ++r)
            if (rows[std::size_t(r)] && !met[std::size_t(r % k)]) {
                met[std::size_t(r % k)] = true;
                ++count;
            }
        if (count == k) return k;
    }
    return 1;
}

Needle PackNeedle(const PixelImage& image)
{
    Needle n;
    n.width = image.Width();
    n.height = image.Height();
    const std::size_t rowBytes = std::size_t(n.width) * 3;
    n.bgr.resize(rowBytes * std::size_t(n.height));
    for (int y = 0; y < n.height; ++y)
        std::copy_n(image.Row(y), rowBytes, n.bgr.data() + rowBytes * y);

    std::map<COLORREF, std::vector<ImagePoint>> colors;
    for (int y = 0; y < n.height; ++y)
        for (int x = 0; x < n.width; ++x) {
            const std::uint8_t* p = n.At(x, y);
            colors[COLORREF(p[0]) << 16 | COLORREF(p[1]) << 8 | p[2]].push_back({x, y});
        }
    COLORREF common = colors.begin()->first;
    for (const auto& [color, pixels] : colors)
        if (pixels.size() > colors[common].size()) common = color;

    // Probe candidates: colours far from each other and from the commonest one (a rare colour
    // of the area is likely among them), and those the row plan can skip most rows with.
    std::vector<COLORREF> chosen;
    constexpr std::size_t kFar = 8, kSpread = 4;
    while (chosen.size() < kFar && chosen.size() < colors.size()) {
        COLORREF best = 0;
        int bestDistance = -1;
        for (const auto& [color, pixels] : colors) {
            if (std::find(chosen.begin(), chosen.end(), color) != chosen.end()) continue;
            int d = ChannelDistance(color, common);
            for (const COLORREF c : chosen)
                d = std::min(d, ChannelDistance(color, c));
            if (d > bestDistance) {
                bestDistance = d;
                best = color;
            }
        }
        chosen.push_back(best);
    }
    std::vector<std::pair<int, COLORREF>> spread;
    for (const auto& [color, pixels] : colors)
        spread.push_back(
            {RowStep(pixels, n.height) * 1000 + int(std::min<std::size_t>(pixels.size(), 999)), color});
    std::sort(spread.rbegin(), spread.rend());
    for (std::size_t i = 0; i < spread.size() && i < kSpread; ++i)
        if (std::find(chosen.begin(), chosen.end(), spread[i].second) == chosen.end())
            chosen.push_back(spread[i].second);

    // Each colour alone, and with the colours near it, when that lets the row plan skip more
    // rows (a gradient's colour changes a little from row to row).
    constexpr int kRadii[] = {0, 6, 12, 24};
    for (const COLORREF c : chosen) {
        n.colors.push_back(c);
        int step = 0;
        for (const int radius : kRadii) {
            Needle::Color probe;
            probe.color = c;
            probe.colorIndex = n.colors.size() - 1;
            probe.radius = radius;
            for (const auto& [color, pixels] : colors)
                if (ChannelDistance(color, c) <= radius)
                    probe.pixels.insert(probe.pixels.end(), pixels.begin(), pixels.end());
            std::sort(probe.pixels.begin(), probe.pixels.end(), [](const ImagePoint& p, const ImagePoint& q) {
                return p.y != q.y ? p.y < q.y : p.x < q.x;
            });
            probe.step = RowStep(probe.pixels, n.height);
            if (radius > 0 && probe.step <= step) continue;
            step = probe.step;
            probe.left = n.width;
            for (const ImagePoint& p : probe.pixels) {
                probe.left = std::min(probe.left, p.x);
                probe.right = std::max(probe.right, p.x);
            }
            n.probes.push_back(std::move(probe));
        }
    }
    return n;
}

// Needles are searched again and again (the anchor every cycle): each is prepared once.
std::shared_ptr<const Needle> PreparedNeedle(const PixelImage& image)
{
    static std::mutex lock;
    static std::vector<std::shared_ptr<const Needle>> cache;
    constexpr std::size_t kCached = 16;
    const std::size_t rowBytes = std::size_t(image.Width()) * 3;
    const auto same = [&](const Needle& n) {
        if (n.width != image.Width() || n.height != image.Height()) return false;
        for (int y = 0; y < n.height; ++y)
            if (std::memcmp(n.At(0, y), image.Row(y), rowBytes) != 0) return false;
        return true;
    };
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (const auto& n : cache)
            if (same(*n)) return n;
    }
    auto prepared = std::make_shared<const Needle>(PackNeedle(image));
    const std::lock_guard<std::mutex> guard(lock);
    if (cache.size() == kCached) cache.erase(cache.begin());
    cache.push_back(prepared);
    return prepared;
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

// How often each probe passes in the area, from a grid of samples over it.
std::vector<double> SampleRates(const PixelImage& haystack, const Area& a, const Needle& n, unsigned t)
{
    constexpr int kAcross = 12, kDown = 6;
    const int across = std::min(kAcross, a.width), down = std::min(kDown, a.height);
    std::vector<int> hits(n.probes.size(), 0);
    std::vector<int> distance(n.colors.size());
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i) {
            const std::uint8_t* p = haystack.Row(a.y0 + (2 * j + 1) * a.height / (2 * down)) +
                                    std::size_t(a.x0 + (2 * i + 1) * a.width / (2 * across)) * 3;
            const COLORREF pixel = COLORREF(p[0]) << 16 | COLORREF(p[1]) << 8 | p[2];
            for (std::size_t c = 0; c < n.colors.size(); ++c)
                distance[c] = ChannelDistance(pixel, n.colors[c]);
            for (std::size_t k = 0; k < n.probes.size(); ++k) {
                const std::size_t c = std::size_t(
                    std::find(n.colors.begin(), n.colors.end(), n.probes[k].color) - n.colors.begin());
                hits[k] += unsigned(distance[c]) <= t + unsigned(n.probes[k].radius);
            }
        }
    std::vector<double> rates;
    for (const int h : hits)
        rates.push_back((h + 0.5) / (across * down + 1));
    return rates;
}

// Every candidate tested on one probe pixel, row by row.
bool ScanEveryRow(const PixelImage& haystack, const Area& a, const Needle& n, const Needle::Color& probe,
                  unsigned t, ImagePoint& topLeft)
{
    // Every pixel of the probe has the same colour (radius 0): the first is tested.
    const ImagePoint key = probe.pixels.front();
    const RowScanner scanner(n.At(key.x, key.y), t);
    const int candidates = a.width - n.width + 1;
    for (int y = 0; y + n.height <= a.height; ++y) {
        const std::uint8_t* row = haystack.Row(a.y0 + y + key.y) + std::size_t(a.x0 + key.x) * 3;
        const bool found = scanner.Scan(row, candidates, [&](int x) {
            if (!MatchesAt(haystack, n, a.x0 + x, a.y0 + y, t)) return false;
            topLeft = {x, y};
            return true;
        });
        if (found) return true;
    }
    return false;
}

// Every probe.step-th row of the area scanned for the probe colour; each pixel found is
// matched against every needle pixel of that colour, which names one candidate each. A match
// at candidate row y is met on a scanned row below y by less than the needle's height, so
// once one is found, the rows up to that far below it settle which comes first.
bool ScanSomeRows(const PixelImage& haystack, const Area& a, const Needle& n, const Needle::Color& probe,
                  unsigned t, ImagePoint& topLeft)
{
    const std::uint8_t color[3] = {std::uint8_t(probe.color >> 16), std::uint8_t(probe.color >> 8),
                                   std::uint8_t(probe.color)};
    const RowScanner scanner(color, t + unsigned(probe.radius));
    const int columns = a.width - n.width + 1, rows = a.height - n.height + 1;
    const int span = columns + probe.right - probe.left;
    bool found = false;
    ImagePoint best;
    for (int scanned = 0; scanned < a.height; scanned += probe.step) {
        if (found && scanned > best.y + n.height - 1) break;
        const std::uint8_t* row = haystack.Row(a.y0 + scanned) + std::size_t(a.x0 + probe.left) * 3;
        scanner.Scan(row, span, [&](int i) {
            const int column = i + probe.left;
            for (const ImagePoint& p : probe.pixels) {
                const int x = column - p.x, y = scanned - p.y;
                if (x < 0 || x >= columns || y < 0 || y >= rows) continue;
                if (found && (y > best.y || (y == best.y && x >= best.x))) continue;
                if (MatchesAt(haystack, n, a.x0 + x, a.y0 + y, t)) {
                    found = true;
                    best = {x, y};
                }
            }
            return false;
        });
    }
    if (found) topLeft = best;
    return found;
}

// The first match in the area, its top-left corner relative to the area.
bool Search(const PixelImage& haystack, const Area& a, const PixelImage& needle, ImagePoint& topLeft)
{
    if (haystack.IsEmpty() || needle.IsEmpty()) return false;
    if (needle.Width() > a.width || needle.Height() > a.height) return false;
    if (haystack.IsPaletted() || needle.IsPaletted()) return FindExact(haystack, a, needle, topLeft);
    if (MatchTolerance < 0) return false; // no pixel lies within a negative tolerance
    const unsigned t = unsigned(MatchTolerance);
    const std::shared_ptr<const Needle> prepared = PreparedNeedle(needle);
    const Needle& n = *prepared;

    // The plan with the least expected work: pixels scanned, plus candidates compared (a
    // comparison counted as kCompare scanned pixels).
    constexpr double kCompare = 8;
    const double columns = a.width - n.width + 1, rows = a.height - n.height + 1;
    // A small area is searched at once; sampling it would cost as much.
    if (columns * rows < 4096) return ScanEveryRow(haystack, a, n, n.probes.front(), t, topLeft);
    const std::vector<double> rates = SampleRates(haystack, a, n, t);
    std::size_t bestProbe = 0;
    bool someRows = false;
    double bestCost = columns * rows * (1 + rates[0] * kCompare);
    for (std::size_t k = 0; k < n.probes.size(); ++k) {
        const Needle::Color& probe = n.probes[k];
        const double every = probe.radius == 0 ? columns * rows * (1 + rates[k] * kCompare) : bestCost;
        const double scanned =
            (columns + probe.right - probe.left) * ((a.height + probe.step - 1) / probe.step);
        const double some = scanned * (1 + rates[k] * double(probe.pixels.size()) * kCompare);
        if (every < bestCost) bestCost = every, bestProbe = k, someRows = false;
        if (probe.step > 1 && some < bestCost) bestCost = some, bestProbe = k, someRows = true;
    }
    return someRows ? ScanSomeRows(haystack, a, n, n.probes[bestProbe], t, topLeft)
                    : ScanEveryRow(haystack, a, n, n.probes[bestProbe], t, topLeft);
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
