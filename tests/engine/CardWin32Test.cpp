// The engine's colour type and <windows.h> in one file.
#include "engine/Card.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <type_traits>

static_assert(std::is_same_v<COLORREF, DWORD>);

TEST(CardWin32Test, HighlightIsWhatRgbMakes)
{
    Card card;
    card.SetHighlightMode(0);
    EXPECT_EQ(card.m_crHighlight, RGB(0xAD, 0xBD, 0xDD));
}
