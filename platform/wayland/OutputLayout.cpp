#include "platform/wayland/OutputLayout.h"

#include <algorithm>
#include <cmath>

namespace {

bool HasSize(const OutputPlace& o)
{
    return o.pixels.x > 0 && o.pixels.y > 0 && o.logicalSize.x > 0 && o.logicalSize.y > 0;
}

} // namespace

OutputLayout::OutputLayout(std::vector<OutputPlace> outputs) : m_outputs(std::move(outputs))
{
    bool first = true;
    for (const OutputPlace& o : m_outputs) {
        if (!HasSize(o)) continue;
        const Rect logical{o.logicalPlace.x, o.logicalPlace.y, o.logicalPlace.x + o.logicalSize.x,
                           o.logicalPlace.y + o.logicalSize.y};
        m_logical = first ? logical
                          : Rect{std::min(m_logical.left, logical.left), std::min(m_logical.top, logical.top),
                                 std::max(m_logical.right, logical.right), std::max(m_logical.bottom, logical.bottom)};
        first = false;
        m_dMaxScale = std::max(m_dMaxScale, double(o.pixels.x) / o.logicalSize.x);
    }
    for (const OutputPlace& o : m_outputs) {
        if (!HasSize(o)) {
            m_areas.emplace_back();
            continue;
        }
        const int left = int(std::lround((o.logicalPlace.x - m_logical.left) * m_dMaxScale));
        const int top = int(std::lround((o.logicalPlace.y - m_logical.top) * m_dMaxScale));
        m_areas.push_back({left, top, left + o.pixels.x, top + o.pixels.y});
    }
}

void OutputLayout::ToLogical(std::size_t index, Point point, double& x, double& y) const
{
    const OutputPlace& o = m_outputs.at(index);
    const Rect& area = m_areas.at(index);
    x = o.logicalPlace.x + (point.x - area.left + 0.5) * o.logicalSize.x / o.pixels.x;
    y = o.logicalPlace.y + (point.y - area.top + 0.5) * o.logicalSize.y / o.pixels.y;
}
