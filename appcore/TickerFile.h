#pragma once
// The news file: every five non-empty lines are one message (start, end, lifetime in
// seconds, tag, text). Start and end read "month/day/year hour:minute [AM|PM]".
#include "appcore/TickerItem.h"

#include <string_view>
#include <vector>

// The messages in file order. The text ends at its first zero byte; lines end with CR, LF or
// both and empty lines do not count. A date line with neither a space nor a dash ends the
// reading: the messages completed before it are the result. Lines that do not complete a
// message are ignored.
std::vector<TickerItem> ParseTickerFile(std::string_view text);
