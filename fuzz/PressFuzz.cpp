// Any bytes as the body of a press or drawn report posted to the practice game server: a
// press that is taken lies inside the page and reads back the same, and nothing crashes.
#include "sim/serve/PracticeServer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const sim::PageLayout layout;
    std::string error;
    if (const auto press = sim::ParsePress(body, layout, error)) {
        if (press->x < 0 || press->y < 0 || press->x >= layout.width || press->y >= layout.height)
            std::abort();
        const std::string again =
            "{\"x\":" + std::to_string(press->x) + ",\"y\":" + std::to_string(press->y) + "}";
        const auto back = sim::ParsePress(again, layout, error);
        if (!back || back->x != press->x || back->y != press->y) std::abort();
    } else if (error.empty()) {
        std::abort(); // a refusal always says why
    }
    error.clear();
    if (!sim::ParseDrawn(body, error) && error.empty()) std::abort();
    sim::IsLoopbackAddress(body);
    return 0;
}
