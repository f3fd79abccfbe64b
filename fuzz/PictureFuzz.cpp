// Any bytes given to the picture loader: no crash, no read past the input, no huge allocation.
#include "engine/CExtBitmap.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CExtBitmap image;
    const bool loaded = image.LoadFromMemory({data, size});
    if (loaded) {
        if (image.m_nWidth <= 0 || image.m_nHeight <= 0 ||
            std::int64_t(image.m_nWidth) * image.m_nHeight > CExtBitmap::kMaxPixels)
            std::abort();
        (void)image.GetPixel(image.m_nWidth - 1, image.m_nHeight - 1);
    } else if (!image.IsEmpty()) {
        std::abort();
    }
    return 0;
}
