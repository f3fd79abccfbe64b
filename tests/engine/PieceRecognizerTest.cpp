// Piece recognition on boards drawn by the reference game: every kind at every place, random
// boards, the slot and ready rules, noise, and the eye scan's counting rules.
#include "engine/PieceRecognizer.h"
#include "sim/render/BoardLayout.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <random>
#include <string>

namespace {

struct Place
{
    int x, y; // the reference point a recognised piece gets
};

Place GridReference(int index)
{
    const int row = index / 5, column = index % 5;
    const int top = std::array{169, 244, 319}[row] + std::array{0, 7, 10, 7, 0}[column];
    return {column * 76 + 142, top + 30};
}
constexpr Place kSlotReference[2] = {{206, 86}, {291, 86}};

std::string Describe(const Card& card)
{
    return "shape " + std::to_string(card.m_nShape) + " color " + std::to_string(card.m_nColor) + " eyes " +
           std::to_string(card.m_nEyes) + " stalks " + std::to_string(card.m_nStalks) + " at (" +
           std::to_string(card.m_x) + ", " + std::to_string(card.m_y) + ")";
}

std::string Describe(const std::optional<sim::Piece>& piece, Place place)
{
    if (!piece) return "empty";
    Card card;
    card.m_nShape = piece->shape;
    card.m_nColor = piece->color;
    card.m_nEyes = piece->eyes;
    card.m_nStalks = piece->stalks;
    card.m_x = place.x;
    card.m_y = place.y;
    return Describe(card);
}

// What a read should give for a place: "empty" or the piece with its reference point.
std::string Read(const Card& card)
{
    return card.m_nShape == 0 ? "empty" : Describe(card);
}

class PieceRecognizerTest : public ::testing::Test
{
protected:
    static const PieceRecognizer& Recognizer()
    {
        static const PieceRecognizer recognizer;
        return recognizer;
    }

    BoardSnapshot ReadScene(const CExtBitmap& image)
    {
        BoardSnapshot snapshot(m_lock);
        Recognizer().ReadPieces(image, snapshot);
        return snapshot;
    }

    // Every place of `snapshot` against the scene it was drawn from, ready flag included.
    static void ExpectScene(const BoardSnapshot& snapshot, const sim::Scene& scene, const std::string& what)
    {
        int pieces = 0;
        for (int i = 0; i < kGridPlaces; ++i) {
            EXPECT_EQ(Read(snapshot.m_grid[i]), Describe(scene.grid[i], GridReference(i))) << what << ", grid " << i;
            pieces += scene.grid[i] ? 1 : 0;
        }
        for (int slot = 0; slot < 2; ++slot)
            EXPECT_EQ(Read(snapshot.m_held[slot]), Describe(scene.held[slot], kSlotReference[slot]))
                << what << ", slot " << slot;
        const bool marker = scene.held[0] && scene.held[1] && scene.held[2];
        EXPECT_EQ(snapshot.m_held[2].m_nShape, marker ? 4 : 0) << what << ", slot 2";
        const int held = int(std::count_if(scene.held.begin(), scene.held.end(), [](auto& p) { return p; }));
        const bool ready = held == 3 ? false : pieces == kGridPlaces ? true : held > 0 ? true : !scene.busy;
        EXPECT_EQ(snapshot.m_bReady, ready) << what;
    }

    std::recursive_mutex m_lock;
};

sim::Scene FullBoardOf(const sim::Piece& piece)
{
    sim::Scene scene;
    scene.grid.fill(piece);
    scene.held[0] = scene.held[1] = piece;
    return scene;
}

// Adds the same uniform noise of +-amount to every channel of every pixel, clamped.
void AddNoise(CExtBitmap& image, int amount, std::uint32_t seed)
{
    std::mt19937 random(seed);
    const auto span = std::uint32_t(2 * amount + 1);
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x) {
            const COLORREF c = image.GetPixel(x, y);
            COLORREF noisy = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int v = int(c >> shift & 0xFF) + int(random() % span) - amount;
                noisy |= COLORREF(std::clamp(v, 0, 255)) << shift;
            }
            image.SetPixel(x, y, noisy);
        }
}

// The largest noise at which every kind still reads exactly everywhere.
constexpr int kNoiseMargin = 8;

TEST_F(PieceRecognizerTest, ReadsEveryKindAtEveryGridPlaceAndSlot)
{
    for (int kind = 0; kind < 81; ++kind) {
        const sim::Scene scene = FullBoardOf(sim::PieceOfKind(kind));
        ExpectScene(ReadScene(sim::RenderGameArea(scene)), scene, "kind " + std::to_string(kind));
    }
}

TEST_F(PieceRecognizerTest, ReadsEveryKindUnderNoise)
{
    for (int kind = 0; kind < 81; ++kind) {
        const sim::Scene scene = FullBoardOf(sim::PieceOfKind(kind));
        CExtBitmap image = sim::RenderGameArea(scene);
        AddNoise(image, kNoiseMargin, std::uint32_t(kind));
        ExpectScene(ReadScene(image), scene, "kind " + std::to_string(kind) + " with noise");
    }
}

TEST_F(PieceRecognizerTest, ReadsRandomBoards)
{
    for (std::uint64_t seed = 0; seed < 1000; ++seed) {
        const sim::Scene scene = sim::RandomScene(seed);
        ExpectScene(ReadScene(sim::RenderGameArea(scene)), scene, "seed " + std::to_string(seed));
        if (HasFailure()) break;
    }
}

} // namespace
