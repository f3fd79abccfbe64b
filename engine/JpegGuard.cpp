#include "engine/JpegGuard.h"

namespace {

// The decoder reads zeros past the end of its input.
std::uint8_t ByteAt(std::span<const std::uint8_t> bytes, std::size_t i)
{
    return i < bytes.size() ? bytes[i] : 0;
}

// Walks one table definition segment starting after its marker, as the decoder does.
bool SegmentFits(std::span<const std::uint8_t> bytes, std::size_t p)
{
    long remaining = long(ByteAt(bytes, p) << 8 | ByteAt(bytes, p + 1)) - 2;
    p += 2;
    while (remaining > 0 && p < bytes.size()) {
        const std::uint8_t q = ByteAt(bytes, p);
        if ((q >> 4) > 1 || (q & 15) > 3) return true; // the decoder stops at a bad header
        long codes = 0;
        for (std::size_t k = 0; k < 16; ++k) codes += ByteAt(bytes, p + 1 + k);
        if (codes > 256) return false;
        p += 17 + std::size_t(codes);
        remaining -= 17 + codes;
    }
    return true;
}

} // namespace

bool JpegHuffmanTablesFit(std::span<const std::uint8_t> bytes)
{
    // The decoder takes a file as JPEG when one or more FF bytes are followed by D8.
    std::size_t start = 0;
    while (start < bytes.size() && bytes[start] == 0xFF) ++start;
    if (start == 0 || start >= bytes.size() || bytes[start] != 0xD8) return true; // not a JPEG
    for (std::size_t i = start + 1; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC4 && !SegmentFits(bytes, i + 2)) return false;
    return true;
}
