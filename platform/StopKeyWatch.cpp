/*
 * Builds a message naming the taken stop keys and appends the caller's text, as "A, B and C are
 * taken by other programs; …"; it returns an empty string when no key is taken.
 */
#include "platform/Desktop.h"

std::string StopKeyWatch::TakenText(const std::string& otherwise) const
{
    const std::vector<std::string> taken = TakenKeys();
    if (taken.empty()) return {};
    std::string keys;
    for (std::size_t i = 0; i < taken.size(); ++i)
        keys += (i == 0 ? "" : i + 1 == taken.size() ? " and " : ", ") + taken[i];
    return keys + (taken.size() == 1 ? " is taken by another program; " : " are taken by other programs; ") +
           otherwise;
}
