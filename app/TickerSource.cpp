#include "app/TickerSource.h"

namespace {

std::optional<TickerSource>& Override()
{
    static std::optional<TickerSource> source;
    return source;
}

} // namespace

TickerSource ActiveTickerSource()
{
    return Override().value_or(TickerSource{});
}

void OverrideTickerSource(std::optional<TickerSource> source)
{
    Override() = std::move(source);
}
