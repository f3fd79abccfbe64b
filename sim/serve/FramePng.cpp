/*
 * Turns a picture, or a rectangle of it, into PNG bytes. It packs the pixels as tightly packed RGB
 * and hands them to stb's PNG writer, which appends its output into a string.
 */
#include "sim/serve/FramePng.h"

#include "engine/StbImage.h"

#include <cstdint>
#include <vector>

namespace sim {

std::string EncodePng(const CExtBitmap& picture)
{
    const auto [width, height] = picture.GetSize();
    return EncodePng(picture, {0, 0, width, height});
}

std::string EncodePng(const CExtBitmap& picture, const paint::Rect& part)
{
    const auto [width, height] = picture.GetSize();
    // An empty picture, or a part that is empty or reaches outside the picture, gives an empty
    // string.
    if (picture.IsEmpty() || part.width <= 0 || part.height <= 0 || part.left < 0 || part.top < 0 ||
        part.Right() > width || part.Bottom() > height)
        return {};
    std::vector<std::uint8_t> rgb(std::size_t(part.width) * part.height * 3);
    std::size_t at = 0;
    for (int y = part.top; y < part.Bottom(); ++y)
        for (int x = part.left; x < part.Right(); ++x) {
            const COLORREF c = picture.GetPixel(x, y); // 0x00BBGGRR
            // The bytes are written in the order red, green, blue, as the writer expects.
            rgb[at++] = std::uint8_t(c);
            rgb[at++] = std::uint8_t(c >> 8);
            rgb[at++] = std::uint8_t(c >> 16);
        }
    std::string png;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
    };
    // The row stride is part.width * 3, with no padding. A writer failure also gives an empty
    // string.
    if (!stbi_write_png_to_func(append, &png, part.width, part.height, 3, rgb.data(), part.width * 3))
        return {};
    return png;
}

} // namespace sim
