#pragma once
// The ticker's scrolling: one character further on every paint while the text is wider than
// the strip, wrapping around with " ... " between its end and its beginning again.
#include <cstddef>
#include <string>

class TickerScroll
{
  public:
    // The text to draw for this paint, given how many leading characters of the text fit the
    // strip; moves the position on when the text does not fit.
    std::string Step(const std::string& text, int nFit);

    std::size_t GetPosition() const { return m_nPos; }

  private:
    std::size_t m_nPos = 0;
};
