/*
 * Returns the test override when one is set, held in a function-local static; otherwise it returns
 * the defaults with an optional address from the environment.
 */
#include "app/TickerSource.h"

#include <cstdlib>

namespace {

std::optional<TickerSource>& Override()
{
    static std::optional<TickerSource> source;
    return source;
}

} // namespace

TickerSource ActiveTickerSource()
{
    if (Override()) return *Override();
    TickerSource source;
    if (const char* address = std::getenv("QUORREL_TICKER_ADDRESS")) source.address = address;
    return source;
}

void OverrideTickerSource(std::optional<TickerSource> source)
{
    Override() = std::move(source);
}
