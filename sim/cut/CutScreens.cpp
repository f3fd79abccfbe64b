#include "sim/cut/Cutter.h"

namespace sim {

void CutScreenArt(const CutSink&) {}

} // namespace sim
