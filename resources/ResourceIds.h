#pragma once
// Numeric identifiers of the program's resources.

namespace res {

// Bitmaps: one constant per entry of BitmapTable.inc.
#define QUORREL_BITMAP(id, name, file) inline constexpr int name = id;
#include "resources/BitmapTable.inc"
#undef QUORREL_BITMAP

// Strings (see Strings.cpp for their texts).
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDS_TRAY_TIP = 107;
inline constexpr int IDS_GAME_NOT_FOUND = 503;
inline constexpr int IDS_PLAYING = 504;
inline constexpr int IDS_WAITING = 505;
inline constexpr int IDS_MONITORING_BOARD = 508;
inline constexpr int IDS_MONITORING_SCREEN = 513;
inline constexpr int IDS_256_COLORS = 517;
inline constexpr int IDS_GAMES_FMT = 520;
inline constexpr int IDS_TOKENS_FMT = 521;
inline constexpr int IDS_BEST_FMT = 522;
inline constexpr int IDS_PLAY_SPEED_FMT = 57665;

} // namespace res
