// The recogniser's fast scan against its plain one: every read must come out the same on boards,
// on noise, on pictures that are not boards at all, and at places and tolerances no board uses.
#include "engine/TemplateScan.h"
#include "engine/PieceRecognizer.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Describe(const Card& c)
{
    return std::to_string(c.m_nShape) + "/" + std::to_string(c.m_nColor) + "/" + std::to_string(c.m_nEyes) +
           "/" + std::to_string(c.m_nStalks) + " at " + std::to_string(c.m_x) + "," + std::to_string(c.m_y) +
           " hl " + std::to_string(c.m_crHighlight);
}

std::string Describe(const BoardSnapshot& s)
{
    std::string text = s.m_bReady ? "ready;" : "not ready;";
    for (const Card& c : s.m_grid)
        text.append(" ").append(Describe(c)).append(";");
    for (const Card& c : s.m_held)
        text.append(" held ").append(Describe(c)).append(";");
    return text;
}

const PieceRecognizer& Fast()
{
    static const PieceRecognizer recognizer(PieceRecognizer::Scan::Fast);
    return recognizer;
}

const PieceRecognizer& Plain()
{
    static const PieceRecognizer recognizer(PieceRecognizer::Scan::Plain);
    return recognizer;
}

// Both reads of one picture; each starts from a snapshot holding the same old fields.
void ExpectSameRead(const CExtBitmap& image, const std::string& what)
{
    std::recursive_mutex lock;
    BoardSnapshot fast(lock), plain(lock);
    Fast().ReadPieces(image, fast);
    Plain().ReadPieces(image, plain);
    EXPECT_EQ(Describe(fast), Describe(plain)) << what;
}

// Every channel moved by up to +-amount, clamped; the unused fourth byte filled with junk,
// which no read may look at.
void AddNoise(CExtBitmap& image, int amount, std::mt19937& random)
{
    const auto span = std::uint32_t(2 * amount + 1);
    const std::size_t bytes = std::size_t(image.m_nWidth) * image.m_nHeight * 4;
    for (std::size_t i = 0; i < bytes; ++i)
        image.m_pBits[i] =
            (i % 4 == 3)
                ? std::uint8_t(random())
                : std::uint8_t(std::clamp(int(image.m_pBits[i]) + int(random() % span) - amount, 0, 255));
}

// Every colour the recogniser's templates hold: pictures made of them match partly everywhere.
std::vector<COLORREF> TemplatePalette()
{
    std::vector<COLORREF> colors;
    for (const int id : PieceRecognizer::TemplateIds()) {
        CExtBitmap picture;
        picture.LoadFromResource(id);
        for (int y = 0; y < picture.m_nHeight; ++y)
            for (int x = 0; x < picture.m_nWidth; ++x)
                colors.push_back(picture.GetPixel(x, y));
    }
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    return colors;
}

// A light picture with the recogniser's own templates pasted at random places, so that eyes,
// stalks and bodies match where no board has them, in every count and spacing.
CExtBitmap Collage(int width, int height, int pastes, std::mt19937& random)
{
    static const std::vector<int> ids = PieceRecognizer::TemplateIds();
    CExtBitmap image;
    image.Create(width, height, 0x00ECF8FC);
    for (int n = 0; n < pastes; ++n) {
        CExtBitmap picture;
        picture.LoadFromResource(ids[random() % ids.size()]);
        const int left = int(random() % std::uint32_t(width)) - 10,
                  top = int(random() % std::uint32_t(height)) - 10;
        for (int y = 0; y < picture.m_nHeight; ++y)
            for (int x = 0; x < picture.m_nWidth; ++x)
                if (picture.GetPixel(x, y) != 0x00FFFFFF)
                    image.SetPixel(left + x, top + y, picture.GetPixel(x, y));
    }
    return image;
}

TEST(TemplateScan, RandomBoardsReadAlike)
{
    std::mt19937 random(1);
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        CExtBitmap image = sim::RenderGameArea(sim::RandomScene(seed));
        ExpectSameRead(image, "seed " + std::to_string(seed));
        AddNoise(image, int(seed % 5) * 25, random); // 0 to 100: from exact reads to wrong ones
        ExpectSameRead(image, "seed " + std::to_string(seed) + " with noise");
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(TemplateScan, PicturesThatAreNotBoardsReadAlike)
{
    std::mt19937 random(2);
    for (const sim::ScreenKind kind :
         {sim::ScreenKind::GameEnd, sim::ScreenKind::Final, sim::ScreenKind::Transition,
          sim::ScreenKind::Message, sim::ScreenKind::Dialog}) {
        sim::Scene scene = sim::RandomScene(std::uint64_t(kind));
        scene.screen.kind = kind;
        scene.screen.number = 12345;
        ExpectSameRead(sim::RenderGameArea(scene), "screen " + std::to_string(int(kind)));
    }
    ExpectSameRead(sim::RenderWindow(sim::RandomScene(3)), "the whole page");

    const std::vector<COLORREF> palette = TemplatePalette();
    for (int round = 0; round < 40; ++round) {
        CExtBitmap image;
        image.Create(514, 420, 0);
        switch (round % 4) {
        case 0: // uniform noise
            AddNoise(image, 255, random);
            break;
        case 1: // the templates' colours scattered
            for (int y = 0; y < 420; ++y)
                for (int x = 0; x < 514; ++x)
                    image.SetPixel(x, y, palette[random() % palette.size()]);
            break;
        case 2: // one template colour everywhere: every key passes at every place
            image.Create(514, 420, palette[random() % palette.size()]);
            break;
        default:
            image = Collage(514, 420, 400, random);
            AddNoise(image, int(random() % 30), random);
        }
        ExpectSameRead(image, "picture " + std::to_string(round));
    }
    // Pictures smaller than the places read: tests reach outside the copy.
    const std::pair<int, int> sizes[] = {{300, 200}, {514, 120}, {160, 420}, {40, 30}, {1, 1}};
    for (const auto& [w, h] : sizes)
        ExpectSameRead(Collage(w, h, w * h / 200 + 1, random), std::to_string(w) + " x " + std::to_string(h));
    ExpectSameRead(CExtBitmap(), "no picture");
}

// Every pixel moved by exactly `amount` in one of its channels, toward the middle: at tolerance
// `amount` each pixel lies just on the limit, so every pasted template still matches.
CExtBitmap ShiftedToTheLimit(CExtBitmap image, int amount)
{
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x) {
            const int shift = (x + y) % 3 * 8;
            const COLORREF c = image.GetPixel(x, y);
            const int v = int(c >> shift & 0xFF);
            const int moved = v >= 128 ? v - amount : v + amount;
            image.SetPixel(x, y, (c & ~(0xFFu << shift)) | COLORREF(moved) << shift);
        }
    return image;
}

// Each reader at places and tolerances no board read uses: near and past the picture's edges,
// every shape, tolerances from nothing to everything.
TEST(TemplateScan, EachReaderAtAnyPlaceAndTolerance)
{
    std::mt19937 random(3);
    const double tolerances[] = {
        0, 28, 65, 70.5, 90, 110, 140, 300, -1, std::numeric_limits<double>::quiet_NaN(), 1e9, 0.5, 35};
    struct Picture
    {
        CExtBitmap image;
        double limit; // the tolerance its pixels lie on, or 0
    };
    std::vector<Picture> pictures;
    for (int n = 0; n < 3; ++n)
        pictures.push_back({Collage(514, 420, 600, random), 0});
    pictures.push_back({sim::RenderGameArea(sim::RandomScene(5)), 0});
    pictures.push_back({Collage(90, 70, 30, random), 0});
    for (const int amount : {28, 65, 70, 90, 110})
        pictures.push_back({ShiftedToTheLimit(Collage(514, 420, 600, random), amount), double(amount)});
    for (int round = 0; round < 12000; ++round) {
        const Picture& picture = pictures[std::size_t(round) % pictures.size()];
        const CExtBitmap& image = picture.image;
        const int x = int(random() % std::uint32_t(image.m_nWidth + 120)) - 60;
        const int y = int(random() % std::uint32_t(image.m_nHeight + 120)) - 60;
        const double tolerance =
            picture.limit > 0 && random() % 2 ? picture.limit : tolerances[random() % std::size(tolerances)];
        const int reader = round % 3;
        Card fast, plain;
        fast.m_nShape = plain.m_nShape = int(random() % 5);
        fast.m_nStalks = plain.m_nStalks = 7;
        bool a = false, b = false;
        if (reader == 0) {
            a = Fast().ReadShapeAndColor(x, y, image, fast, tolerance);
            b = Plain().ReadShapeAndColor(x, y, image, plain, tolerance);
        } else if (reader == 1) {
            a = Fast().ReadEyes(x, y, image, fast, tolerance);
            b = Plain().ReadEyes(x, y, image, plain, tolerance);
        } else {
            a = Fast().ReadStalks(x, y, image, fast, tolerance);
            b = Plain().ReadStalks(x, y, image, plain, tolerance);
        }
        ASSERT_EQ(a, b) << "reader " << reader << " at " << x << "," << y << " tolerance " << tolerance;
        ASSERT_EQ(Describe(fast), Describe(plain))
            << "reader " << reader << " at " << x << "," << y << " tolerance " << tolerance;
    }
}

TEST(TemplateScan, KeyMaskAgreesWithThePortableTest)
{
    std::mt19937 random(4);
    std::vector<std::uint8_t> pixels(64 * 4);
    for (int round = 0; round < 20000; ++round) {
        const COLORREF key = random() & 0x00FFFFFF;
        // Pixels near the key on some channels, far on others, junk in the unused byte.
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const int channel = int(i % 4);
            const int k = channel == 3 ? 0 : int(key >> (channel == 0 ? 16 : channel == 1 ? 8 : 0) & 0xFF);
            pixels[i] = channel == 3 || random() % 4 == 0
                            ? std::uint8_t(random())
                            : std::uint8_t(std::clamp(k + int(random() % 21) - 10, 0, 255));
        }
        const int count = int(random() % 65);
        const int bound = round % 7 == 0 ? int(random() % 256) : int(random() % 12);
        ASSERT_EQ(KeyMask(pixels.data(), count, key, bound),
                  KeyMaskPortable(pixels.data(), count, key, bound))
            << "round " << round << " count " << count << " bound " << bound;
    }
}

TEST(TemplateScan, ToleranceBoundIsTheLargestChannelDifferenceWithinTheLimit)
{
    const struct
    {
        double tolerance;
        int channel;
    } cases[] = {{0, 0}, {0.99, 0}, {1, 1}, {70, 70}, {70.9, 70}, {255, 255}, {300, 255}, {1e9, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(ScanTolerance(c.tolerance).channel, c.channel) << c.tolerance;
    EXPECT_LT(ScanTolerance(-1).squared, 0);
    EXPECT_EQ(ScanTolerance(std::numeric_limits<double>::quiet_NaN()).channel, 255);
}

} // namespace
