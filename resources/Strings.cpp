/*
 * Maps string ids to fixed texts held in a compile-time table that LoadString binary-searches.
 */
#include "resources/Resources.h"
#include "resources/ResourceIds.h"

#include <algorithm>
#include <array>
#include <utility>

namespace res {
namespace {

struct StringEntry
{
    int id;
    const char* text;
};

// Sorted by id.
constexpr std::array kStrings{
    StringEntry{IDS_ABOUTBOX, "&About Quorrel..."},
    StringEntry{IDS_TRAY_TIP, "Quorrel"},
    StringEntry{IDS_GAME_NOT_FOUND, "Game Not Found"},
    StringEntry{IDS_PLAYING, "Playing"},
    StringEntry{IDS_WAITING, " Waiting"},
    StringEntry{IDS_MONITORING_BOARD, "Monitoring game"},
    StringEntry{IDS_MONITORING_SCREEN, "Monitoring game"},
    StringEntry{IDS_256_COLORS, "256 color mode is not supported"},
    StringEntry{IDS_GAMES_FMT, "Games: %d"},
    StringEntry{IDS_TOKENS_FMT, "Tokens: %d"},
    StringEntry{IDS_BEST_FMT, "Best: %d"},
    StringEntry{IDS_PLAY_SPEED_FMT, "Play Speed      %d"},
};

// An entry added out of order breaks the build here instead of making lookups silently miss.
static_assert(std::is_sorted(kStrings.begin(), kStrings.end(),
                             [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; }));

} // namespace

bool LoadString(int id, std::string& text)
{
    auto it = std::lower_bound(kStrings.begin(), kStrings.end(), id,
                               [](const StringEntry& e, int key) { return e.id < key; });
    // For example, id 506 lands on IDS_MONITORING_BOARD (508); the ids differ, so the result is
    // false and text is left as it was.
    if (it == kStrings.end() || it->id != id) return false;
    // Copies the text into the caller's string, replacing what it held.
    text = it->text;
    return true;
}

} // namespace res
