/*
 * Scrolls one character per call, keeping the position in m_nPos between paints.
 */
#include "appcore/TickerScroll.h"

std::string TickerScroll::Step(const std::string& text, int nFit)
{
    const std::size_t fit = nFit > 0 ? static_cast<std::size_t>(nFit) : 0;
    if (fit >= text.size()) return text;

    if (m_nPos >= text.size()) m_nPos = 0; // the text became shorter
    std::string shown = text.substr(m_nPos);
    // Near the end, " ... " and the text's start fill the strip.
    if (shown.size() < fit) shown.append(" ... ").append(text);
    if (++m_nPos == text.size()) m_nPos = 0;
    return shown;
}
