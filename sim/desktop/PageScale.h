#pragma once
// A picture enlarged as a browser at a device scale shows it: smoothed as a canvas kept at CSS
// pixels (bilinear, pixel centres on pixel centres, edges clamped), or sharp as a page drawn at
// device resolution (each device pixel the picture pixel under its centre). Written apart from
// the reader's own arithmetic, so the simulated desktop checks it rather than mirrors it.
#include "engine/CExtBitmap.h"

namespace sim {

// Fills the device pixels [left, right) x [top, bottom) of `from` enlarged by `factor` into
// `to`, device pixel (0, 0) at (toX, toY); what falls outside `to` is left out.
void EnlargeBlock(const CExtBitmap& from, double factor, bool sharp, int left, int top, int right, int bottom,
                  CExtBitmap& to, int toX, int toY);

// The whole picture enlarged: the device pixels whose centres lie on it.
CExtBitmap EnlargePicture(const CExtBitmap& from, double factor, bool sharp);

} // namespace sim
