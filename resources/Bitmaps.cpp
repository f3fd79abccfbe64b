/*
 * Answers bitmap lookups from the embedded table by binary search, which relies on the table being
 * sorted by id; unknown ids give an empty span or "".
 */
#include "resources/EmbeddedBitmaps.h"
#include "resources/Resources.h"

#include <algorithm>
#include <vector>

namespace res {
namespace {

const embedded::EmbeddedBitmap* Find(int id)
{
    const auto* begin = embedded::kBitmaps;
    const auto* end = begin + embedded::kBitmapCount;
    const auto* it = std::lower_bound(begin, end, id, [](const auto& e, int key) { return e.id < key; });
    // lower_bound may land on the next larger id, so the equality check turns a near miss into
    // nullptr.
    return it != end && it->id == id ? it : nullptr;
}

} // namespace

std::span<const std::uint8_t> FindBitmap(int id)
{
    const auto* entry = Find(id);
    if (!entry) return {};
    return {entry->bytes, entry->size};
}

std::span<const int> BitmapIds()
{
    // Built once on first call; the returned span stays valid for the program's lifetime.
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (std::size_t i = 0; i < embedded::kBitmapCount; ++i) v.push_back(embedded::kBitmaps[i].id);
        return v;
    }();
    return ids;
}

const char* BitmapFileName(int id)
{
    const auto* entry = Find(id);
    return entry ? entry->file : "";
}

} // namespace res
