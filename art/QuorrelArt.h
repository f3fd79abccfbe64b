#pragma once
// Quorrel's own artwork: the main window's skin, the faces of its four picture buttons and
// the program icon, drawn by code from the skin layout.
#include "art/ArtImage.h"

#include <functional>
#include <string_view>

namespace art {

enum class Face { Normal, Hover, Pressed, Disabled };
enum class Symbol { Play, Stop, Eye, Step, Up, Down };

// 227 x 328, opaque.
ArtImage DrawSkin();
// The skin behind a button place, without the button: what a face is drawn over.
ArtImage DrawButtonBackdrop();
// 98 x 29, opaque: the skin behind the button place, the button in its state, the symbol and
// the label.
ArtImage DrawButtonFace(std::string_view label, Symbol symbol, Face face);
// size x size with alpha.
ArtImage DrawAppIcon(int size);
// 16 x 16 with alpha: the options dialog's sound test and browse buttons.
ArtImage DrawPlaySoundIcon();
ArtImage DrawOpenFolderIcon();

// Every picture with its bitmap id and the channels its file has (3 opaque, 4 with alpha).
using ArtSink = std::function<void(int id, const ArtImage& picture, int channels)>;
void MakeArt(const ArtSink& sink);

} // namespace art
