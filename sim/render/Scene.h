#pragma once
// What one picture of the game shows: the pieces on the playing board, the busy marker, or
// another screen. Scenes travel as JSON between the tools and the tests.
#include "sim/render/ScreenArt.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>

namespace sim {

// One piece: shape 1 drop, 2 round with tail, 3 notched; colour 1 red, 2 blue, 3 yellow;
// 1-3 eyes; 1-3 stalks.
struct Piece
{
    int shape = 1;
    int color = 1;
    int eyes = 1;
    int stalks = 1;
    friend bool operator==(const Piece&, const Piece&) = default;
};

inline constexpr int kSceneGridPlaces = 15;
inline constexpr int kSceneSlots = 3;

struct Scene
{
    std::array<std::optional<Piece>, kSceneGridPlaces> grid; // index = row * 5 + column
    std::array<std::optional<Piece>, kSceneSlots> held;      // selection slots, left to right
    bool busy = false;                                       // the busy marker is showing
    ScreenScene screen;
    friend bool operator==(const Scene& a, const Scene& b)
    {
        return a.grid == b.grid && a.held == b.held && a.busy == b.busy && a.screen.kind == b.screen.kind &&
               a.screen.number == b.screen.number && a.screen.dialogButton == b.screen.dialogButton &&
               a.screen.variant == b.screen.variant;
    }
};

// {"grid": [15], "held": [3], "busy": b, "screen": {"kind", "number", "button", "variant"}}; pieces in the
// card form {"shape", "color", "eyes", "stalks"} or null.
nlohmann::json SceneToJson(const Scene& scene);
// Reads the form above; missing keys keep their defaults. False, with a one-line reason in
// `error`, when a value is of the wrong type or out of range.
bool SceneFromJson(const nlohmann::json& json, Scene& scene, std::string& error);

} // namespace sim
