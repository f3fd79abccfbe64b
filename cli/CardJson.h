#pragma once
// The one JSON form of pieces and moves that every tool prints.
#include "engine/BoardSnapshot.h"

#include <nlohmann/json.hpp>

// {"shape", "color", "eyes", "stalks"}, or null for an empty place.
nlohmann::json CardToJson(const Card& card);
// {"index", "panel": [x, y], "click": [x, y]}
nlohmann::json MoveToJson(const Move& move);
// {"ready", "held": [3], "grid": [15], "moves": [...]}
nlohmann::json SnapshotToJson(const BoardSnapshot& snapshot);
