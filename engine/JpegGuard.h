#pragma once
// Checks of picture bytes that the decoder we build on does not make itself.
#include <cstdint>
#include <span>

// False when the bytes hold a JPEG Huffman table with more than 256 codes. The stb_image of
// Debian 12 trusts those counts and writes past its tables; such a file is corrupt anyway.
// Every FF C4 pair is read as the decoder would read a table definition there, so a table
// that the decoder could reach by any path through the file is seen.
bool JpegHuffmanTablesFit(std::span<const std::uint8_t> bytes);
