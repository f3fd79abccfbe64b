#include "sim/render/ScreenArt.h"

namespace sim {

void DrawScreen(CExtBitmap&, const ScreenScene&) {}

} // namespace sim
