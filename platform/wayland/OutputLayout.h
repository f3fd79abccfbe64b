#pragma once
// The plane of device pixels the Wayland desktop works in, made from a compositor's output
// layout. The compositor places its outputs in logical units (a 2560 x 1600 output at 200 % is
// 1280 x 800 there); captures and matching want each output's own device pixels. So each output
// keeps its device pixels and is put at its logical place times the largest scale of all: no
// two outputs overlap, whatever their scales, and the gaps this leaves beside a less dense
// output belong to no output.
#include "platform/Desktop.h"

#include <cstddef>
#include <vector>

struct OutputPlace
{
    Point logicalPlace; // in the compositor's layout
    Point logicalSize;
    Point pixels; // the output's own size in device pixels
};

class OutputLayout
{
  public:
    OutputLayout() = default;
    explicit OutputLayout(std::vector<OutputPlace> outputs);

    // Each output's rectangle on the plane, in the order given; empty for one without a size.
    const std::vector<Rect>& Areas() const { return m_areas; }
    double MaxScale() const { return m_dMaxScale; }
    // The smallest logical rectangle around every output.
    const Rect& Logical() const { return m_logical; }
    // Where the centre of device pixel `point` of output `index` lies in the compositor's
    // layout, in logical units.
    void ToLogical(std::size_t index, Point point, double& x, double& y) const;

  private:
    std::vector<OutputPlace> m_outputs;
    std::vector<Rect> m_areas;
    Rect m_logical;
    double m_dMaxScale = 1.0;
};
