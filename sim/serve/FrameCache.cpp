/*
 * Builds the PNG answers for page versions. Update runs under the mutex. It returns the previous
 * answer unchanged when the version and base repeat. Otherwise it takes the rendered page from a
 * newest-first list of at most four, rendering it if absent. If the base page is still in that
 * list, only ChangedRect's rectangle is encoded; otherwise the whole page is. ChangedRect skips
 * equal rows with one memcmp each and scans only columns that could still widen the box.
 */
#include "sim/serve/FrameCache.h"

#include "sim/render/Render.h"
#include "sim/serve/FramePng.h"

#include <algorithm>
#include <cstring>

namespace sim {

paint::Rect ChangedRect(const CExtBitmap& before, const CExtBitmap& after)
{
    const int width = after.GetSize().first, height = after.GetSize().second;
    // A size change or an empty picture counts as the whole picture changed.
    if (before.GetSize() != after.GetSize() || after.IsEmpty()) return {0, 0, width, height};
    // Rows are kept bottom-up, 4 bytes a pixel: compare whole rows first, then the columns of
    // the rows that differ.
    const std::size_t stride = std::size_t(width) * 4;
    const auto row = [&](const CExtBitmap& image, int y) {
        return image.m_pBits + (height - 1 - y) * stride;
    };
    int top = height, bottom = -1, left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* a = row(before, y);
        const std::uint8_t* b = row(after, y);
        if (std::memcmp(a, b, stride) == 0) continue;
        top = std::min(top, y);
        bottom = y;
        int x = 0;
        // Columns at or right of the known left edge cannot widen the box. For example, once a
        // change at column 10 sets left, later rows compare only columns 0..9.
        while (x < left && std::memcmp(a + x * 4, b + x * 4, 4) == 0)
            ++x;
        left = std::min(left, x);
        x = width - 1;
        while (x > right && std::memcmp(a + x * 4, b + x * 4, 4) == 0)
            --x;
        right = std::max(right, x);
    }
    // With no differing row the result is the zero rectangle.
    if (bottom < 0) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

std::shared_ptr<const CExtBitmap> FrameCache::PageLocked(std::uint64_t version, const Scene& scene)
{
    for (const auto& [kept, page] : m_pages)
        if (kept == version) return page;
    auto page = std::make_shared<const CExtBitmap>(RenderWindow(scene, m_layout));
    m_pages.emplace_front(version, page);
    // Only the four newest pages are kept, so a base older than that falls back to a whole-page
    // answer.
    if (m_pages.size() > kKeptPages) m_pages.pop_back();
    return page;
}

FrameUpdate FrameCache::Update(std::uint64_t version, const Scene& scene, std::optional<std::uint64_t> base)
{
    std::lock_guard lock(m_mutex);
    // A repeat of the same version and base reuses the encoded string rather than encoding it
    // again.
    if (m_last.png && m_last.version == version && m_lastBase == base) return m_last;
    const std::shared_ptr<const CExtBitmap> page = PageLocked(version, scene);
    const auto [width, height] = page->GetSize();
    paint::Rect rect{0, 0, width, height};
    if (base) {
        const auto kept =
            std::find_if(m_pages.begin(), m_pages.end(), [&](const auto& p) { return p.first == *base; });
        if (kept != m_pages.end()) {
            rect = ChangedRect(*kept->second, *page);
            // The version moved on without a visible change: a single pixel keeps the answer a
            // picture like any other.
            if (rect.width == 0) rect = {0, 0, 1, 1};
        }
    }
    // If encoding fails, png points to an empty string and the rectangle is still recorded.
    m_last = {version, rect, std::make_shared<const std::string>(EncodePng(*page, rect))};
    m_lastBase = base;
    return m_last;
}

} // namespace sim
