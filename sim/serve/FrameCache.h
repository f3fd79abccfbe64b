#pragma once
// The pictures the page is sent: the whole page for a page that has nothing yet, otherwise only
// the rectangle that changed since the version the page shows. A press changes a grid place
// and a slot, a small part of the page, so the server encodes and the browser decodes far less
// than a whole page on the way from a press to the screen.
#include "sim/render/PageArt.h"
#include "sim/render/Scene.h"
#include "sim/render/ScreenPaint.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace sim {

struct FrameUpdate
{
    std::uint64_t version = 0;
    paint::Rect rect;                       // where the picture goes on the page
    std::shared_ptr<const std::string> png; // empty when it could not be encoded
};

// The smallest rectangle holding every pixel in which two pictures of one size differ; empty
// (zero width) when they are the same.
paint::Rect ChangedRect(const CExtBitmap& before, const CExtBitmap& after);

class FrameCache
{
  public:
    explicit FrameCache(const PageLayout& layout) : m_layout(layout) {}

    // The picture of `version`, which shows `scene`: the part that differs from version `base`
    // when the page at `base` is still kept, else the whole page. Safe from any thread.
    FrameUpdate Update(std::uint64_t version, const Scene& scene, std::optional<std::uint64_t> base);

  private:
    static constexpr std::size_t kKeptPages = 4; // the versions a slow page may still show

    std::shared_ptr<const CExtBitmap> PageLocked(std::uint64_t version, const Scene& scene);

    const PageLayout m_layout;
    std::mutex m_mutex;
    std::deque<std::pair<std::uint64_t, std::shared_ptr<const CExtBitmap>>> m_pages; // newest first
    std::optional<std::uint64_t> m_lastBase;                                         // of m_last
    FrameUpdate m_last;                                                              // the last answer
};

} // namespace sim
