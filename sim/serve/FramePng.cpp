#include "sim/serve/FramePng.h"

#include "engine/StbImage.h"

#include <cstdint>
#include <vector>

namespace sim {

std::string EncodePng(const CExtBitmap& picture)
{
    if (picture.IsEmpty()) return {};
    const auto [width, height] = picture.GetSize();
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    std::size_t at = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = picture.GetPixel(x, y); // 0x00BBGGRR
            rgb[at++] = std::uint8_t(c);
            rgb[at++] = std::uint8_t(c >> 8);
            rgb[at++] = std::uint8_t(c >> 16);
        }
    std::string png;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3)) return {};
    return png;
}

} // namespace sim
