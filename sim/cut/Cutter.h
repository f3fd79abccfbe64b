#pragma once
// The artwork cutter: every template, screen picture, digit and icon the engine loads, cut
// from rendered screens at the place where the engine looks for it. Transparent parts are
// pure white (pure red for digits).
#include "engine/CExtBitmap.h"

#include <functional>

namespace sim {

using CutSink = std::function<void(int id, const CExtBitmap& picture)>;

void CutBoardArt(const CutSink& sink);  // pieces, slots, busy marker, playing-board detail
void CutScreenArt(const CutSink& sink); // end screens, messages, dialogs, page, panel icons

} // namespace sim
