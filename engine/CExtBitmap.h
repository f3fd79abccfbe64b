#pragma once
// The engine's 32-bit image: captures of the game area, picture files, templates and icons.
// Pixels are kept as a bottom-up copy (4 bytes a pixel: blue, green, red, unused), and
// compared as packed 0x00BBGGRR values.
#include "engine/Card.h" // COLORREF

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

class Canvas;

// A one-bit picture: 1 where the image pixel equals the key colour. Row-major, top row first.
struct MonoMask
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;
    bool At(int x, int y) const { return bits[static_cast<std::size_t>(y) * width + x] != 0; }
};

class CExtBitmap
{
public:
    // The largest picture we take in, in pixels: a 8192 x 8192 screen is far beyond any display.
    static constexpr std::int64_t kMaxPixels = 8192LL * 8192LL;

    CExtBitmap() = default;
    CExtBitmap(const CExtBitmap& other);
    CExtBitmap& operator=(const CExtBitmap& other);
    CExtBitmap(CExtBitmap&& other) noexcept;
    CExtBitmap& operator=(CExtBitmap&& other) noexcept;
    virtual ~CExtBitmap() = default;

    // Loads an embedded bitmap; a missing or undecodable one leaves the object empty.
    void LoadFromResource(int id);
    // Decodes a PNG, BMP (24/32-bit), JPEG or GIF file. False, and an empty object, when the
    // file cannot be read or decoded or is larger than kMaxPixels.
    bool LoadFromFile(const std::string& path);
    bool LoadFromMemory(std::span<const std::uint8_t> bytes);

    bool SaveBmp(const std::string& path) const;
    bool SavePng(const std::string& path) const;

    // Replaces the copy with width x height pixels given top row first as 0x00BBGGRR values.
    void SetPixelsTopDown(int width, int height, std::span<const COLORREF> pixels);
    // Replaces the copy with a width x height image of one colour.
    void Create(int width, int height, COLORREF fill);
    void SetPixel(int x, int y, COLORREF color); // ignored outside the picture
    void Clear();

    // Packed pixel at (x, y) with the bottom-up addressing: x past either edge reads the
    // neighbouring row; anything outside the copy reads 0.
    COLORREF GetPixel(int x, int y) const
    {
        const std::int64_t pos = (std::int64_t(m_nHeight) - 1 - y) * m_nWidth + x;
        if (pos < 0 || pos >= std::int64_t(m_nWidth) * m_nHeight) return 0;
        const std::uint8_t* p = m_pBits + pos * 4;
        return COLORREF(p[0]) << 16 | COLORREF(p[1]) << 8 | p[2];
    }

    // True when this template is seen in `image` with its top-left pixel at (x, y): every
    // pixel not equal to `transparent` lies within Euclidean RGB distance `tolerance`.
    bool MatchAt(const CExtBitmap& image, int x, int y, COLORREF transparent, double tolerance) const;

    // The largest squared RGB distance d with sqrt(d) <= tolerance: MatchAt's pixel test as an
    // integer comparison.
    static std::int64_t SquaredLimit(double tolerance);

    std::pair<int, int> GetSize() const { return {m_nWidth, m_nHeight}; }
    bool IsEmpty() const { return m_pBits == nullptr; }

    MonoMask CreateMask(COLORREF key, bool useKey) const;
    // Draws onto `dc` at (x, y), leaving the destination where this image shows the key colour
    // (with useKey false: the colour of the top-left pixel).
    void DrawTransparent(Canvas& dc, int x, int y, COLORREF key, bool useKey) const;

    COLORREF m_crTextColor = 0;
    COLORREF m_crBackColor = 0x00FFFFFF;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::uint8_t* m_pBits = nullptr;
    bool m_bOwnsBits = false;

private:
    void Adopt(std::vector<std::uint8_t>&& bits, int width, int height);
    std::vector<std::uint8_t> m_storage; // the owned pixel copy m_pBits points into
};
