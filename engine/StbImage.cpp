// The picture decoder and writer from Debian's stb, compiled once here with our limits.
// UBSan's non-null check is off for this file alone: the decoder copies zero bytes from or to
// a null pointer for empty chunks, which is harmless; the address sanitizer still applies.
#include "engine/CExtBitmap.h"

#include <cstddef>
#include <cstdlib>

namespace {

// The decoder allocates what a file's headers and chunk lengths ask for, so a few corrupt
// bytes can ask for gigabytes. No picture we accept needs a larger block than its 4-byte
// pixels plus a filter byte a row and some slack; larger requests fail, and so does the load.
constexpr std::size_t kMaxDecoderBlock = std::size_t(CExtBitmap::kMaxPixels) * 4 + (64u << 20);

void* DecoderMalloc(std::size_t size)
{
    return size > kMaxDecoderBlock ? nullptr : std::malloc(size);
}

void* DecoderRealloc(void* block, std::size_t size)
{
    return size > kMaxDecoderBlock ? nullptr : std::realloc(block, size);
}

} // namespace

#define STBI_MALLOC(size) DecoderMalloc(size)
#define STBI_REALLOC(block, size) DecoderRealloc(block, size)
#define STBI_FREE(block) std::free(block)
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "engine/StbImage.h"

