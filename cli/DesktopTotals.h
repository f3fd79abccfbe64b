#pragma once
// The game's own totals when the desktop is the simulated one, for comparing with Quorrel's.
#include "platform/Desktop.h"

#include <nlohmann/json.hpp>

#include <optional>

// {"games": n, "tokens": n, "best": n, "stray_clicks": [[x, y], ...] (page coordinates),
//  "presses_elsewhere": n (presses on another window, the desktop, or the game's window outside
//  its game area)}, or nothing on a desktop that does not know the game.
std::optional<nlohmann::ordered_json> DesktopGameTotals(Desktop& desktop);
