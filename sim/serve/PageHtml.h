#pragma once
// The practice game's page: a thin client that shows the server's frames and posts presses.
#include "sim/render/PageArt.h"

#include <string>

namespace sim {

// A canvas of the page's size at the page's top-left corner, drawn only with whole frames at
// (0, 0) and scale 1, so a browser at 100 % zoom and device scale 1 shows every pixel as the
// renderer drew it. Presses of the primary button are posted with their page coordinates.
// `sharp`: the canvas holds device pixels (page size times devicePixelRatio, same CSS size) and
// each page pixel is drawn as a block, without smoothing, instead of the browser enlarging a
// page-size canvas with its own filter.
std::string PageHtml(const PageLayout& layout, bool sharp = false);

} // namespace sim
