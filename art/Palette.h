#pragma once
// The skin's colours, shared by the skin and the button faces.
#include "art/ArtImage.h"

namespace art::palette {

inline constexpr Color kFrame = Rgb(40, 27, 20);      // the dark surround
inline constexpr Color kFrameLight = Rgb(92, 64, 44); // its bevel line
inline constexpr Color kBrown = Rgb(106, 72, 46);     // the statistics and button fields
inline constexpr Color kBrownDark = Rgb(72, 48, 30);
inline constexpr Color kBlue = Rgb(178, 216, 238); // light-blue bars and lines
inline constexpr Color kBlueLight = Rgb(212, 236, 250);
inline constexpr Color kBlueDeep = Rgb(112, 162, 198);
inline constexpr Color kTile = Rgb(27, 37, 56); // the display's tiles
inline constexpr Color kTileLight = Rgb(35, 47, 70);
inline constexpr Color kTileDark = Rgb(20, 28, 43);
inline constexpr Color kSocket = Rgb(44, 29, 19); // the rim of a button place
inline constexpr Color kGreen = Rgb(66, 150, 72);

} // namespace art::palette
