#pragma once
// The program's embedded resources: bitmaps (PNG bytes compiled into the binary) and strings.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace res {

// The PNG bytes of bitmap `id`, or an empty span when there is no such bitmap.
std::span<const std::uint8_t> FindBitmap(int id);

// Every bitmap id there is, in ascending order.
std::span<const int> BitmapIds();

// The file name the bitmap was embedded from (for tools), or "" when there is none.
const char* BitmapFileName(int id);

// Loads string resource `id` into `text`; false (and `text` unchanged) when there is none.
bool LoadString(int id, std::string& text);

} // namespace res
