#include "engine/CExtBitmap.h"
#include "engine/Canvas.h"
#include "resources/ResourceIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;

// A w x h picture whose pixel (x, y) is x + 16 * y + 1 in every channel's low bits.
CExtBitmap Numbered(int w, int h)
{
    std::vector<COLORREF> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(COLORREF(0x010000 * y + x + 1));
    CExtBitmap image;
    image.SetPixelsTopDown(w, h, pixels);
    return image;
}

std::string TempFile(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("quorrel-test-" + std::to_string(::getpid()) + "-" + name)).string();
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(CExtBitmapTest, GetPixelAddressing)
{
    const CExtBitmap image = Numbered(4, 3);
    struct Case
    {
        int x, y;
        COLORREF expected;
    };
    const Case cases[] = {
        {0, 0, 0x000001},  {3, 2, 0x020004}, {1, 1, 0x010002},
        {4, 1, 0x000001},  // past the right edge: first pixel of the row above
        {4, 2, 0x010001},  //
        {4, 0, 0},         // beyond the copy
        {-1, 1, 0x020004}, // left of 0: last pixel of the row below
        {-1, 2, 0},        // before the copy
        {0, 3, 0},         // below the picture
        {0, -1, 0},        // above the picture (past the end of the copy)
        {-100000, -100000, 0},
        {100000, 100000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image.GetPixel(c.x, c.y), c.expected) << "at (" << c.x << ", " << c.y << ")";

    const CExtBitmap empty;
    EXPECT_EQ(empty.GetPixel(0, 0), 0u);
}

TEST(CExtBitmapTest, PackedLayoutIsBgr)
{
    CExtBitmap image;
    image.Create(1, 1, 0x00332211);
    EXPECT_EQ(image.m_pBits[0], 0x33); // blue first in memory
    EXPECT_EQ(image.m_pBits[1], 0x22);
    EXPECT_EQ(image.m_pBits[2], 0x11);
    EXPECT_EQ(image.GetPixel(0, 0), 0x00332211u);
}

TEST(CExtBitmapTest, MatchToleranceBoundary)
{
    CExtBitmap image;
    image.Create(2, 2, 0x00000403); // red 3, green 4: distance 5 from black
    CExtBitmap black;
    black.Create(1, 1, 0);
    struct Case
    {
        double tolerance;
        bool match;
    };
    const Case cases[] = {{5.0, true},   {4.999999, false}, {5.000001, true},
                          {0.0, false},  {-1.0, false},     {500.0, true}};
    for (const Case& c : cases) EXPECT_EQ(black.MatchAt(image, 1, 1, kWhite, c.tolerance), c.match) << c.tolerance;

    // A distance that is not a whole number: sqrt(3) exactly passes, a hair less fails.
    image.Create(1, 1, 0x00010101);
    EXPECT_TRUE(black.MatchAt(image, 0, 0, kWhite, std::sqrt(3.0)));
    EXPECT_FALSE(black.MatchAt(image, 0, 0, kWhite, std::nextafter(std::sqrt(3.0), 0.0)));
}

TEST(CExtBitmapTest, TransparentPixelsAreSkipped)
{
    CExtBitmap image;
    image.Create(5, 5, 0x00102030);

    CExtBitmap white;
    white.Create(1, 1, kWhite);
    EXPECT_FALSE(white.MatchAt(image, 0, 0, kWhite, 1000.0)); // all transparent: never matches

    CExtBitmap allTransparent;
    allTransparent.Create(3, 2, kWhite);
    EXPECT_FALSE(allTransparent.MatchAt(image, 1, 1, kWhite, 1000.0));

    CExtBitmap template2 = allTransparent;
    template2.SetPixel(2, 1, 0x00102030);
    EXPECT_TRUE(template2.MatchAt(image, 1, 1, kWhite, 0.0));
    image.SetPixel(1, 1, 0); // under a transparent pixel: still matches
    EXPECT_TRUE(template2.MatchAt(image, 1, 1, kWhite, 0.0));
    image.SetPixel(3, 2, 0);
    EXPECT_FALSE(template2.MatchAt(image, 1, 1, kWhite, 0.0));

    // Red is the digits' transparent colour; white is then an ordinary colour.
    CExtBitmap digit;
    digit.Create(1, 2, 0x000000FF);
    EXPECT_FALSE(digit.MatchAt(image, 0, 0, 0x000000FF, 0.0));
    digit.SetPixel(0, 1, kWhite);
    image.SetPixel(0, 1, kWhite);
    EXPECT_TRUE(digit.MatchAt(image, 0, 0, 0x000000FF, 0.0));

    const CExtBitmap never;
    EXPECT_FALSE(never.MatchAt(image, 0, 0, kWhite, 1000.0));
}

TEST(CExtBitmapTest, MatchOutsideTheImageReadsAsGetPixelDoes)
{
    const CExtBitmap image = Numbered(4, 3);
    // Template of two pixels that straddle the right edge of row 1: wraps to the row above.
    CExtBitmap tmpl;
    tmpl.SetPixelsTopDown(2, 1, std::vector<COLORREF>{0x010004, 0x000001});
    EXPECT_TRUE(tmpl.MatchAt(image, 3, 1, kWhite, 0.0));
    // Partly beyond the copy: the missing pixel reads black.
    CExtBitmap edge;
    edge.SetPixelsTopDown(1, 2, std::vector<COLORREF>{0, 0x000001});
    EXPECT_TRUE(edge.MatchAt(image, 0, -1, kWhite, 0.0));
    const CExtBitmap none;
    CExtBitmap black;
    black.Create(1, 1, 0);
    EXPECT_TRUE(black.MatchAt(none, 0, 0, kWhite, 0.0)); // an empty image reads black
}

TEST(CExtBitmapTest, ResourceLoadsAndReloadReplaces)
{
    CExtBitmap image = Numbered(7, 7);
    image.LoadFromResource(res::IDB_SLOT0_EMPTY);
    EXPECT_EQ(image.GetSize(), std::make_pair(3, 3));
    EXPECT_TRUE(image.m_bOwnsBits);

    image.LoadFromResource(-12345); // missing: empty, never matches
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.GetSize(), std::make_pair(0, 0));
}

TEST(CExtBitmapTest, SavedPicturesReloadToTheSamePixels)
{
    const CExtBitmap image = Numbered(514, 420);
    for (const char* name : {"game.bmp", "game.png"}) {
        const auto path = TempFile(name);
        const bool saved = std::string(name).ends_with(".bmp") ? image.SaveBmp(path) : image.SavePng(path);
        ASSERT_TRUE(saved) << name;
        CExtBitmap loaded;
        ASSERT_TRUE(loaded.LoadFromFile(path)) << name;
        ASSERT_EQ(loaded.GetSize(), image.GetSize());
        for (int y = 0; y < 420; y += 7)
            for (int x = 0; x < 514; x += 3) ASSERT_EQ(loaded.GetPixel(x, y), image.GetPixel(x, y)) << name;
        std::filesystem::remove(path);
    }
}

TEST(CExtBitmapTest, ThirtyTwoBitBmpLoads)
{
    // A 2 x 1 BI_RGB 32-bit bottom-up BMP: blue then red.
    std::vector<std::uint8_t> bmp = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header
                                     40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0,
                                     8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     255, 0, 0, 0, 0, 0, 255, 0};
    CExtBitmap image;
    ASSERT_TRUE(image.LoadFromMemory(bmp));
    EXPECT_EQ(image.GetPixel(0, 0), 0x00FF0000u);
    EXPECT_EQ(image.GetPixel(1, 0), 0x000000FFu);
}

TEST(CExtBitmapTest, BadFilesGiveFalseAndAnEmptyImage)
{
    const CExtBitmap good = Numbered(20, 10);
    const auto pngPath = TempFile("good.png");
    ASSERT_TRUE(good.SavePng(pngPath));
    std::vector<std::uint8_t> png;
    {
        std::ifstream in(pngPath, std::ios::binary); // closed before the remove: Windows refuses an open file's
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(pngPath);

    std::vector<std::uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
    std::vector<std::uint8_t> hugePng = png; // IHDR claims 100000 x 100000
    hugePng[16] = 0, hugePng[17] = 1, hugePng[18] = 0x86, hugePng[19] = 0xA0;
    hugePng[20] = 0, hugePng[21] = 1, hugePng[22] = 0x86, hugePng[23] = 0xA0;
    std::vector<std::uint8_t> zeroPng = png; // IHDR claims 0 x 10
    zeroPng[16] = zeroPng[17] = zeroPng[18] = zeroPng[19] = 0;
    std::vector<std::uint8_t> hugeBmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                         0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 24, 0};
    hugeBmp.resize(80, 0);
    auto fixture = [](const char* name) {
        std::ifstream file(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    // A JPEG whose Huffman table claims more than 256 codes (the decoder would write past its tables).
    const auto hugeHuffman = fixture("jpeg-huffman-overflow.jpg");
    // A 91-byte PNG with a chunk that claims 1.2 GB (the decoder would try to allocate 2 GB).
    const auto hugeChunk = fixture("png-huge-chunk.png");
    ASSERT_FALSE(hugeHuffman.empty() || hugeChunk.empty());
    std::vector<std::uint8_t> garbage(4096);
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = std::uint8_t(i * 37 + 11);

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {{"empty", {}},         {"truncated", truncated}, {"huge png", hugePng},
                          {"zero png", zeroPng}, {"huge bmp", hugeBmp},    {"garbage", garbage},
                          {"huffman overflow", hugeHuffman}, {"huge chunk", hugeChunk}};
    for (const Case& c : cases) {
        const auto path = TempFile("bad.bin");
        WriteBytes(path, c.bytes);
        CExtBitmap image = good; // a previous picture must not survive a failed load
        EXPECT_FALSE(image.LoadFromFile(path)) << c.name;
        EXPECT_TRUE(image.IsEmpty()) << c.name;
        EXPECT_EQ(image.GetPixel(0, 0), 0u) << c.name;
        std::filesystem::remove(path);
    }
    CExtBitmap image;
    EXPECT_FALSE(image.LoadFromFile("/nonexistent/quorrel.png"));
    EXPECT_FALSE(image.LoadFromFile(std::filesystem::temp_directory_path().string()));
}

TEST(CExtBitmapTest, DrawTransparentKeepsTheKeyColour)
{
    // Icon: key colour (its top-left pixel, magenta) with one red and one blue pixel.
    CExtBitmap icon;
    icon.SetPixelsTopDown(2, 2, std::vector<COLORREF>{0x00FF00FF, 0x000000FF, 0x00FF0000, 0x00FF00FF});
    PixelCanvas canvas(4, 4, 0x00123456);
    icon.DrawTransparent(canvas, 1, 1, 0, false);
    const CExtBitmap& out = canvas.Image();
    EXPECT_EQ(out.GetPixel(1, 1), 0x00123456u);
    EXPECT_EQ(out.GetPixel(2, 1), 0x000000FFu);
    EXPECT_EQ(out.GetPixel(1, 2), 0x00FF0000u);
    EXPECT_EQ(out.GetPixel(2, 2), 0x00123456u);
    EXPECT_EQ(out.GetPixel(0, 0), 0x00123456u);

    // With an explicit key, the top-left pixel is drawn like any other.
    icon.DrawTransparent(canvas, 1, 1, 0x000000FF, true);
    EXPECT_EQ(out.GetPixel(1, 1), 0x00FF00FFu);
    EXPECT_EQ(out.GetPixel(2, 1), 0x000000FFu);

    const MonoMask mask = icon.CreateMask(0, false);
    ASSERT_EQ(mask.width, 2);
    EXPECT_TRUE(mask.At(0, 0));
    EXPECT_FALSE(mask.At(1, 0));
    EXPECT_TRUE(mask.At(1, 1));
}

} // namespace
