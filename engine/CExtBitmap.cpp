/*
 * Keeps a picture as bottom-up rows of 4-byte BGRx pixels in an owned byte vector that m_pBits
 * points into, along with a text colour and a back colour. Loading goes through stb: the header is
 * probed and the size capped before decoding, then the RGBA result is flipped and reordered into
 * that layout. Saving converts back to top-down RGB for the stb writers. MatchAt compares a
 * template with the image at a position against an integer squared-distance limit, skipping
 * template pixels of the transparent colour, and CreateMask feeds DrawTransparent a mask of the
 * key colour.
 */
#include "engine/CExtBitmap.h"

#include "engine/Canvas.h"
#include "engine/JpegGuard.h"
#include "engine/StbImage.h"
#include "resources/Resources.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>


// Deep copy: the source's bytes are copied into a new vector and adopted, so the copy never shares
// the source's buffer. The colours are copied even when there are no pixels.
CExtBitmap::CExtBitmap(const CExtBitmap& other)
    : m_crTextColor(other.m_crTextColor), m_crBackColor(other.m_crBackColor)
{
    if (!other.IsEmpty())
        Adopt(std::vector<std::uint8_t>(other.m_pBits, other.m_pBits + std::size_t(other.m_nWidth) *
                                                                           other.m_nHeight * 4),
              other.m_nWidth, other.m_nHeight);
}

CExtBitmap& CExtBitmap::operator=(const CExtBitmap& other)
{
    if (this != &other) {
        // The copy is built in full before anything here changes, so a failed allocation leaves
        // this object as it was.
        CExtBitmap copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Delegates to move assignment, which takes the buffer and leaves the source at 0 x 0 with no
// bits.
CExtBitmap::CExtBitmap(CExtBitmap&& other) noexcept
{
    *this = std::move(other);
}

CExtBitmap& CExtBitmap::operator=(CExtBitmap&& other) noexcept
{
    if (this != &other) {
        m_crTextColor = other.m_crTextColor;
        m_crBackColor = other.m_crBackColor;
        m_nWidth = std::exchange(other.m_nWidth, 0);
        m_nHeight = std::exchange(other.m_nHeight, 0);
        m_pBits = std::exchange(other.m_pBits, nullptr);
        m_bOwnsBits = std::exchange(other.m_bOwnsBits, false);
        // A moved vector keeps its heap buffer, so m_pBits, taken over from the source, still
        // points into m_storage here.
        m_storage = std::move(other.m_storage);
        other.m_storage.clear();
    }
    return *this;
}

void CExtBitmap::Clear()
{
    m_storage = {};
    m_pBits = nullptr;
    m_bOwnsBits = false;
    m_nWidth = m_nHeight = 0;
}

void CExtBitmap::Adopt(std::vector<std::uint8_t>&& bits, int width, int height)
{
    m_storage = std::move(bits);
    m_nWidth = width;
    m_nHeight = height;
    // The pointer is taken only after the move, from the vector now held here.
    m_pBits = m_storage.data();
    m_bOwnsBits = true;
}

void CExtBitmap::LoadFromResource(int id)
{
    if (!LoadFromMemory(res::FindBitmap(id))) Clear();
}

bool CExtBitmap::LoadFromMemory(std::span<const std::uint8_t> bytes)
{
    Clear();
    // stb takes the length as an int, so larger buffers are refused, and so are empty ones.
    if (bytes.empty() || bytes.size() > std::size_t(std::numeric_limits<int>::max())) return false;
    if (!JpegHuffmanTablesFit(bytes)) return false;
    const auto* data = bytes.data();
    const int length = static_cast<int>(bytes.size());

    // Refuse pictures too large before the decoder allocates anything for them.
    int width = 0, height = 0, channels = 0;
    // stbi_info_from_memory parses only the header, and its width and height feed the limit check
    // below.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return false;
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > kMaxPixels) return false;

    unsigned char* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!rgba) return false;
    // The limit is checked again on the decoder's own width and height before they size the copy.
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > kMaxPixels) {
        stbi_image_free(rgba);
        return false;
    }

    // Decoded rows are top-down RGBA; our copy is bottom-up BGRx.
    std::vector<std::uint8_t> bits(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = rgba + std::size_t(y) * width * 4;
        std::uint8_t* dst = bits.data() + std::size_t(height - 1 - y) * width * 4;
        // An RGBA pixel (10, 20, 30, 255) becomes the bytes 30, 20, 10, 0, and row 0 of a 3-row
        // picture is stored as row 2.
        for (int x = 0; x < width; ++x, src += 4, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 0;
        }
    }
    stbi_image_free(rgba);
    Adopt(std::move(bits), width, height);
    return true;
}

bool CExtBitmap::LoadFromFile(const std::string& path)
{
    Clear();
    // Opened at the end so that tellg gives the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    // A compressed picture of kMaxPixels is far below this; an uncompressed BMP of it is 256 MiB.
    constexpr std::streamoff kMaxFileBytes = 300LL << 20;
    // A failed tellg gives -1 and an empty file gives 0; both are refused, as is anything over 300
    // << 20 = 314,572,800 bytes.
    if (size <= 0 || size > kMaxFileBytes) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
    return LoadFromMemory(bytes);
}

namespace {

// Top-down RGB rows for the writers.
std::vector<std::uint8_t> TopDownRgb(const CExtBitmap& image)
{
    // Three bytes per pixel, taken as the low, middle and high byte of each COLORREF (red, green,
    // blue), with rows from the top, as the stb writers expect.
    std::vector<std::uint8_t> rgb(std::size_t(image.m_nWidth) * image.m_nHeight * 3);
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x) {
            const COLORREF c = image.GetPixel(x, y);
            *out++ = std::uint8_t(c);
            *out++ = std::uint8_t(c >> 8);
            *out++ = std::uint8_t(c >> 16);
        }
    return rgb;
}

void WriteToFile(void* context, void* data, int size)
{
    static_cast<std::ofstream*>(context)->write(static_cast<const char*>(data), size);
}

template <typename Writer> bool WriteFile(const std::string& path, Writer writer)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Closing before the final check makes a failure on flush count as well as one during writing.
    if (!writer(&out)) return false;
    out.close();
    return bool(out);
}

} // namespace

bool CExtBitmap::SaveBmp(const std::string& path) const
{
    if (IsEmpty()) return false;
    const auto rgb = TopDownRgb(*this);
    return WriteFile(path, [&](std::ofstream* out) {
        return stbi_write_bmp_to_func(WriteToFile, out, m_nWidth, m_nHeight, 3, rgb.data()) != 0;
    });
}

bool CExtBitmap::SavePng(const std::string& path) const
{
    if (IsEmpty()) return false;
    const auto rgb = TopDownRgb(*this);
    return WriteFile(path, [&](std::ofstream* out) {
        return stbi_write_png_to_func(WriteToFile, out, m_nWidth, m_nHeight, 3, rgb.data(),
                                      m_nWidth * 3) != 0;
    });
}

void CExtBitmap::SetPixelsTopDown(int width, int height, std::span<const COLORREF> pixels)
{
    Create(width, height, 0);
    // Too few pixels leaves the freshly created all-black picture in place, and an invalid size
    // leaves it empty.
    if (IsEmpty() || pixels.size() < std::size_t(width) * height) return;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(x, y, pixels[std::size_t(y) * width + x]);
}

void CExtBitmap::Create(int width, int height, COLORREF fill)
{
    Clear();
    // Invalid or oversized dimensions leave the bitmap empty after Clear.
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > kMaxPixels) return;
    std::vector<std::uint8_t> bits(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < bits.size(); i += 4) {
        // 0x00BBGGRR goes in as the bytes B, G, R, and the fourth byte keeps the vector's zero.
        bits[i] = std::uint8_t(fill >> 16);
        bits[i + 1] = std::uint8_t(fill >> 8);
        bits[i + 2] = std::uint8_t(fill);
    }
    Adopt(std::move(bits), width, height);
}

void CExtBitmap::SetPixel(int x, int y, COLORREF color)
{
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return;
    // Row y counts from the top while stored rows count from the bottom, so y = 0 is the last
    // stored row.
    std::uint8_t* p = m_pBits + ((std::size_t(m_nHeight) - 1 - y) * m_nWidth + x) * 4;
    p[0] = std::uint8_t(color >> 16);
    p[1] = std::uint8_t(color >> 8);
    p[2] = std::uint8_t(color);
}

// The match loop compares integers yet decides exactly as the double-precision distance test.
std::int64_t CExtBitmap::SquaredLimit(double tolerance)
{
    // Every comparison with NaN is false, so with the largest limit any distance passes.
    if (std::isnan(tolerance)) return std::numeric_limits<std::int64_t>::max(); // nothing is "greater"
    // With -1, even identical pixels (distance 0) exceed the limit, so nothing matches.
    if (tolerance < 0) return -1;
    constexpr std::int64_t kMax = 3 * 255 * 255;
    // 195075 is the largest possible squared distance, so any tolerance that reaches its square
    // root (about 441.7) accepts every pair.
    if (tolerance >= std::sqrt(double(kMax))) return kMax;
    // Whole-number tolerances, the usual case: sqrt(t * t) is exactly t.
    const auto whole = static_cast<std::int64_t>(tolerance);
    if (double(whole) == tolerance) return whole * whole;
    // For 2.5, the product 6.25 truncates to 6; sqrt(6) is about 2.449 and sqrt(7) about 2.646, so
    // 6 stays, and a squared distance of 6 passes while 7 fails. The two loops correct any
    // rounding of the product in either direction.
    auto limit = static_cast<std::int64_t>(tolerance * tolerance);
    while (limit > 0 && std::sqrt(double(limit)) > tolerance) --limit;
    while (limit < kMax && std::sqrt(double(limit + 1)) <= tolerance) ++limit;
    return limit;
}

namespace {

// The match loop; `Checked` adds GetPixel's range test for templates that reach outside the image.
template <bool Checked>
bool MatchPixels(const CExtBitmap& tmpl, const CExtBitmap& image, int x, int y, COLORREF transparent,
                 std::int64_t limit)
{
    const std::int64_t imageWidth = image.m_nWidth;
    const std::int64_t imageSize = imageWidth * image.m_nHeight;
    const std::uint8_t* imageBits = image.m_pBits;
    const std::uint8_t kb = std::uint8_t(transparent >> 16), kg = std::uint8_t(transparent >> 8),
                       kr = std::uint8_t(transparent);
    bool compared = false;
    for (int ty = 0; ty < tmpl.m_nHeight; ++ty) {
        const std::uint8_t* t = tmpl.m_pBits + (std::size_t(tmpl.m_nHeight) - 1 - ty) * tmpl.m_nWidth * 4;
        // Position of the image pixel under the row's first template pixel (GetPixel's addressing).
        std::int64_t pos = (std::int64_t(image.m_nHeight) - 1 - (y + ty)) * imageWidth + x;
        for (int tx = 0; tx < tmpl.m_nWidth; ++tx, t += 4, ++pos) {
            // Template pixels equal to the transparent colour are skipped, and the first pixel
            // whose squared distance exceeds `limit` ends the match.
            if (t[0] == kb && t[1] == kg && t[2] == kr) continue;
            compared = true;
            int db = t[0], dg = t[1], dr = t[2]; // an image pixel outside the copy reads black
            // The unchecked form reads with no tests; MatchAt picks it only when every position
            // the template covers lies within the image's bytes.
            if (!Checked || (pos >= 0 && pos < imageSize && imageBits)) {
                const std::uint8_t* s = imageBits + pos * 4;
                db -= s[0];
                dg -= s[1];
                dr -= s[2];
            }
            if (db * db + dg * dg + dr * dr > limit) return false;
        }
    }
    // A template made only of the transparent colour compares nothing and so never matches.
    return compared;
}

} // namespace

bool CExtBitmap::MatchAt(const CExtBitmap& image, int x, int y, COLORREF transparent, double tolerance) const
{
    if (IsEmpty() || m_nHeight <= 0) return false;
    const std::int64_t limit = SquaredLimit(tolerance);
    // Lowest and highest positions the template covers: when both lie inside the image's copy,
    // every pixel read does.
    const std::int64_t first = (std::int64_t(image.m_nHeight) - 1 - (std::int64_t(y) + m_nHeight - 1)) *
                                   image.m_nWidth + x;
    const std::int64_t last = (std::int64_t(image.m_nHeight) - 1 - y) * image.m_nWidth + x + m_nWidth - 1;
    // For a 100 x 50 image and a 10 x 5 template at (0, 0), first = 45 * 100 = 4500 and last = 49
    // * 100 + 9 = 4909, which is below 5000, so the unchecked loop runs.
    const bool inside = image.m_pBits && first >= 0 && last < std::int64_t(image.m_nWidth) * image.m_nHeight;
    return inside ? MatchPixels<false>(*this, image, x, y, transparent, limit)
                  : MatchPixels<true>(*this, image, x, y, transparent, limit);
}

MonoMask CExtBitmap::CreateMask(COLORREF key, bool useKey) const
{
    MonoMask mask;
    if (IsEmpty()) return mask;
    // Without a given key, the top-left pixel's colour is used as the key.
    if (!useKey) key = GetPixel(0, 0);
    mask.width = m_nWidth;
    mask.height = m_nHeight;
    mask.bits.resize(std::size_t(m_nWidth) * m_nHeight);
    for (int y = 0; y < m_nHeight; ++y)
        for (int x = 0; x < m_nWidth; ++x)
            mask.bits[std::size_t(y) * m_nWidth + x] = GetPixel(x, y) == key ? 1 : 0;
    return mask;
}

void CExtBitmap::DrawTransparent(Canvas& dc, int x, int y, COLORREF key, bool useKey) const
{
    if (IsEmpty()) return;
    // The mask and both stored colours go to the canvas, which does the drawing.
    dc.DrawMasked(x, y, *this, CreateMask(key, useKey), m_crTextColor, m_crBackColor);
}
