#pragma once
// The rules of automatic play that are plain arithmetic.
#include <QString>

#include <cstdint>

// The "Play time" choice (0 to 6) as milliseconds after Start: 1, 2, 4, 8, 16 or 24 hours;
// 0 (no limit) for 0 and for any other value.
std::uint64_t PlayTimeLimit(int choice);
// An elapsed time as "%H:%M:%S" with the hours of a 24-hour clock, so it starts from 0 again.
QString ClockText(std::uint32_t elapsedMs);
