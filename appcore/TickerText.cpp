/*
 * Picks the messages that are due and joins their texts in file order; the three-argument form
 * reads the current clock.
 */
#include "appcore/TickerText.h"

#include <algorithm>

std::string ComposeTickerText(const std::vector<TickerItem>& items, const std::vector<std::string>& tags,
                              int nCounter, std::time_t now)
{
    std::string text;
    bool first = true;
    for (const TickerItem& item : items) {
        // An item is skipped before any time is computed when its times were not read or its
        // lifetime is used up: nCounter 30 against m_nSeconds 30 skips it.
        if (!item.m_bTimesRead || nCounter >= item.m_nSeconds) continue;
        if (std::find(tags.begin(), tags.end(), item.m_strTag) == tags.end()) continue;
        std::tm start = item.m_tmStart; // mktime normalises its argument
        std::tm end = item.m_tmEnd;
        const std::time_t from = std::mktime(&start);
        const std::time_t to = std::mktime(&end);
        if (from == std::time_t(-1) || to == std::time_t(-1)) continue; // not representable
        // Both ends are inclusive: a now equal to start or to end still shows the message.
        if (from > now || now > to) continue;
        if (!first) text += " ... ";
        text += item.m_strText;
        first = false;
    }
    return text;
}

std::string ComposeTickerText(const std::vector<TickerItem>& items, const std::vector<std::string>& tags,
                              int nCounter)
{
    return ComposeTickerText(items, tags, nCounter, std::time(nullptr));
}
