#pragma once
// The colour of one pixel, 0x00BBGGRR: red in the low byte. 32 bits everywhere; on Windows the
// very type <windows.h> gives it (DWORD, a 32-bit unsigned long there), so both declarations
// can meet in one file.
#include <cstdint>
#include <type_traits>

using COLORREF = std::conditional_t<sizeof(unsigned long) == 4, unsigned long, std::uint32_t>;
