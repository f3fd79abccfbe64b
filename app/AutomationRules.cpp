/*
 * Turns the Play time choice into a millisecond limit, and an elapsed time into the status bar's
 * clock text.
 */
#include "app/AutomationRules.h"

#include <cstdio>

std::uint64_t PlayTimeLimit(int choice)
{
    constexpr std::uint64_t kHour = 3600ull * 1000;
    switch (choice) {
    case 1:
        return kHour;
    case 2:
        return 2 * kHour;
    case 3:
        return 4 * kHour;
    case 4:
        return 8 * kHour;
    case 5:
        return 16 * kHour;
    case 6:
        return 24 * kHour;
    default:
        return 0;
    }
}

QString ClockText(std::uint32_t elapsedMs)
{
    const std::uint32_t seconds = elapsedMs / 1000;
    char text[16];
    // Hours wrap at 24, so 90,000,000 ms (25 h) shows 01:00:00.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    return QString::fromLatin1(text);
}
