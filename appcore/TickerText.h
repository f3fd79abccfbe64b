#pragma once
// The ticker's line: every message due now, joined by " ... ".
#include "appcore/TickerItem.h"

#include <ctime>
#include <string>
#include <vector>

// A message is due when its tag is one of the tags (exactly, letter case counts), start <= now
// <= end with both taken as local standard time, and nCounter is below its lifetime.
// Empty when none is due.
std::string ComposeTickerText(const std::vector<TickerItem>& items, const std::vector<std::string>& tags,
                              int nCounter, std::time_t now);
std::string ComposeTickerText(const std::vector<TickerItem>& items, const std::vector<std::string>& tags,
                              int nCounter);
