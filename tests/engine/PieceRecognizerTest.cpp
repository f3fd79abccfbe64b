// Piece recognition on boards drawn by the reference game: every kind at every place, random
// boards, the slot and ready rules, noise, and the eye scan's counting rules.
#include "engine/PieceRecognizer.h"
#include "resources/ResourceIds.h"
#include "sim/render/BoardLayout.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>

namespace {

struct Place
{
    // The point a recognised piece is expected to carry in m_x and m_y.
    int x, y; // the reference point a recognised piece gets
};

Place GridReference(int index)
{
    const int row = index / 5, column = index % 5;
    // Row tops come from the first table and a column offset from the second. Place 7 (row 1,
    // column 2) gives a top of 244 + 10 = 254, so its point is (2 * 76 + 142, 254 + 30) = (294,
    // 284).
    const int top = std::array{169, 244, 319}[row] + std::array{0, 7, 10, 7, 0}[column];
    return {column * 76 + 142, top + 30};
}
// Reference points of slots 0 and 1, the only slots whose piece is compared.
constexpr Place kSlotReference[2] = {{206, 86}, {291, 86}};

std::string Describe(const Card& card)
{
    // Every field goes into one string, so a mismatch shows the whole card in the failure message.
    return "shape " + std::to_string(card.m_nShape) + " color " + std::to_string(card.m_nColor) + " eyes " +
           std::to_string(card.m_nEyes) + " stalks " + std::to_string(card.m_nStalks) + " at (" +
           std::to_string(card.m_x) + ", " + std::to_string(card.m_y) + ")";
}

std::string Describe(const std::optional<sim::Piece>& piece, Place place)
{
    // Builds the same text a read card would give, so expectations and reads compare as strings.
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
    // An empty place compares only as empty, whatever old fields it still holds.
    return card.m_nShape == 0 ? "empty" : Describe(card);
}

class PieceRecognizerTest : public ::testing::Test
{
  protected:
    static const PieceRecognizer& Recognizer()
    {
        // A function-local static, built on first use and shared by every test of the fixture.
        static const PieceRecognizer recognizer;
        return recognizer;
    }

    BoardSnapshot ReadScene(const CExtBitmap& image)
    {
        // The snapshot refers to the fixture's lock, which lives as long as the test.
        BoardSnapshot snapshot(m_lock);
        Recognizer().ReadPieces(image, snapshot);
        return snapshot;
    }

    // Every place of `snapshot` against the scene it was drawn from, ready flag included.
    static void ExpectScene(const BoardSnapshot& snapshot, const sim::Scene& scene, const std::string& what)
    {
        int pieces = 0;
        for (int i = 0; i < kGridPlaces; ++i) {
            EXPECT_EQ(Read(snapshot.m_grid[i]), Describe(scene.grid[i], GridReference(i)))
                << what << ", grid " << i;
            // The count of drawn pieces feeds the full-grid part of the ready rule.
            pieces += scene.grid[i] ? 1 : 0;
        }
        for (int slot = 0; slot < 2; ++slot)
            EXPECT_EQ(Read(snapshot.m_held[slot]), Describe(scene.held[slot], kSlotReference[slot]))
                << what << ", slot " << slot;
        // The marker, shape 4 in slot 2, is expected only when all three slots of the scene hold a
        // piece.
        const bool marker = scene.held[0] && scene.held[1] && scene.held[2];
        EXPECT_EQ(snapshot.m_held[2].m_nShape, marker ? 4 : 0) << what << ", slot 2";
        // Slot 2 is never read: it counts only as the marker.
        const int held = (scene.held[0] ? 1 : 0) + (scene.held[1] ? 1 : 0) + (marker ? 1 : 0);
        // Three held means never ready; otherwise a full grid or any held piece means ready, and
        // only when neither holds does the busy flag decide. For example, nothing held and 14
        // pieces while busy gives false.
        const bool ready = held == 3 ? false : pieces == kGridPlaces ? true : held > 0 ? true : !scene.busy;
        EXPECT_EQ(snapshot.m_bReady, ready) << what;
    }

    std::recursive_mutex m_lock;
};

sim::Scene FullBoardOf(const sim::Piece& piece)
{
    sim::Scene scene;
    // Slot 2 stays empty, so no marker is read, and the full grid makes the board ready.
    scene.grid.fill(piece);
    scene.held[0] = scene.held[1] = piece;
    return scene;
}

// Adds the same uniform noise of +-amount to every channel of every pixel, clamped.
void AddNoise(CExtBitmap& image, int amount, std::uint32_t seed)
{
    std::mt19937 random(seed);
    // Offsets run from -amount to +amount: at amount 17, random() % 35 gives 0 to 34, minus 17.
    const auto span = std::uint32_t(2 * amount + 1);
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x) {
            const COLORREF c = image.GetPixel(x, y);
            COLORREF noisy = 0;
            // Only the three colour bytes are moved; the fourth byte of the result stays 0.
            for (int shift = 0; shift < 24; shift += 8) {
                const int v = int(c >> shift & 0xFF) + int(random() % span) - amount;
                noisy |= COLORREF(std::clamp(v, 0, 255)) << shift;
            }
            image.SetPixel(x, y, noisy);
        }
}

// The largest noise at which every kind still reads exactly everywhere: beyond it the empty
// slot test (tolerance 28) is the first to fail; the pieces themselves read up to +-36.
constexpr int kNoiseMargin = 17;

TEST_F(PieceRecognizerTest, ReadsEveryKindAtEveryGridPlaceAndSlot)
{
    // Each kind from 0 to 80 fills the whole grid and both read slots at once.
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
        // The kind seeds the noise, so each kind gets its own repeatable pattern.
        AddNoise(image, kNoiseMargin, std::uint32_t(kind));
        ExpectScene(ReadScene(image), scene, "kind " + std::to_string(kind) + " with noise");
    }
}

TEST_F(PieceRecognizerTest, ReadsRandomBoards)
{
    for (std::uint64_t seed = 0; seed < 1000; ++seed) {
        const sim::Scene scene = sim::RandomScene(seed);
        ExpectScene(ReadScene(sim::RenderGameArea(scene)), scene, "seed " + std::to_string(seed));
        // Stops at the first failing seed so that one fault does not flood the output.
        if (HasFailure()) break;
    }
}

// The slot and ready rules on drawn boards: which slots are read, when the third slot holds
// the occupied marker, and when the busy marker is consulted.
TEST_F(PieceRecognizerTest, SlotAndReadyRules)
{
    struct Case
    {
        const char* name;
        std::array<bool, 3> slots; // which slots hold a piece
        bool fullGrid, busy;
        int marker; // expected m_held[2].m_nShape
        bool ready;
    };
    const Case cases[] = {
        {"nothing held, 14 pieces, idle", {false, false, false}, false, false, 0, true},
        {"nothing held, 14 pieces, busy", {false, false, false}, false, true, 0, false},
        {"nothing held, full grid, busy", {false, false, false}, true, true, 0, true},
        {"slot 0 held, busy", {true, false, false}, false, true, 0, true},
        {"slots 0 and 1 held, busy", {true, true, false}, false, true, 0, true},
        {"all three held, full grid", {true, true, true}, true, false, 4, false},
        {"only slot 2 shows a piece, busy", {false, false, true}, false, true, 0, false},
        {"slots 1 and 2 show pieces, idle", {false, true, true}, false, false, 0, true},
    };
    for (const Case& c : cases) {
        sim::Scene scene;
        for (int i = 0; i < kGridPlaces; ++i)
            if (c.fullGrid || i != 7) scene.grid[i] = sim::PieceOfKind(i * 5);
        for (int slot = 0; slot < 3; ++slot)
            if (c.slots[slot]) scene.held[slot] = sim::PieceOfKind(40 + slot);
        scene.busy = c.busy;
        // The table restates ExpectScene's rule for each case; for example, slots 1 and 2 idle
        // counts one held piece, so that board is ready and has no marker.
        const BoardSnapshot snapshot = ReadScene(sim::RenderGameArea(scene));
        ExpectScene(snapshot, scene, c.name);
        EXPECT_EQ(snapshot.m_held[2].m_nShape, c.marker) << c.name;
        EXPECT_EQ(snapshot.m_bReady, c.ready) << c.name;
    }
}

TEST_F(PieceRecognizerTest, SlotShowingItsEmptyColourIsNotReadEvenOverAPiece)
{
    sim::Scene scene;
    scene.held[0] = scene.held[1] = sim::PieceOfKind(13);
    CExtBitmap image = sim::RenderGameArea(scene);
    // Only the 3 x 3 patch the empty test looks at shows the empty slot's colour.
    CExtBitmap empty;
    empty.LoadFromResource(res::IDB_SLOT0_EMPTY);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            image.SetPixel(209 + x, 87 + y, empty.GetPixel(x, y));
    const BoardSnapshot snapshot = ReadScene(image);
    // Slot 0 reads empty even though a piece is drawn around the patch, while slot 1 still reads
    // its piece.
    EXPECT_EQ(snapshot.m_held[0].m_nShape, 0);
    EXPECT_EQ(Read(snapshot.m_held[1]), Describe(scene.held[1], kSlotReference[1]));
    EXPECT_EQ(snapshot.m_held[2].m_nShape, 0) << "no marker without two held pieces";
}

TEST_F(PieceRecognizerTest, PlacesEmptyNowReadEmptyButKeepTheirOldFields)
{
    BoardSnapshot snapshot(m_lock);
    Recognizer().ReadPieces(sim::RenderGameArea(FullBoardOf(sim::PieceOfKind(80))), snapshot);
    // The second read, of an empty idle board, goes into the same snapshot: shapes drop to 0, but
    // eyes keep the 3 read from kind 80.
    Recognizer().ReadPieces(sim::RenderGameArea(sim::Scene{}), snapshot);
    for (const Card& card : snapshot.m_grid) {
        EXPECT_EQ(card.m_nShape, 0);
        EXPECT_EQ(card.m_nEyes, 3);
    }
    EXPECT_EQ(snapshot.m_held[0].m_nShape, 0);
    EXPECT_TRUE(snapshot.m_bReady) << "an idle empty board";
}

// A missing template would silently never match: every one is embedded at its size.
TEST(PieceRecognizerTemplates, AreEmbeddedAtTheirSizes)
{
    // Each template id mapped to the pair GetSize must return for its embedded picture.
    const std::map<int, std::pair<int, int>> sizes = {
        {5094, {43, 7}}, {6011, {8, 6}},  {5085, {38, 4}},  {6010, {19, 7}}, {5103, {40, 9}}, {6012, {9, 7}},
        {5227, {7, 10}}, {6015, {4, 9}},  {5226, {8, 10}},  {6014, {5, 8}},  {5225, {15, 7}}, {6013, {4, 10}},
        {5233, {20, 4}}, {6018, {14, 2}}, {5232, {12, 4}},  {6017, {16, 2}}, {5231, {23, 4}}, {6016, {20, 3}},
        {5239, {4, 4}},  {5260, {3, 3}},  {5261, {5, 3}},   {7013, {2, 2}},  {5256, {21, 6}}, {5255, {7, 6}},
        {7014, {30, 4}}, {7015, {17, 3}}, {5254, {23, 12}}, {5242, {33, 3}}, {5243, {33, 2}}, {5244, {35, 3}},
        {5248, {9, 3}},  {5249, {7, 4}},  {5250, {9, 3}},   {5257, {8, 4}},  {5258, {6, 3}},  {7016, {14, 3}},
        {5259, {7, 4}},  {5245, {34, 3}}, {5246, {30, 4}},  {5247, {43, 4}}, {6001, {8, 3}},  {6002, {5, 4}},
        {6003, {12, 4}}, {6004, {3, 3}},  {6005, {3, 3}},   {6006, {3, 3}},  {7017, {4, 3}},
    };
    const std::vector<int> ids = PieceRecognizer::TemplateIds();
    // Equal counts plus the lookup below mean that no id is missing from the table or added to it.
    EXPECT_EQ(ids.size(), sizes.size());
    for (const int id : ids) {
        CExtBitmap picture;
        picture.LoadFromResource(id);
        // ASSERT stops this test at an unknown id, before sizes.at would throw.
        ASSERT_TRUE(sizes.count(id)) << id;
        EXPECT_EQ(picture.GetSize(), sizes.at(id)) << "bitmap " << id;
    }
}

// The counting rules of the eye and stalk scans, on plain pictures with one-pixel-wide stand-in
// templates, so each rule is seen on its own.
class ScanRulesTest : public ::testing::Test
{
  protected:
    // The point each scan is asked about; marks are placed relative to it.
    static constexpr int kX = 200, kY = 200;
    static constexpr COLORREF kEye = 0x00000000, kThree = 0x000000FF, kOne = 0x0000FF00, kTwo = 0x00FF0000,
                              kDropThree = 0x00FF00FF, kDropTwo = 0x00FFFF00;

    static CExtBitmap Block(int width, int height, COLORREF color)
    {
        CExtBitmap picture;
        picture.Create(width, height, color);
        return picture;
    }

    static const PieceRecognizer& Recognizer()
    {
        // The recogniser takes a loader from template id to picture; ids not listed here get an
        // empty picture.
        static const PieceRecognizer recognizer([](int id) {
            auto in = [id](std::initializer_list<int> ids) {
                return std::find(ids.begin(), ids.end(), id) != ids.end();
            };
            // The eye template is 2 x 2, and each stalk template is a single pixel.
            if (id == res::IDB_EYE_A) return Block(2, 2, kEye);
            if (in({res::IDB_STALKS3_YELLOW, res::IDB_STALKS3_RED, res::IDB_STALKS3_BLUE}))
                return Block(1, 1, kThree);
            if (in({res::IDB_STALK1_YELLOW, res::IDB_STALK1_RED, res::IDB_STALK1_BLUE}))
                return Block(1, 1, kOne);
            if (in({res::IDB_STALKS2_YELLOW, res::IDB_STALKS2_RED_NARROW})) return Block(1, 1, kTwo);
            if (id == res::IDB_DROP_STALKS3_BLUE) return Block(1, 1, kDropThree);
            if (id == res::IDB_DROP_STALKS2_GREYBLUE) return Block(1, 1, kDropTwo);
            return CExtBitmap();
        });
        return recognizer;
    }

    struct Mark
    {
        int dx, dy;
        COLORREF color;
    };

    static CExtBitmap Picture(std::initializer_list<Mark> marks)
    {
        // A white 514 x 420 picture with each mark pasted at (kX + dx, kY + dy).
        CExtBitmap image = Block(514, 420, 0x00FFFFFF);
        for (const Mark& m : marks) {
            // Eye marks are drawn 2 x 2 to fill the eye template; all other marks are one pixel.
            const int size = m.color == kEye ? 2 : 1;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    image.SetPixel(kX + m.dx + x, kY + m.dy + y, m.color);
        }
        return image;
    }
};

TEST_F(ScanRulesTest, EyeCount)
{
    struct Case
    {
        const char* name;
        int shape;
        std::initializer_list<Mark> eyes;
        int expected;
    };
    // By shape, 1 is the drop, 2 round and 3 notched, each with its own last scanned row; columns
    // -5 to 18 around kX are scanned.
    const Case cases[] = {
        {"the scan starts 17 rows down", 2, {{0, 16, kEye}}, 0},
        {"a lone eye", 2, {{0, 17, kEye}}, 1},
        {"notched, an eye as high as row 21 means three", 3, {{0, 21, kEye}}, 3},
        {"notched, an eye at row 22 is one", 3, {{0, 22, kEye}}, 1},
        {"two in a row 14 columns apart", 2, {{0, 20, kEye}, {14, 20, kEye}}, 2},
        {"two in a row 13 columns apart count once", 2, {{0, 20, kEye}, {13, 20, kEye}}, 1},
        {"the row after a hit is 9 rows lower", 2, {{0, 20, kEye}, {0, 28, kEye}}, 1},
        {"an eye 9 rows lower is seen", 2, {{0, 20, kEye}, {0, 29, kEye}}, 2},
        {"a third eye 12 rows below the pair", 2, {{0, 20, kEye}, {14, 20, kEye}, {7, 32, kEye}}, 3},
        {"a third eye 13 rows below the pair is not looked for",
         2,
         {{0, 20, kEye}, {14, 20, kEye}, {7, 33, kEye}},
         2},
        {"one eye, then a pair far below", 2, {{7, 20, kEye}, {0, 45, kEye}, {14, 45, kEye}}, 3},
        {"leftmost column", 2, {{-5, 30, kEye}}, 1},
        {"left of the scan", 2, {{-6, 30, kEye}}, 0},
        {"rightmost column", 2, {{18, 30, kEye}}, 1},
        {"right of the scan", 2, {{19, 30, kEye}}, 0},
        {"drop: last row 47", 1, {{0, 47, kEye}}, 1},
        {"drop: row 48 is beyond", 1, {{0, 48, kEye}}, 0},
        {"notched: last row 36", 3, {{0, 36, kEye}}, 1},
        {"notched: row 37 is beyond", 3, {{0, 37, kEye}}, 0},
        {"round: last row 63", 2, {{0, 63, kEye}}, 1},
        {"round: row 64 is beyond", 2, {{0, 64, kEye}}, 0},
    };
    for (const Case& c : cases) {
        Card card;
        card.m_nShape = c.shape;
        // ReadEyes returns whether it found any eye and writes the count, 0 included, to m_nEyes;
        // the tolerance here is 90.
        EXPECT_EQ(Recognizer().ReadEyes(kX, kY, Picture(c.eyes), card, 90), c.expected > 0) << c.name;
        EXPECT_EQ(card.m_nEyes, c.expected) << c.name;
    }
}

TEST_F(ScanRulesTest, StalkSearchOrderAndWindows)
{
    struct Case
    {
        const char* name;
        int shape;
        std::initializer_list<Mark> marks;
        int expected;
    };
    // The scans are tried in the order three, one, two, so a kind found anywhere in its window
    // hides any later kind. For the round body the three-stalk window spans dx -24 to 24 and dy -2
    // to 15.
    const Case cases[] = {
        {"three stalks, top-left corner of the search", 2, {{-24, -2, kThree}}, 3},
        {"three stalks, bottom-right corner", 2, {{24, 15, kThree}}, 3},
        {"three stalks outside the search", 2, {{25, 0, kThree}, {0, 16, kThree}, {0, -3, kThree}}, 0},
        {"three stalks win over one", 2, {{-8, 0, kOne}, {20, 10, kThree}}, 3},
        {"one stalk, window's left edge", 2, {{-10, -2, kOne}}, 1},
        {"one stalk, window's right edge", 2, {{-4, 15, kOne}}, 1},
        {"one stalk outside the window", 2, {{-11, 0, kOne}, {-3, 0, kOne}, {-6, 16, kOne}}, 0},
        {"one stalk wins over two", 2, {{-25, 0, kTwo}, {-6, 5, kOne}}, 1},
        {"two stalks, search corners", 2, {{-25, 0, kTwo}}, 2},
        {"two stalks, far corner", 2, {{25, 15, kTwo}}, 2},
        {"two stalks start at the test row", 2, {{0, -1, kTwo}, {26, 0, kTwo}}, 0},
        {"drop: its own three-stalk templates", 1, {{0, 0, kDropThree}}, 3},
        {"drop: the other bodies' templates do not count", 1, {{0, 0, kThree}, {0, 5, kTwo}}, 0},
        {"drop: two stalks from 4 rows down", 1, {{0, 4, kDropTwo}}, 2},
        {"drop: two stalks to 19 rows down", 1, {{0, 19, kDropTwo}}, 2},
        {"drop: two stalks outside the rows", 1, {{0, 3, kDropTwo}, {0, 20, kDropTwo}}, 0},
        {"round: drop templates do not count", 2, {{0, 0, kDropThree}, {0, 5, kDropTwo}}, 0},
    };
    for (const Case& c : cases) {
        Card card;
        card.m_nShape = c.shape;
        // Starting from 9 shows that a miss writes 0 rather than leaving the field as it was.
        card.m_nStalks = 9;
        // The tolerance here is 70; the return value is true exactly when stalks were found.
        EXPECT_EQ(Recognizer().ReadStalks(kX, kY, Picture(c.marks), card, 70), c.expected > 0) << c.name;
        EXPECT_EQ(card.m_nStalks, c.expected) << c.name;
    }
}

} // namespace
