// Any bytes as the news file: parsing, composing and scrolling stay inside their input and
// give results bounded by it.
#include "appcore/TickerFile.h"
#include "appcore/TickerScroll.h"
#include "appcore/TickerText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<TickerItem> items = ParseTickerFile(text);
    if (items.size() > size / 5) std::abort(); // five non-empty lines each

    std::size_t total = 0;
    for (const TickerItem& item : items) total += item.m_strText.size() + 5;
    const std::vector<std::string> tags{"ALL", "GLIMMERHOB", "CARD", "ZENTAVA"};
    const int counter = size > 0 ? data[0] - 8 : 0;
    const std::string line = ComposeTickerText(items, tags, counter, std::time_t(1577268000)); // Dec 2019
    if (line.size() > total) std::abort();

    TickerScroll scroll;
    for (std::size_t i = 0; i < 8 && i < size; ++i) {
        const std::string shown = scroll.Step(line, int(data[i] % 40) - 4);
        if (shown.size() > 2 * line.size() + 5 || (line.size() > 0 && scroll.GetPosition() >= line.size()))
            std::abort();
    }
    return 0;
}
