#pragma once
// The table the build generates from BitmapTable.inc (see EmbedBitmaps.cmake).
#include <cstddef>
#include <cstdint>

namespace res::embedded {

struct EmbeddedBitmap
{
    int id;
    const std::uint8_t* bytes;
    std::size_t size;
    const char* file;
};

extern const EmbeddedBitmap kBitmaps[]; // sorted by id, as the table is
extern const std::size_t kBitmapCount;

} // namespace res::embedded
