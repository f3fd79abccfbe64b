// Scenes to JSON and back, and the reasons a bad scene file is refused.
#include "sim/render/Scene.h"
#include "sim/render/RandomScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Fifty random scenes get a screen built from the seed and must come back equal after SceneToJson,
// dump and parse.
TEST(Scene, JsonRoundTripKeepsEveryField)
{
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        sim::Scene scene = sim::RandomScene(seed);
        // seed % 6 walks the six screen kinds, while the other screen fields vary with the seed.
        scene.screen = {sim::ScreenKind(seed % 6), int(seed * 997), int(seed % 5), int(seed % 2)};
        sim::Scene back;
        std::string error;
        ASSERT_TRUE(sim::SceneFromJson(nlohmann::json::parse(sim::SceneToJson(scene).dump()), back, error))
            << error;
        EXPECT_TRUE(back == scene) << "seed " << seed;
    }
}

// Pieces are written as objects with four named features, empty places as null, held as three
// entries, and the kind as a string. Missing keys read as defaults.
TEST(Scene, CardFormAndDefaults)
{
    sim::Scene scene;
    scene.grid[3] = sim::Piece{2, 3, 1, 2};
    const nlohmann::json json = sim::SceneToJson(scene);
    EXPECT_EQ(json["grid"][3], (nlohmann::json{{"shape", 2}, {"color", 3}, {"eyes", 1}, {"stalks", 2}}));
    EXPECT_TRUE(json["grid"][0].is_null());
    EXPECT_EQ(json["held"].size(), 3u);
    EXPECT_EQ(json["screen"]["kind"], "playing");

    sim::Scene read;
    std::string error;
    // A document with only busy leaves every other field at its default.
    ASSERT_TRUE(sim::SceneFromJson(nlohmann::json::parse(R"({"busy": true})"), read, error)) << error;
    EXPECT_TRUE(read.busy);
    EXPECT_FALSE(read.grid[0].has_value());
    EXPECT_EQ(read.screen.kind, sim::ScreenKind::Playing);
}

TEST(Scene, RefusesMalformedScenesAndLeavesTheTargetAlone)
{
    // Each text breaks one rule: a non-object document, a one-entry or non-array grid, a feature
    // out of range, missing or given as a string, a non-object piece, a non-boolean busy, an
    // unknown kind, an out-of-range button or number, and a screen that is not an object.
    const char* bad[] = {
        R"([])",
        R"({"grid": [null]})",
        R"({"grid": 5})",
        R"({"held": [null, null, {"shape": 4, "color": 1, "eyes": 1, "stalks": 1}]})",
        R"({"held": [null, null, {"shape": 1, "color": 1, "eyes": 1}]})",
        R"({"held": [null, null, {"shape": "1", "color": 1, "eyes": 1, "stalks": 1}]})",
        R"({"held": [null, null, 7]})",
        R"({"busy": 1})",
        R"({"screen": {"kind": "lobby"}})",
        R"({"screen": {"kind": "dialog", "button": 5}})",
        R"({"screen": {"kind": "game_end", "number": -1}})",
        R"({"screen": "final"})",
    };
    for (const char* text : bad) {
        sim::Scene scene;
        // busy is set beforehand, so a true that survives shows a refused read left the target
        // alone.
        scene.busy = true;
        std::string error;
        EXPECT_FALSE(sim::SceneFromJson(nlohmann::json::parse(text), scene, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // Each error message is one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << text;
        EXPECT_TRUE(scene.busy) << text;
    }
}

// The random boards the recogniser is tested on reach every case of the slot and ready rules.
TEST(Scene, RandomBoardsCoverEverySlotCountFullAndPartGridsAndTheBusyMarker)
{
    std::set<int> heldCounts, kinds;
    int fullGrids = 0, partGrids = 0, busy = 0;
    for (std::uint64_t seed = 0; seed < 1000; ++seed) {
        const sim::Scene scene = sim::RandomScene(seed);
        EXPECT_TRUE(scene == sim::RandomScene(seed)) << "seed " << seed << " gives one scene";
        int held = 0;
        // Counts the held pieces from the left. Any piece after the first gap fails the check
        // below.
        while (held < 3 && scene.held[held])
            ++held;
        for (int slot = held; slot < 3; ++slot)
            EXPECT_FALSE(scene.held[slot]) << "slots fill from the left";
        heldCounts.insert(held);
        const auto pieces =
            std::count_if(scene.grid.begin(), scene.grid.end(), [](auto& p) { return p.has_value(); });
        (pieces == 15 ? fullGrids : partGrids)++;
        busy += scene.busy ? 1 : 0;
        for (const auto& p : scene.grid)
            if (p) kinds.insert(((p->shape - 1) * 3 + p->color - 1) * 9 + (p->eyes - 1) * 3 + p->stalks - 1);
    }
    EXPECT_EQ(heldCounts, (std::set<int>{0, 1, 2, 3}));
    EXPECT_GT(fullGrids, 100);
    EXPECT_GT(partGrids, 100);
    EXPECT_GT(busy, 100);
    // The busy marker must be neither rare nor near-constant across the thousand seeds.
    EXPECT_LT(busy, 900);
    // All 81 piece kinds appear on some board.
    EXPECT_EQ(kinds.size(), 81u);
}

} // namespace
