#include "screen/DisplayScale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Unknowns solved for beyond the asked pixels on each side: the inverse's reach decays by
// about a third a pixel, so the asked pixels do not feel the cut edge.
constexpr int kMargin = 6;

// The device pixels one axis of the smooth inverse reads for unknowns [first, end): those
// whose blends touch them, and one more on each side.
int FirstRead(double origin, double factor, int first)
{
    return int(std::floor(origin + first * factor)) - 1;
}

int LastRead(double origin, double factor, int end)
{
    return int(std::ceil(origin + end * factor)) + 1;
}

// Device pixel X shows the bilinear blend at game coordinate u = (X + 0.5 - origin) / factor -
// 0.5 (pixel centres on pixel centres, as browsers enlarge): (1 - f) of game pixel k = floor(u)
// and f of k + 1.
struct Tap
{
    int device; // X, relative to the device image
    int game;   // k, relative to the first unknown
    float near; // 1 - f
    float far;  // f
};

// One axis of the least-squares inverse: the device pixels that see only unknowns inside
// [first, first + count), and the normal equations (tridiagonal: a pixel blends two neighbours)
// factorised once for every row or column of that axis.
class AxisInverse
{
  public:
    AxisInverse(double factor, double origin, int deviceLength, int first, int count) : m_count(count)
    {
        std::vector<double> diag(std::size_t(count), 0.0), off(std::size_t(count), 0.0);
        const int lo = std::max(0, FirstRead(origin, factor, first));
        const int hi = std::min(deviceLength - 1, LastRead(origin, factor, first + count));
        for (int x = lo; x <= hi; ++x) {
            const double u = (x + 0.5 - origin) / factor - 0.5;
            const int k = int(std::floor(u)) - first;
            if (k < 0 || k + 1 >= count) continue;
            const double f = u - std::floor(u);
            m_taps.push_back({x, k, float(1.0 - f), float(f)});
            diag[std::size_t(k)] += (1 - f) * (1 - f);
            diag[std::size_t(k) + 1] += f * f;
            off[std::size_t(k)] += (1 - f) * f;
        }
        // A little damping keeps unknowns no pixel shows (beyond the capture) at black.
        for (double& d : diag)
            d += 1e-4;
        // Thomas: m_upper[j] = c'_j, m_scale[j] = 1 / (b_j - a_j c'_{j-1}).
        m_upper.resize(std::size_t(count));
        m_scale.resize(std::size_t(count));
        m_lower.resize(std::size_t(count));
        double previous = 0.0;
        for (int j = 0; j < count; ++j) {
            const double a = j > 0 ? off[std::size_t(j) - 1] : 0.0;
            const double denom = diag[std::size_t(j)] - a * previous;
            m_lower[std::size_t(j)] = float(a);
            m_scale[std::size_t(j)] = float(1.0 / denom);
            previous = off[std::size_t(j)] / denom;
            m_upper[std::size_t(j)] = float(previous);
        }
    }

    const std::vector<Tap>& Taps() const { return m_taps; }
    int Count() const { return m_count; }

    // Solves in place `lanes` interleaved systems: rhs[j * stride + l] holds the right-hand
    // side of unknown j in system l, and becomes the solution.
    [[gnu::always_inline]] void Solve(float* rhs, int lanes, std::ptrdiff_t stride) const
    {
        for (int j = 0; j < m_count; ++j) {
            float* row = rhs + std::ptrdiff_t(j) * stride;
            const float* above = row - stride;
            const float a = m_lower[std::size_t(j)], s = m_scale[std::size_t(j)];
            if (j == 0)
                for (int l = 0; l < lanes; ++l)
                    row[l] *= s;
            else
                for (int l = 0; l < lanes; ++l)
                    row[l] = (row[l] - a * above[l]) * s;
        }
        for (int j = m_count - 2; j >= 0; --j) {
            float* row = rhs + std::ptrdiff_t(j) * stride;
            const float* below = row + stride;
            const float c = m_upper[std::size_t(j)];
            for (int l = 0; l < lanes; ++l)
                row[l] -= c * below[l];
        }
    }

  private:
    int m_count;
    std::vector<Tap> m_taps;
    std::vector<float> m_lower, m_upper, m_scale;
};

std::uint8_t ToByte(float v)
{
    return std::uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}


// The smooth inverse, inlined into each instruction set it is compiled for below.
[[gnu::always_inline]] inline void UnscaleSmoothLoops(const PixelRows& device, double originX, double originY,
                                                      double factor, int gameLeft, int gameTop, const PixelRows& game)
{
    const AxisInverse across(factor, originX, device.width, gameLeft - kMargin, game.width + 2 * kMargin);
    const AxisInverse down(factor, originY, device.height, gameTop - kMargin, game.height + 2 * kMargin);
    if (across.Taps().empty() || down.Taps().empty()) {
        for (int y = 0; y < game.height; ++y)
            for (int x = 0; x < game.width; ++x)
                std::fill_n(game.first + std::ptrdiff_t(y) * game.rowStep + std::ptrdiff_t(x) * game.pixelBytes, 3, 0);
        return;
    }
    const int firstColumn = across.Taps().front().device, lastColumn = across.Taps().back().device;
    const int columns = lastColumn - firstColumn + 1;
    // Floats hold the three colours of each pixel side by side (a fourth, unused byte is
    // left out): the loops below then run over plain arrays, which the compiler vectorises.
    const int pb = device.pixelBytes;
    constexpr int kColors = 3;
    const int lanes = columns * kColors;

    // Reused from call to call: fresh zeroed pages cost more than the work.
    thread_local std::vector<float> solved, line, in, rhs;

    // Down first, over the device columns the rows' taps read: each tap adds a row. A strip of
    // columns at a time, so that its rows stay in the cache from the first tap to the solve.
    constexpr int kStrip = 64;
    solved.resize(std::size_t(down.Count()) * std::size_t(lanes));
    line.resize(std::size_t(kStrip) * kColors);
    for (int x0 = 0; x0 < columns; x0 += kStrip) {
        const int stripColumns = std::min(kStrip, columns - x0), stripLanes = stripColumns * kColors;
        float* strip = solved.data() + std::ptrdiff_t(x0) * kColors;
        for (int j = 0; j < down.Count(); ++j)
            std::fill_n(strip + std::ptrdiff_t(j) * lanes, stripLanes, 0.0f);
        for (const Tap& t : down.Taps()) {
            const std::uint8_t* src =
                device.first + std::ptrdiff_t(t.device) * device.rowStep + std::ptrdiff_t(firstColumn + x0) * pb;
            float* l = line.data();
            for (int x = 0; x < stripColumns; ++x)
                for (int c = 0; c < kColors; ++c)
                    l[x * kColors + c] = src[x * pb + c];
            float* near = strip + std::ptrdiff_t(t.game) * lanes;
            float* far = near + lanes;
            const float wn = t.near, wf = t.far;
            for (int i = 0; i < stripLanes; ++i) {
                near[i] += wn * l[i];
                far[i] += wf * l[i];
            }
        }
        down.Solve(strip, stripLanes, lanes);
    }

    // Then across, a block of game rows at a time, interleaved so that each step of the solve
    // works on all of them.
    constexpr int kBlock = 8;
    const int blockLanes = kBlock * kColors;
    in.resize(std::size_t(columns) * std::size_t(blockLanes));
    rhs.resize(std::size_t(across.Count()) * std::size_t(blockLanes));
    for (int y0 = 0; y0 < game.height; y0 += kBlock) {
        const int rows = std::min(kBlock, game.height - y0);
        for (int r = 0; r < kBlock; ++r) {
            const float* row = &solved[std::size_t(kMargin + y0 + std::min(r, rows - 1)) * std::size_t(lanes)];
            for (int x = 0; x < columns; ++x)
                for (int c = 0; c < kColors; ++c)
                    in[std::size_t(x * blockLanes + r * kColors + c)] = row[x * kColors + c];
        }
        std::fill(rhs.begin(), rhs.end(), 0.0f);
        for (const Tap& t : across.Taps()) {
            const float* p = &in[std::size_t((t.device - firstColumn) * blockLanes)];
            float* near = &rhs[std::size_t(t.game * blockLanes)];
            float* far = near + blockLanes;
            const float wn = t.near, wf = t.far;
            for (int l = 0; l < blockLanes; ++l) {
                near[l] += wn * p[l];
                far[l] += wf * p[l];
            }
        }
        across.Solve(rhs.data(), blockLanes, blockLanes);
        for (int r = 0; r < rows; ++r) {
            std::uint8_t* dst = game.first + std::ptrdiff_t(y0 + r) * game.rowStep;
            for (int x = 0; x < game.width; ++x)
                for (int c = 0; c < 3; ++c)
                    dst[std::ptrdiff_t(x) * game.pixelBytes + c] =
                        ToByte(rhs[std::size_t((kMargin + x) * blockLanes + r * kColors + c)]);
        }
    }
}

void UnscaleSmoothBaseline(const PixelRows& device, double originX, double originY, double factor, int gameLeft,
                           int gameTop, const PixelRows& game)
{
    UnscaleSmoothLoops(device, originX, originY, factor, gameLeft, gameTop, game);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loops on 256-bit vectors where the processor has them: the same operations in the
// same order (no fused multiply-add), so the same bytes come out.
[[gnu::target("avx2")]] void UnscaleSmoothWide(const PixelRows& device, double originX, double originY,
                                               double factor, int gameLeft, int gameTop, const PixelRows& game)
{
    UnscaleSmoothLoops(device, originX, originY, factor, gameLeft, gameTop, game);
}
#endif

void UnscaleSmooth(const PixelRows& device, double originX, double originY, double factor, int gameLeft,
                   int gameTop, const PixelRows& game)
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return UnscaleSmoothWide(device, originX, originY, factor, gameLeft, gameTop, game);
#endif
    UnscaleSmoothBaseline(device, originX, originY, factor, gameLeft, gameTop, game);
}

void UnscaleSharp(const PixelRows& device, const DisplayScale& scale, int deviceLeft, int deviceTop, int gameLeft,
                  int gameTop, const PixelRows& game)
{
    for (int y = 0; y < game.height; ++y) {
        const int sy = scale.DeviceY(gameTop + y) - deviceTop;
        std::uint8_t* dst = game.first + std::ptrdiff_t(y) * game.rowStep;
        for (int x = 0; x < game.width; ++x) {
            const int sx = scale.DeviceX(gameLeft + x) - deviceLeft;
            std::uint8_t* d = dst + std::ptrdiff_t(x) * game.pixelBytes;
            if (sx < 0 || sy < 0 || sx >= device.width || sy >= device.height) {
                d[0] = d[1] = d[2] = 0;
                continue;
            }
            const std::uint8_t* s =
                device.first + std::ptrdiff_t(sy) * device.rowStep + std::ptrdiff_t(sx) * device.pixelBytes;
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
        }
    }
}

} // namespace

int DisplayScale::DeviceX(int gameX) const
{
    return int(std::floor(originX + (gameX + 0.5) * factor));
}

int DisplayScale::DeviceY(int gameY) const
{
    return int(std::floor(originY + (gameY + 0.5) * factor));
}

namespace {

void Span(double origin, double factor, int from, int to, int& first, int& last)
{
    first = int(std::ceil(origin + from * factor - 1e-9));
    last = int(std::floor(origin + (to + 1) * factor + 1e-9)) - 1;
    if (last < first) first = last = int(std::floor(origin + (from + to + 1) * 0.5 * factor));
}

} // namespace

void DisplayScale::DeviceSpanX(int left, int right, int& first, int& last) const
{
    Span(originX, factor, left, right, first, last);
}

void DisplayScale::DeviceSpanY(int top, int bottom, int& first, int& last) const
{
    Span(originY, factor, top, bottom, first, last);
}

Rect DisplayScale::DeviceReach(const Rect& game) const
{
    // The sharp filter samples inside the game pixels' own spans, well within the smooth reach.
    return {FirstRead(originX, factor, game.left - kMargin), FirstRead(originY, factor, game.top - kMargin),
            LastRead(originX, factor, game.right + kMargin) + 1, LastRead(originY, factor, game.bottom + kMargin) + 1};
}

PixelRows PixelRows::Of(PixelImage& image)
{
    if (image.IsEmpty() || image.IsPaletted()) return {};
    return {image.Row(0), -std::ptrdiff_t(image.Stride()), 3, image.Width(), image.Height()};
}

PixelRows PixelRows::Of(const PixelImage& image)
{
    return Of(const_cast<PixelImage&>(image));
}

void Unscale(const PixelRows& device, int deviceLeft, int deviceTop, const DisplayScale& scale, int gameLeft,
             int gameTop, const PixelRows& game)
{
    if (game.width <= 0 || game.height <= 0) return;
    if (scale.filter == ScaleFilter::Sharp)
        UnscaleSharp(device, scale, deviceLeft, deviceTop, gameLeft, gameTop, game);
    else
        UnscaleSmooth(device, scale.originX - deviceLeft, scale.originY - deviceTop, scale.factor, gameLeft, gameTop,
                      game);
}

PixelImage Enlarge(const PixelImage& image, double factor, ScaleFilter filter, double phaseX, double phaseY)
{
    const int width = int(std::floor(image.Width() * factor + phaseX));
    const int height = int(std::floor(image.Height() * factor + phaseY));
    PixelImage out(width, height);
    if (out.IsEmpty() || image.IsEmpty() || image.IsPaletted()) return out;
    // Each device column and row: the two game pixels it blends and the weight of the second.
    struct Blend
    {
        int first, second;
        double weight;
    };
    const auto blends = [&](int count, int size, double phase) {
        std::vector<Blend> b(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const double u = (i + 0.5 - phase) / factor - 0.5;
            if (filter == ScaleFilter::Sharp) {
                const int g = std::clamp(int(std::floor(u + 0.5)), 0, size - 1);
                b[std::size_t(i)] = {g, g, 0.0};
            } else {
                const int g = int(std::floor(u));
                b[std::size_t(i)] = {std::clamp(g, 0, size - 1), std::clamp(g + 1, 0, size - 1), u - g};
            }
        }
        return b;
    };
    const std::vector<Blend> across = blends(width, image.Width(), phaseX);
    const std::vector<Blend> down = blends(height, image.Height(), phaseY);
    for (int y = 0; y < height; ++y) {
        const Blend& v = down[std::size_t(y)];
        const std::uint8_t* top = image.Row(v.first);
        const std::uint8_t* bottom = image.Row(v.second);
        std::uint8_t* to = out.Row(y);
        for (int x = 0; x < width; ++x) {
            const Blend& h = across[std::size_t(x)];
            for (int c = 0; c < 3; ++c) {
                const double upper = top[h.first * 3 + c] * (1 - h.weight) + top[h.second * 3 + c] * h.weight;
                const double lower =
                    bottom[h.first * 3 + c] * (1 - h.weight) + bottom[h.second * 3 + c] * h.weight;
                to[x * 3 + c] = std::uint8_t(std::lround(upper * (1 - v.weight) + lower * v.weight));
            }
        }
    }
    return out;
}
