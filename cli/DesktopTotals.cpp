/*
 * Reads the game's own totals from the simulated desktop and converts its stray clicks to page
 * coordinates. Any other desktop gives nothing.
 */
#include "cli/DesktopTotals.h"

#include "sim/desktop/SimDesktop.h"

std::optional<nlohmann::ordered_json> DesktopGameTotals(Desktop& desktop)
{
    auto* simulated = dynamic_cast<sim::SimDesktop*>(&desktop);
    if (simulated == nullptr) return std::nullopt;
    const sim::GameTotals totals = simulated->Totals();
    // Stray clicks are recorded in game coordinates; adding the default page's origin turns them
    // into page coordinates.
    const sim::PageLayout page; // the simulated browser shows the default page
    auto stray = nlohmann::ordered_json::array();
    for (const sim::GamePoint& p : totals.strayClicks)
        stray.push_back({p.x + page.originX, p.y + page.originY});
    return nlohmann::ordered_json{{"games", totals.games},
                                  {"tokens", totals.tokens},
                                  {"best", totals.best},
                                  {"stray_clicks", stray},
                                  {"presses_elsewhere", simulated->PressesElsewhere()}};
}
